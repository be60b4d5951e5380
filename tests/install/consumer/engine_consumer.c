/* An outside program on the installed engine, through its own header:
   opens a network and counts its nodes. */
#include <toolkit_api.h>

#include <stdio.h>

int main(int argc, char** argv) {
  int nodes = 0;
  int version = 0;
  int code;
  if (argc != 3) {
    fprintf(stderr, "usage: engine_consumer <network.inp> <report file>\n");
    return 2;
  }
  code = ENopen(argv[1], argv[2], "");
  if (code > 0) {
    fprintf(stderr, "ENopen returned %d on %s\n", code, argv[1]);
    return 1;
  }
  code = ENgetcount(EN_NODECOUNT, &nodes);
  ENgetversion(&version);
  ENclose();
  if (code > 0 || nodes <= 0) {
    fprintf(stderr, "ENgetcount returned %d with %d nodes\n", code, nodes);
    return 1;
  }
  printf("engine %d: %d nodes in %s\n", version, nodes, argv[1]);
  return 0;
}
