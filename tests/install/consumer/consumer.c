/* An outside program on the installed library: the installation test on a
   network, run by the engine that the library finds beside itself. */
#include <velmocode.h>

#include <stdio.h>

int main(int argc, char** argv) {
  FILE* report;
  int result;
  if (argc != 3) {
    fprintf(stderr, "usage: consumer <network.inp> <report file>\n");
    return 2;
  }
  result = Velmo_TestRun(argv[1], NULL, argv[2]);
  if (result != 0) {
    fprintf(stderr, "Velmo_TestRun returned %d on %s\n", result, argv[1]);
    return 1;
  }
  report = fopen(argv[2], "r");
  if (!report || fgetc(report) == EOF) {
    fprintf(stderr, "the engine wrote no report to %s\n", argv[2]);
    return 1;
  }
  fclose(report);
  printf("Velmo_TestRun passed on %s\n", argv[1]);
  return 0;
}
