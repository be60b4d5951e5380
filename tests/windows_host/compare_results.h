// Compares the results folders of the same analysis run by two builds (the
// Linux library and the 32-bit Windows DLL under Wine).
//
// Line ends aside (the Windows C runtime writes CR LF in text mode), every
// file must have the same lines: the same line count, the same words, and
// every number equal to its printed precision (one unit of its last printed
// decimal) or within 1e-4 relative, which the two C runtimes' math functions
// may need. Status rows ("FailureStatus_*.txt") and the inventory and
// run-parameter files must match exactly: they hold no computed reals, and
// for a seeded multiple-failure run they record the random draws.
//
// One exception is reported, not failed: in a multiple-failure run two
// scores that are nearly equal may compare the other way round on the other
// build and carry a different combination forward. When the first status
// row that differs follows a magnitude whose scores swap order between the
// two builds (within the tolerance), the folder is compared up to that
// magnitude only and the near tie is reported.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmo_compare {

struct Tolerance {
  double relative = 1e-4;
};

// True when two words are the same, or both numbers equal within the
// tolerance: within the relative tolerance, or, for numbers printed with
// decimals, one unit of the coarser last printed decimal apart.
bool wordsMatch(const std::string& a, const std::string& b, const Tolerance& tolerance, double* relativeDiff);

// The text of a file split into lines, CR LF and LF both ending a line.
std::vector<std::string> splitLines(const std::string& text);

struct FileReport {
  std::string name;
  std::vector<std::string> problems;  // empty when the file matches
  int numbersDiffering = 0;           // matched within tolerance, not identical
  double largestRelative = 0.0;
};

// Compares two texts of one file. `exact`: words must be identical.
// `lineLimit` >= 0 compares only the first lineLimit lines (and not the counts).
FileReport compareTexts(const std::string& name, const std::string& a, const std::string& b, bool exact,
                        const Tolerance& tolerance, long lineLimit = -1);

struct FolderReport {
  std::string folder;
  std::vector<FileReport> files;
  std::vector<std::string> problems;  // missing files and the like
  std::vector<std::string> notes;     // near ties, files compared in part
  bool failed() const;
};

// Compares every file of `reference` with the file of the same name in
// `other` (both must hold the same names). Report files (".rpt") are the
// simulator's own output and are left out.
FolderReport compareFolders(const std::filesystem::path& reference, const std::filesystem::path& other,
                            const Tolerance& tolerance);

}  // namespace velmo_compare
