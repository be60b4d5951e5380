/* The public header compiles as plain C, and the shared library's exports
   are callable from C: Velmo_SaveInputs writes a run-parameter file; given a
   network file, Velmo_TestRun finds the engine beside the library and
   passes. */
#include "interface/velmocode.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The exports keep their exact C types. */
static int (*const testRun)(const char*, void*, const char*) = Velmo_TestRun;
static int (*const saveInputs)(int, int, int, float, float, int, float, int, int, int, int, int, const char*, int,
                               int, const char*, const char*, int) = Velmo_SaveInputs;

int main(int argc, char** argv) {
  char path[512];
  char content[64] = {0};
  FILE* f;
  size_t n;
  if (argc < 2) {
    fprintf(stderr, "usage: c_header_test <folder> [network file]\n");
    return 2;
  }
  if (testRun == NULL) return 1;
  if (saveInputs(1, 7, 3, 0.5f, 20.0f, 10, 1.5f, 2, 1, 1, 1, 0, argv[1], 0, 24, "C", "from C", 2) != 0) {
    fprintf(stderr, "Velmo_SaveInputs failed\n");
    return 1;
  }
  snprintf(path, sizeof path, "%s/DemIncrease.txt", argv[1]);
  f = fopen(path, "r");
  if (!f) {
    fprintf(stderr, "%s missing\n", path);
    return 1;
  }
  n = fread(content, 1, sizeof content - 1, f);
  fclose(f);
  content[n] = '\0';
  if (strcmp(content, "1.5000\n") != 0) {
    fprintf(stderr, "unexpected content: %s\n", content);
    return 1;
  }
  if (argc > 2) {
    snprintf(path, sizeof path, "%s/report.txt", argv[1]);
    if (testRun(argv[2], NULL, path) != 0) {
      fprintf(stderr, "Velmo_TestRun did not pass on %s\n", argv[2]);
      return 1;
    }
  }
  return 0;
}
