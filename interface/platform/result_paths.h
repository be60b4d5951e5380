// Paths of the files in the results folder: folder, separator, file name,
// in a buffer of kPathBufferSize characters (260 on Windows, PATH_MAX on
// POSIX). A path that does not fit is never cut and used (a cut path can
// name another file): it counts as a file that cannot be opened or created,
// with the reason "Path too long".
#pragma once

#include <cstdio>
#include <string>

#include "interface/platform/platform.h"

namespace velmo {

struct ResultPath {
  char text[kPathBufferSize];
  bool fits;
};

ResultPath resultPath(const char* folder, const char* fileName);

// The whole path as the caller asked for it, also when it does not fit a
// path buffer: messages name it.
std::string wholeResultPath(const char* folder, const char* fileName);

// Opens folder/fileName with mode ("w" or "r", text mode) through the
// platform's file functions; nullptr when the path does not fit (errno
// ENAMETOOLONG) or the open fails (errno set).
std::FILE* openResultFile(const char* folder, const char* fileName, const char* mode);

// Opens folder/fileName for writing; a failure shows its one message
// ("Path too long: <path>" or "Error creating <path>").
std::FILE* createResultFile(const char* folder, const char* fileName);

// Creates folder/fileName and writes text to it whole, through the checked
// file functions; false after the failure's one message (creating, path too
// long, or "Error writing <path>: <reason>" for the write and the close).
bool writeResultFile(const char* folder, const char* fileName, const std::string& text);

// Appends printf-style text to a string (the files above are composed so).
void appendFormatted(std::string& text, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

}  // namespace velmo
