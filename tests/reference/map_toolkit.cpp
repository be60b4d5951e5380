// Prints what a toolkit library reports of a network's map data, one line
// per call, for map_data_check.mjs to compare with the reference simulator:
//   node <index> <code> <x> <y>          ENgetcoord, indices 0 .. count + 1
//   link <index> <code> <count>          ENgetvertexcount, 0 .. count + 1
//   vertex <link> <vertex> <code> <x> <y> ENgetvertex, vertices 0 .. count + 1
// Usage: map_toolkit LIBRARY NETWORK REPORT
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: map_toolkit LIBRARY NETWORK REPORT\n");
    return 2;
  }
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 2;
  }
  auto open =
      reinterpret_cast<int (*)(const char*, const char*, const char*)>(dlsym(lib, "ENopen"));
  auto close = reinterpret_cast<int (*)()>(dlsym(lib, "ENclose"));
  auto count = reinterpret_cast<int (*)(int, int*)>(dlsym(lib, "ENgetcount"));
  auto coord = reinterpret_cast<int (*)(int, double*, double*)>(dlsym(lib, "ENgetcoord"));
  auto vertexCount = reinterpret_cast<int (*)(int, int*)>(dlsym(lib, "ENgetvertexcount"));
  auto vertex = reinterpret_cast<int (*)(int, int, double*, double*)>(dlsym(lib, "ENgetvertex"));
  if (!open || !close || !count || !coord || !vertexCount || !vertex) {
    std::fprintf(stderr, "%s lacks a map function\n", argv[1]);
    return 2;
  }
  int code = open(argv[2], argv[3], "");
  if (code > 100) {
    std::printf("open %d\n", code);
    return 0;
  }
  int nodes = 0, links = 0;
  count(0, &nodes);
  count(2, &links);
  for (int i = 0; i <= nodes + 1; ++i) {
    double x = 0, y = 0;
    int c = coord(i, &x, &y);
    std::printf("node %d %d %.17g %.17g\n", i, c, c ? 0.0 : x, c ? 0.0 : y);
  }
  for (int i = 0; i <= links + 1; ++i) {
    int n = 0;
    int c = vertexCount(i, &n);
    std::printf("link %d %d %d\n", i, c, c ? 0 : n);
    for (int v = 0; v <= (c ? 1 : n + 1); ++v) {
      double x = 0, y = 0;
      int cv = vertex(i, v, &x, &y);
      std::printf("vertex %d %d %d %.17g %.17g\n", i, v, cv, cv ? 0.0 : x, cv ? 0.0 : y);
    }
  }
  close();
  dlclose(lib);
  return 0;
}
