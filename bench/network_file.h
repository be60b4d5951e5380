// The benchmarks time the shared networks (../shared/networks); without
// them a benchmark says which file it cannot find and measures nothing.
#pragma once

#include <cstdio>
#include <string>

inline bool networkFileMissing(const char* program, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f) {
    std::fclose(f);
    return false;
  }
  std::fprintf(stderr, "%s: cannot find the network %s (is ../shared/networks there?); nothing measured\n", program,
               path.c_str());
  return true;
}
