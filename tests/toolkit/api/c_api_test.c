/* The engine's public header compiles as plain C and its functions are
   callable from C: open a fixture network, count its nodes, read an ID,
   in the default project and in a project of its own. */
#include "toolkit/include/toolkit_api.h"

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  int version = 0, nodes = 0, code;
  char id[TK_MAX_ID + 1];
  if (argc < 3) return 2;
  if (ENgetversion(&version) != 0 || version != 20305) return 3;
  code = ENopen(argv[1], argv[2], "");
  if (code != 0) {
    printf("ENopen: %d\n", code);
    return 4;
  }
  if (ENgetcount(EN_NODECOUNT, &nodes) != 0 || nodes != 4) return 5;
  if (ENgetnodeid(1, id) != 0 || strcmp(id, "J1") != 0) return 6;
  if (ENclose() != 0) return 7;
  {
    EN_Project ph = NULL;
    double elevation = -1.0;
    if (EN_createproject(&ph) != 0 || ph == NULL) return 8;
    if (EN_open(ph, argv[1], "", "") != 0) return 9;
    if (EN_getcount(ph, EN_NODECOUNT, &nodes) != 0 || nodes != 4) return 10;
    if (EN_getnodeid(ph, 1, id) != 0 || strcmp(id, "J1") != 0) return 11;
    if (EN_getnodevalue(ph, 1, EN_ELEVATION, &elevation) != 0 || elevation < 0.0) return 12;
    if (EN_deleteproject(ph) != 0) return 13;
  }
  return 0;
}
