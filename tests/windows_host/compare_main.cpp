// velmo_compare_results <reference root> <other root>
// Compares each results folder under the reference root (the Linux build's
// run of the host analysis) with the folder of the same name under the other
// root (the Windows DLL's run). Prints one line per file that is not
// identical and every near tie; exit code 0 when everything matches within
// the tolerance, 1 when anything differs, 2 on bad arguments.
#include <cstdio>
#include <filesystem>

#include "compare_results.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 3) {
    std::fprintf(stderr, "usage: velmo_compare_results <reference root> <other root>\n");
    return 2;
  }
  const fs::path reference = argv[1], other = argv[2];
  std::error_code error;
  int folders = 0, files = 0, failedFolders = 0;
  for (const auto& entry : fs::directory_iterator(reference, error)) {
    if (!entry.is_directory()) continue;
    ++folders;
    const fs::path otherFolder = other / entry.path().filename();
    const velmo_compare::FolderReport report =
        velmo_compare::compareFolders(entry.path(), otherFolder, velmo_compare::Tolerance{});
    for (const std::string& p : report.problems) std::printf("%s: %s\n", report.folder.c_str(), p.c_str());
    for (const std::string& n : report.notes) std::printf("%s: %s\n", report.folder.c_str(), n.c_str());
    int identical = 0;
    for (const velmo_compare::FileReport& f : report.files) {
      ++files;
      if (f.problems.empty() && f.numbersDiffering == 0) {
        ++identical;
        continue;
      }
      if (f.problems.empty()) {
        std::printf("%s/%s: %d number(s) differ within tolerance, largest relative %.3g\n", report.folder.c_str(),
                    f.name.c_str(), f.numbersDiffering, f.largestRelative);
      }
      for (const std::string& p : f.problems)
        std::printf("%s/%s: DIFFERS %s\n", report.folder.c_str(), f.name.c_str(), p.c_str());
    }
    std::printf("%s: %zu files compared, %d identical apart from line ends%s\n", report.folder.c_str(),
                report.files.size(), identical, report.failed() ? ", FAILED" : "");
    if (report.failed()) ++failedFolders;
  }
  if (error || folders == 0) {
    std::fprintf(stderr, "no results folders under %s\n", reference.string().c_str());
    return 1;
  }
  std::printf("%d folder(s), %d file(s): %s\n", folders, files, failedFolders ? "DIFFERENCES" : "match");
  return failedFolders ? 1 : 0;
}
