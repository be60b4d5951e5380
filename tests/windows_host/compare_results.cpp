/*
 * Compares two folders of analysis results file by file and collects the differences as text,
 * leaving it to the caller to print them. compareFolders first matches the file names, then, for a
 * multiple-failure run, looks for the first status row where the two sides part and asks whether a
 * near tie explains it. That answer sets the line limits and skips used in the final pass, so it
 * has to come before any file is compared. compareTexts then walks the lines, and wordsMatch
 * decides on each pair of differing words.
 */
#include "compare_results.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace velmo_compare {
namespace fs = std::filesystem;

namespace {

// A whole word that strtod reads as a number; `decimals` is the count of
// digits printed after the decimal point (0 for an integer).
bool parseNumber(const std::string& word, double& value, int& decimals) {
  if (word.empty()) return false;
  const char* begin = word.c_str();
  char* end = nullptr;
  errno = 0;
  value = std::strtod(begin, &end);
  // The whole word must be consumed, so "12abc" stays text and is compared as text. A value out of
  // the range of double is also refused.
  if (end != begin + word.size() || errno == ERANGE) return false;
  if (word.find_first_of("eE") != std::string::npos) {
    decimals = -1;  // exponent form: only the relative test applies
    return true;
  }
  const std::size_t point = word.find('.');
  // "0.1235" has 6 characters with the point at index 1, which gives 4 decimals; "5." gives 0 and
  // so counts as an integer.
  decimals = point == std::string::npos ? 0 : static_cast<int>(word.size() - point - 1);
  return true;
}

std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string readAll(const fs::path& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  // Only opening the file decides `ok`, so an empty file that exists is a success with empty text.
  ok = static_cast<bool>(in);
  std::ostringstream text;
  if (ok) text << in.rdbuf();
  return text.str();
}

bool isExactFile(const std::string& name) {
  static const std::set<std::string> exact = {
      "PipeIDs.txt",    "PumpIDs.txt",       "NodeIDs.txt",       "DemandNodeIDs.txt",   "NumPipes.txt",
      "NumPumps.txt",   "NumNodes.txt",      "NumDemandNodes.txt", "MaxMag.txt",          "AnalysisType.txt",
      "SimDuration.txt", "SystemFailMode.txt", "NameWDS.txt",       "NameRun.txt",         "SystemFailStart.txt",
      "SystemFailDur.txt", "DemIncrease.txt", "ContamRate.txt",     "LimContam.txt",       "LimPressure.txt",
      "NumRandom.txt",  "Seed.txt",          "Complete.txt",      "StressMags.txt",      "FailedSims.txt"};
  // rfind with position 0 is a prefix test, so FailureStatus_RunsSaved.txt is exact along with the
  // status rows.
  return exact.count(name) > 0 || name.rfind("FailureStatus_", 0) == 0;
}

// Lines of a file in a folder as numbers of its first word (empty on failure).
std::vector<double> column(const fs::path& folder, const std::string& name, std::size_t wordIndex = 0) {
  bool ok = false;
  std::vector<double> values;
  for (const std::string& line : splitLines(readAll(folder / name, ok))) {
    const std::vector<std::string> words = wordsOf(line);
    double v = 0.0;
    int decimals = 0;
    // A line without a readable number still gets an entry, NAN, because callers use the index as
    // the run or row number and a skipped line would shift all that follow.
    values.push_back(wordIndex < words.size() && parseNumber(words[wordIndex], v, decimals) ? v : NAN);
  }
  return values;
}

int sign(double d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); }

// The same score on both builds, to the tolerance (relative, or one unit of
// the "%.4f" of the volumes).
bool nearlyEqual(double x, double y, const Tolerance& tolerance) {
  const double diff = std::fabs(x - y);
  // The absolute test matters for scores near zero, where the relative allowance vanishes: 0.0000
  // and 0.0001 pass only through it. A NAN on either side fails both tests, so a missing score
  // cannot take part in a near tie.
  return diff <= tolerance.relative * std::max(std::fabs(x), std::fabs(y)) || diff <= 1e-4 * (1.0 + 1e-9);
}

// Two runs of magnitude m whose scores order differently on the two builds
// while each score agrees between the builds within the tolerance: a near
// tie that rounding can tip either way.
std::string scoreOrderSwap(const std::vector<double>& a, const std::vector<double>& b,
                           const std::vector<int>& runs, const std::string& score, const Tolerance& tolerance) {
  for (std::size_t i = 0; i < runs.size(); ++i) {
    for (std::size_t j = i + 1; j < runs.size(); ++j) {
      const int x = runs[i], y = runs[j];
      // Run numbers come from the reference's magnitudes, while either score list may be shorter,
      // so both are checked before indexing.
      if (x >= static_cast<int>(a.size()) || y >= static_cast<int>(a.size()) || x >= static_cast<int>(b.size()) ||
          y >= static_cast<int>(b.size()))
        continue;
      // A tie on one side and an order on the other also counts as a swap, since sign gives 0 for
      // equal scores. Example: 100.0000 and 100.0050 against 100.0060 and 100.0050 turn the sign
      // from -1 to 1, and 100.0000 to 100.0060 is within the relative allowance of about 0.0100.
      if (sign(a[x] - a[y]) != sign(b[x] - b[y]) && nearlyEqual(a[x], b[x], tolerance) &&
          nearlyEqual(a[y], b[y], tolerance)) {
        std::ostringstream out;
        out << score << " of runs " << x << " and " << y << ": " << a[x] << " vs " << a[y] << " here, " << b[x]
            << " vs " << b[y] << " on the other build";
        return out.str();
      }
    }
  }
  return "";
}

}  // namespace

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final line end adds no empty line, so "1\n" and "1" both give one line, and empty text gives
  // none.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool wordsMatch(const std::string& a, const std::string& b, const Tolerance& tolerance, double* relativeDiff) {
  if (relativeDiff) *relativeDiff = 0.0;
  if (a == b) return true;
  double x = 0.0, y = 0.0;
  int dx = 0, dy = 0;
  if (!parseNumber(a, x, dx) || !parseNumber(b, y, dy)) return false;
  // strtod also reads "nan", and NAN fails every comparison below, so two of them are matched here
  // whatever their spelling.
  if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
  const double diff = std::fabs(x - y);
  const double scale = std::max(std::fabs(x), std::fabs(y));
  // Set before the verdict, so the caller gets the difference even when the words do not match;
  // for words that are not numbers it stays 0.
  if (relativeDiff) *relativeDiff = scale > 0 ? diff / scale : 0.0;
  if (diff <= tolerance.relative * scale) return true;
  // Reals may round to neighbouring last digits; integers (counts, seconds,
  // the -1 of a value never computed) must be equal or within the relative test.
  const int decimals = std::min(dx, dy);
  if (decimals > 0) {
    // One unit of the last printed decimal, with room for the binary representation.
    const double unit = std::pow(10.0, -decimals);
    // 0.1235 and 0.1236 differ by about 8e-4 relative and fail the first test, but pass here with
    // a unit of 1e-4. The small factor is needed because the binary difference can come out just
    // above the unit.
    if (diff <= unit * (1.0 + 1e-9)) return true;
  }
  return false;
}

FileReport compareTexts(const std::string& name, const std::string& a, const std::string& b, bool exact,
                        const Tolerance& tolerance, long lineLimit) {
  FileReport report;
  report.name = name;
  const std::vector<std::string> la = splitLines(a), lb = splitLines(b);
  // A count mismatch is recorded but does not end the comparison, so the common lines are still
  // examined.
  if (lineLimit < 0 && la.size() != lb.size()) {
    report.problems.push_back("line counts differ: " + std::to_string(la.size()) + " and " +
                              std::to_string(lb.size()));
  }
  std::size_t lines = std::min(la.size(), lb.size());
  if (lineLimit >= 0) lines = std::min<std::size_t>(lines, static_cast<std::size_t>(lineLimit));
  // Stops at five problems, the line count message included, to keep the report of a badly
  // differing file short.
  for (std::size_t i = 0; i < lines && report.problems.size() < 5; ++i) {
    if (la[i] == lb[i]) continue;
    const std::vector<std::string> wa = wordsOf(la[i]), wb = wordsOf(lb[i]);
    // In a file that is not exact, lines that differ only in spacing have equal words and pass
    // without being counted as differing numbers.
    bool same = !exact && wa.size() == wb.size();
    for (std::size_t w = 0; same && w < wa.size(); ++w) {
      double relative = 0.0;
      same = wordsMatch(wa[w], wb[w], tolerance, &relative);
      if (same && wa[w] != wb[w]) {
        ++report.numbersDiffering;
        report.largestRelative = std::max(report.largestRelative, relative);
      }
    }
    // Whitespace between words counts too in exact files (tab after every status flag).
    if (!same) report.problems.push_back("line " + std::to_string(i + 1) + ": \"" + la[i] + "\" vs \"" + lb[i] + "\"");
  }
  return report;
}

// Notes are left out of the verdict, so a near tie alone does not fail the folder.
bool FolderReport::failed() const {
  if (!problems.empty()) return true;
  for (const FileReport& f : files)
    if (!f.problems.empty()) return true;
  return false;
}

FolderReport compareFolders(const fs::path& reference, const fs::path& other, const Tolerance& tolerance) {
  FolderReport report;
  report.folder = reference.filename().string();
  std::set<std::string> names, otherNames;
  std::error_code error;
  // With an error code the iterator of a folder that cannot be opened is simply empty instead of
  // throwing; a missing `other` folder then shows up as every file missing in it.
  for (const auto& e : fs::directory_iterator(reference, error))
    if (e.is_regular_file() && e.path().extension() != ".rpt") names.insert(e.path().filename().string());
  for (const auto& e : fs::directory_iterator(other, error))
    if (e.is_regular_file() && e.path().extension() != ".rpt") otherNames.insert(e.path().filename().string());
  if (names.empty()) report.problems.push_back("no files in " + reference.string());
  for (const std::string& n : names)
    if (!otherNames.count(n)) report.problems.push_back(n + " missing in " + other.string());
  for (const std::string& n : otherNames)
    if (!names.count(n)) report.problems.push_back(n + " only in " + other.string());

  // The stress mode from its non-empty status file; its scores (the two the
  // combination selection compares) and the StressMags column.
  static const char* const statusFiles[] = {"FailureStatus_pipes.txt", "FailureStatus_pumps.txt",
                                            "FailureStatus_demandnodes.txt", "FailureStatus_contamnodes.txt"};
  int mode = 0;
  for (int m = 0; m < 4; ++m) {
    bool ok = false;
    // `mode` is the 1-based position in statusFiles, and 0 means no status rows. If several files
    // hold text, the last one wins.
    if (!readAll(reference / statusFiles[m], ok).empty()) mode = m + 1;
  }

  // Multiple-failure run: find the first status row that differs and look
  // for a swap of scores at the magnitude that chose it.
  long runLimit = -1, rowLimit = -1;
  bool ok = false;
  // The leading "0" keeps stoi from throwing when the file is missing or empty: "0" gives 0, while
  // "03" gives 3.
  const bool multiple = std::stoi("0" + readAll(reference / "AnalysisType.txt", ok).substr(0, 1)) > 1 ||
                        readAll(reference / "Seed.txt", ok).size() > 0;
  if (mode > 0 && multiple) {
    bool okA = false, okB = false;
    const std::vector<std::string> rowsA = splitLines(readAll(reference / statusFiles[mode - 1], okA));
    const std::vector<std::string> rowsB = splitLines(readAll(other / statusFiles[mode - 1], okB));
    const std::vector<double> savedA = column(reference, "FailureStatus_RunsSaved.txt");
    const std::vector<double> savedB = column(other, "FailureStatus_RunsSaved.txt");
    std::size_t row = 0;
    // A row counts as equal only when both the statuses and the saved run number agree. NAN is
    // unequal to itself, so an unreadable run number also stops the walk.
    while (row < rowsA.size() && row < rowsB.size() && row < savedA.size() && row < savedB.size() &&
           rowsA[row] == rowsB[row] && savedA[row] == savedB[row])
      ++row;
    if (row < rowsA.size() && row < savedA.size()) {
      const std::vector<double> mags = column(reference, "StressMags.txt", static_cast<std::size_t>(mode - 1));
      const int run = static_cast<int>(savedA[row]);
      // The saved run number indexes StressMags, whose line r belongs to run r; -1 stands for a
      // run outside that list.
      const int magnitude = run >= 0 && run < static_cast<int>(mags.size()) ? static_cast<int>(mags[run]) : -1;
      std::vector<int> runs;
      int lastRun = -1;
      for (std::size_t r = 0; r < mags.size(); ++r) {
        if (static_cast<int>(mags[r]) == magnitude) runs.push_back(static_cast<int>(r));
        if (static_cast<int>(mags[r]) <= magnitude) lastRun = static_cast<int>(r);
      }
      const std::string durationFile = mode == 4 ? "FailureDur_quality.txt" : "FailureDur_pressure.txt";
      const std::string magnitudeFile = mode == 4 ? "AffectedFracQ.txt" : "AffectedVolP.txt";
      // Duration is tried first, and the magnitude score only when no swap was found there.
      std::string swap = scoreOrderSwap(column(reference, durationFile), column(other, durationFile), runs,
                                        "failure duration", tolerance);
      if (swap.empty())
        swap = scoreOrderSwap(column(reference, magnitudeFile), column(other, magnitudeFile), runs,
                              "failure magnitude", tolerance);
      if (!swap.empty()) {
        report.notes.push_back("NEAR TIE at magnitude " + std::to_string(magnitude) + " (" + swap +
                               "): a different combination is carried forward from status row " +
                               std::to_string(row + 1) + "; runs compared up to run " + std::to_string(lastRun) +
                               ", summary files not compared");
        // Both limits are line counts, hence the + 1 on a run index. With magnitudes 0, 1, 1, 2
        // and a swap at magnitude 1, lastRun is 2 and three lines are compared; if status row
        // index 4 is the first to differ, the four rows before it are.
        runLimit = lastRun + 1;
        rowLimit = static_cast<long>(row);
      }
    }
  }

  for (const std::string& n : names) {
    if (!otherNames.count(n)) continue;
    bool okA = false, okB = false;
    const std::string a = readAll(reference / n, okA), b = readAll(other / n, okB);
    if (!okA || !okB) {
      report.problems.push_back("cannot read " + n);
      continue;
    }
    long limit = -1;
    if (runLimit >= 0) {
      // These are the summary files named in the note; they are skipped entirely and do not appear
      // in report.files.
      if (n.rfind("RESPONSECURVEDATA_", 0) == 0 || n.rfind("Statuses_", 0) == 0) continue;
      // Status files are cut by row and the others by run, as their lines count different things.
      limit = n.rfind("FailureStatus_", 0) == 0 ? rowLimit : runLimit;
      // These parameter files do not depend on which combination was carried forward, so they are
      // compared in full, line count included.
      if (n == "MaxMag.txt" || n == "Seed.txt" || n == "Complete.txt") limit = -1;
    }
    report.files.push_back(compareTexts(n, a, b, isExactFile(n), tolerance, limit));
  }
  return report;
}

}  // namespace velmo_compare
