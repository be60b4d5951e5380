// Paths of the files in the results folder: folder, separator, file name,
// in a buffer of 260 characters. A path that does not fit is never cut and
// used (a cut path can name another file): it counts as a file that cannot
// be opened or created.
#pragma once

#include <cstdio>

namespace velmo {

constexpr int kPathBufferSize = 260;

struct ResultPath {
  char text[kPathBufferSize];
  bool fits;
};

ResultPath resultPath(const char* folder, const char* fileName);

// Opens folder/fileName with mode ("w" or "r", text mode); nullptr when the
// path does not fit or the open fails.
std::FILE* openResultFile(const char* folder, const char* fileName, const char* mode);

}  // namespace velmo
