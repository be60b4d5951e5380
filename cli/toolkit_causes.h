// The causes behind a toolkit failure, which the library's one-line
// messages do not carry: the error and warning lines that the engine wrote
// to its report file, and the loader's reason when the toolkit library does
// not load.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace velmo::cli {

// The error and warning lines of a toolkit report (with the input line
// that the engine echoes under an input error), in file order.
std::vector<std::string> reportCauseLines(const std::string& reportText);

// Prints under a toolkit error: at most maxLines cause lines of the report,
// then the report's path for the rest; when the report holds none, the
// published meaning of the code and why the report may be missing.
void printToolkitCauses(std::FILE* out, const std::string& reportPath, int toolkitCode,
                        size_t maxLines = 10);

// Why the toolkit library at path (or, when path is empty, the one the
// library looks up by name) does not serve: the loader's text, or the
// toolkit functions it lacks. "" when it loads and has the functions.
std::string toolkitLoadProblem(const std::string& path);

}  // namespace velmo::cli
