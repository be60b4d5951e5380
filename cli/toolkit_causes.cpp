// The command line is built for POSIX systems only (it draws with cairo and
// is not part of the Windows build), so the loader probe uses dlopen here.
#include "cli/toolkit_causes.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

namespace velmo::cli {
namespace {

namespace fs = std::filesystem;

// The engine's message lines: "Error 213: ..." and "WARNING: ...", also
// after a time stamp as the status report writes them.
bool isMessageLine(const std::string& line) {
  static const std::regex message("(Error [0-9]+:|WARNING:|Warning:)");
  return std::regex_search(line, message);
}

std::string trimmed(const std::string& line) {
  size_t first = line.find_first_not_of(" \t\r");
  size_t last = line.find_last_not_of(" \t\r");
  return first == std::string::npos ? "" : line.substr(first, last - first + 1);
}

// Published EPANET 2 texts of the codes after which the report may hold
// nothing (the report itself could not be written, or the file is empty).
const std::map<int, const char*>& codeTexts() {
  static const std::map<int, const char*> texts = {
      {101, "insufficient memory available"},
      {102, "no network data available"},
      {110, "cannot solve network hydraulic equations"},
      {200, "one or more errors detected in input file"},
      {223, "not enough nodes in network"},
      {224, "no tanks or reservoirs in network"},
      {301, "identical file names"},
      {302, "cannot open input file"},
      {303, "cannot open report file"},
      {304, "cannot open binary output file"},
      {305, "cannot open hydraulics file"},
      {308, "cannot save results to file"},
      {309, "cannot save results to report file"},
  };
  return texts;
}

// The toolkit functions every analysis binds (the analysis set).
const char* const kToolkitFunctions[] = {
    "ENopen",  "ENclose",  "ENgetcount", "ENgetlinkid",    "ENgetlinktype", "ENgetnodeid",
    "ENsettimeparam", "ENgetflowunits", "ENgetcontrol", "ENgettimeparam", "ENgetnodevalue",
    "ENopenH", "ENinitH",  "ENrunH",     "ENnextH",        "ENcloseH",      "ENopenQ",
    "ENinitQ", "ENrunQ",   "ENnextQ",    "ENcloseQ"};

std::string ownFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

}  // namespace

std::vector<std::string> reportCauseLines(const std::string& reportText) {
  std::vector<std::string> lines;
  std::istringstream in(reportText);
  std::string line;
  bool afterInputError = false;
  while (std::getline(in, line)) {
    if (isMessageLine(line)) {
      lines.push_back(trimmed(line));
      // "Error 2xx: ... in [SECTION] section:" is followed by the offending input line.
      afterInputError = line.find("section:") != std::string::npos;
      continue;
    }
    if (afterInputError && !trimmed(line).empty()) lines.push_back("  " + trimmed(line));
    afterInputError = false;
  }
  return lines;
}

void printToolkitCauses(std::FILE* out, const std::string& reportPath, int toolkitCode,
                        size_t maxLines) {
  std::ifstream in(reportPath, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::string> lines = reportCauseLines(text);
  if (!lines.empty()) {
    std::fprintf(out, "  The toolkit's report %s says:\n", reportPath.c_str());
    for (size_t i = 0; i < lines.size() && i < maxLines; ++i)
      std::fprintf(out, "    %s\n", lines[i].c_str());
    if (lines.size() > maxLines)
      std::fprintf(out, "    ... %zu more lines in %s\n", lines.size() - maxLines,
                   reportPath.c_str());
    return;
  }
  auto known = codeTexts().find(toolkitCode);
  if (known != codeTexts().end())
    std::fprintf(out, "  Error %d means: %s.\n", toolkitCode, known->second);
  if (!in) {
    std::string folder = fs::path(reportPath).parent_path().string();
    if (folder.empty()) folder = ".";
    if (access(folder.c_str(), W_OK) != 0)
      std::fprintf(out, "  The folder %s is not writable, so the toolkit cannot write its report there.\n",
                   folder.c_str());
    else
      std::fprintf(out, "  The toolkit wrote no report at %s.\n", reportPath.c_str());
  }
}

std::string toolkitLoadProblem(const std::string& path) {
  std::string file = path;
  if (file.empty()) {
    std::string beside = ownFolder() + "/libepanet2.so";
    std::error_code ec;
    file = fs::exists(beside, ec) ? beside : "libepanet2.so";
  }
  dlerror();
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    return "the loader cannot load " + file + ": " + (why ? why : "no reason given");
  }
  std::string missing;
  int count = 0;
  for (const char* name : kToolkitFunctions) {
    if (dlsym(library, name) != nullptr) continue;
    if (count < 3) missing += (count ? ", " : "") + std::string(name);
    ++count;
  }
  dlclose(library);
  if (count == 0) return "";
  if (count > 3) missing += " and " + std::to_string(count - 3) + " more";
  return file + " loads but lacks the toolkit functions " + missing +
         ": it is not an EPANET 2 toolkit library";
}

}  // namespace velmo::cli
