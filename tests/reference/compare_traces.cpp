// Compares an engine's trace with the reference trace (trace_format.md),
// period by period, with the fidelity tolerances of the reference test:
// period times and steps identical (a one-second shift, from the rounding of
// a tank filling or emptying time, tolerated and counted); heads and
// pressures within 0.01 absolute in network units; demands, flows, tank
// levels and volumes, and quality within 1e-3 relative or 1e-4 absolute near
// zero; never finer than the float resolution of the toolkit API.
// Prints the worst difference per case and quantity; exits 1 on any breach.
// Usage: compare_traces <reference-trace> <engine-trace>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kHeadTolerance = 0.01;  // ft or m, absolute
// The relative rule takes over from the floor at a magnitude of 0.1, where 1e-3 x 0.1 equals 1e-4.
constexpr double kRelTolerance = 1e-3;
constexpr double kAbsFloor = 1e-4;       // absolute tolerance near zero
// The 2.0-style toolkit API hands values over as float: nothing finer than
// one float step at the value's magnitude (2^-23 relative) can be asked of
// it. This matters only for heads beyond about 1e5 (the huge negative heads
// EPANET gives disconnected nodes).
constexpr double kFloatStep = 1.0 / (1 << 23);

// Running record for one quantity of one case, filled by compareValues(). diff, ref, ours, t and
// where all belong to the value with the highest score, while maxAbs and maxRel are tracked on
// their own and may come from other values.
struct Worst {
  double score = 0;  // difference / allowed difference; above 1 is a breach
  double diff = 0, ref = 0, ours = 0;
  long t = 0;
  std::string where;
  double maxAbs = 0, maxRel = 0;
  long breaches = 0;
  long compared = 0;
  // The first breach, in trace order: where a divergence starts.
  long firstT = 0;
  std::string firstWhere;
  double firstRef = 0, firstOurs = 0;
};

// Outcome of one case. It fails as soon as problems holds an entry; breaches counted in worst
// become such entries in main(), after the comparison.
struct CaseResult {
  std::string name, expect;
  std::vector<std::string> problems;  // anything that fails the case
  std::map<std::string, Worst> worst;
  long hPeriods = 0, qPeriods = 0, shifts = 0;
  std::vector<long> shiftTimes;
  std::string refError, ourError;
};

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream ss(line);
  for (std::string tok; ss >> tok;) out.push_back(tok);
  return out;
}

// Without a blank find() gives npos and the whole line is the tag, as for a bare "end".
std::string tagOf(const std::string& line) { return line.substr(0, line.find(' ')); }

// Reads the numbers after the tag. strtod also takes "nan" and "inf", so those reach
// compareValues() as values; any other text makes the line unreadable.
bool parseNumbers(const std::string& line, std::vector<double>& v) {
  v.clear();
  const char* p = line.c_str();
  while (*p && *p != ' ') ++p;  // skip the tag
  while (*p) {
    char* end = nullptr;
    const double x = std::strtod(p, &end);
    // Nothing was converted: either only trailing blanks are left, which is a normal end, or there
    // is text that is no number.
    if (end == p) {
      while (*p == ' ') ++p;
      if (*p) return false;
      break;
    }
    v.push_back(x);
    p = end;
  }
  return true;
}

// Reads one trace line by line and counts the lines, so that where() can name the place last read.
class TraceReader {
 public:
  explicit TraceReader(const char* path) : in_(path), path_(path) {}
  bool ok() const { return static_cast<bool>(in_); }
  bool next(std::string& line) {
    if (!std::getline(in_, line)) return false;
    ++lineNo_;
    return true;
  }
  // Skips to the end of the current case.
  void skipCase(std::string line) {
    // The caller passes the line it has already read. If that is the "end" line, nothing more is
    // read and the next case is not swallowed.
    while (tagOf(line) != "end" && next(line)) {
    }
  }
  std::string where() const { return path_ + ":" + std::to_string(lineNo_); }

 private:
  std::ifstream in_;
  std::string path_;
  long lineNo_ = 0;
};

bool isHeadLike(const std::string& q) { return q == "head" || q == "pressure" || q == "qhead"; }

void compareValues(const std::string& quantity, long t, const std::vector<double>& ref,
                   const std::vector<double>& ours, const std::vector<std::string>& labels,
                   CaseResult& r) {
  // Creates the record on first use and goes on with it in later periods, so the figures cover the
  // whole case. ref and ours must be of equal length, which compareCase() checks before the call.
  Worst& w = r.worst[quantity];
  for (size_t k = 0; k < ref.size(); ++k) {
    const double a = ref[k], b = ours[k];
    const double diff = std::fabs(a - b);
    const double mag = std::max(std::fabs(a), std::fabs(b));
    // A flow of 250 may differ by 0.25, one of 0.02 by the floor of 1e-4. A head of 1e6 may differ
    // by about 0.12, because one float step there is wider than the 0.01 for heads.
    const double allowed = std::max(isHeadLike(quantity) ? kHeadTolerance : std::max(kRelTolerance * mag, kAbsFloor),
                                    kFloatStep * mag);
    double score = diff / allowed;
    // The difference of infinities or NaNs gives no usable score. Two equal infinities or two NaNs
    // count as a match, anything else as a breach beyond any limit.
    if (!std::isfinite(a) || !std::isfinite(b))
      score = (a == b || (std::isnan(a) && std::isnan(b))) ? 0 : HUGE_VAL;
    ++w.compared;
    w.maxAbs = std::max(w.maxAbs, diff);
    // Near zero a relative difference says little and could divide by zero, so such values count
    // in maxAbs only.
    if (mag > kAbsFloor) w.maxRel = std::max(w.maxRel, diff / mag);
    // The counter is raised only when the score is above 1, and the block runs only when it was
    // still 0, which keeps the first breach and not a later one.
    if (score > 1 && w.breaches++ == 0) {
      w.firstT = t;
      w.firstWhere = k < labels.size() ? labels[k] : std::to_string(k + 1);
      w.firstRef = a;
      w.firstOurs = b;
    }
    // The empty where lets the first value in even at a score of 0, so a quantity that matches
    // exactly still prints a real value and place.
    if (score > w.score || w.where.empty()) {
      w.score = score;
      w.diff = diff;
      w.ref = a;
      w.ours = b;
      w.t = t;
      w.where = k < labels.size() ? labels[k] : std::to_string(k + 1);
    }
  }
}

// Compares one case; both readers stand after their "case" lines.
void compareCase(TraceReader& refIn, TraceReader& ourIn, CaseResult& r) {
  std::vector<std::string> nodeIds, linkIds, tankIds;
  std::vector<double> a, b;
  long t = 0;
  for (;;) {
    std::string la, lb;
    // Both traces advance by one line per round and must stay in step. A path that leaves the case
    // early skips both to their "end", so that main() finds the next "case" line in each.
    const bool haveA = refIn.next(la), haveB = ourIn.next(lb);
    if (!haveA || !haveB) {
      r.problems.push_back("trace ends inside the case (" + std::string(!haveA ? "reference" : "engine") + ")");
      return;
    }
    const std::string ta = tagOf(la), tb = tagOf(lb);
    if (ta == "error" || tb == "error") {
      if (ta == "error") r.refError = la.substr(6);
      if (tb == "error") r.ourError = lb.substr(6);
      // Two identical error lines are no problem at this point; checkExpectation() decides whether
      // the case was meant to fail.
      if (ta != tb) {
        r.problems.push_back("reference has '" + la.substr(0, 60) + "' where the engine has '" +
                             lb.substr(0, 60) + "'");
      } else if (la != lb) {
        r.problems.push_back("errors differ: reference '" + la + "', engine '" + lb + "'");
      }
      refIn.skipCase(la);
      ourIn.skipCase(lb);
      return;
    }
    if (ta != tb) {
      r.problems.push_back("structure differs at t=" + std::to_string(t) + ": reference has '" +
                           la.substr(0, 60) + "' where the engine has '" + lb.substr(0, 60) + "'");
      refIn.skipCase(la);
      ourIn.skipCase(lb);
      return;
    }
    if (ta == "end") return;
    if (ta == "nodes" || ta == "links" || ta == "types") {
      if (la != lb) {
        r.problems.push_back("'" + ta + "' lines differ (element counts, IDs or order)");
        refIn.skipCase(la);
        ourIn.skipCase(lb);
        return;
      }
      std::vector<std::string> tok = split(la);
      // The IDs start at the third token, after the tag and one more. The min keeps the iterator
      // valid on a line with fewer tokens.
      if (ta == "nodes") nodeIds.assign(tok.begin() + std::min<size_t>(2, tok.size()), tok.end());
      if (ta == "links") linkIds.assign(tok.begin() + std::min<size_t>(2, tok.size()), tok.end());
      if (ta == "types") {
        tankIds.clear();
        // Token k describes node k - 1, so the "nodes" line has to come before this one. With
        // "types 0 1 2" the third node's ID labels the level and volume values.
        for (size_t k = 1; k < tok.size(); ++k)
          if (tok[k] == "2" && k - 1 < nodeIds.size()) tankIds.push_back(nodeIds[k - 1]);
      }
      continue;
    }
    if (!parseNumbers(la, a) || !parseNumbers(lb, b)) {
      r.problems.push_back("unreadable line near " + refIn.where() + " / " + ourIn.where());
      refIn.skipCase(la);
      ourIn.skipCase(lb);
      return;
    }
    if (ta == "H" || ta == "Q") {
      if (a.size() != 2 || b.size() != 2) {
        r.problems.push_back("malformed period line '" + la + "' / '" + lb + "'");
        refIn.skipCase(la);
        ourIn.skipCase(lb);
        return;
      }
      (ta == "H" ? r.hPeriods : r.qPeriods)++;
      // The reference's time stands for the period in every later message and record, also when
      // the engine is a second off.
      t = static_cast<long>(a[0]);
      const double dt = std::fabs(a[0] - b[0]), ds = std::fabs(a[1] - b[1]);
      // Beyond one second the periods no longer describe the same moment, so the rest of the case
      // is not compared.
      if (dt > 1 || ds > 1) {
        r.problems.push_back(ta + " period " + std::to_string(ta == "H" ? r.hPeriods : r.qPeriods) +
                             ": reference t=" + std::to_string(static_cast<long>(a[0])) + " tstep=" +
                             std::to_string(static_cast<long>(a[1])) + ", engine t=" +
                             std::to_string(static_cast<long>(b[0])) + " tstep=" +
                             std::to_string(static_cast<long>(b[1])));
        refIn.skipCase(la);
        ourIn.skipCase(lb);
        return;
      }
      // Only a shifted period time is counted; a step that differs by one second passes without a
      // count.
      if (dt == 1) {
        ++r.shifts;
        // The first five times are enough to find the place; shifts goes on counting all of them.
        if (r.shiftTimes.size() < 5) r.shiftTimes.push_back(static_cast<long>(a[0]));
      }
      continue;
    }
    // compareValues() indexes both vectors by the length of the reference's, so unequal lengths
    // must end here.
    if (a.size() != b.size()) {
      r.problems.push_back("'" + ta + "' value counts differ at t=" + std::to_string(t));
      refIn.skipCase(la);
      ourIn.skipCase(lb);
      return;
    }
    const bool perLink = ta == "flow" || ta == "linkquality" || ta == "qflow" || ta == "qsetting";
    // level and volume lines are labelled from the shorter tank list and link quantities from the
    // link list. A tag not named here gets node IDs.
    const std::vector<std::string>& labels = perLink ? linkIds : (ta == "level" || ta == "volume") ? tankIds : nodeIds;
    compareValues(ta, t, a, b, labels, r);
  }
}

// Judges the case by its third field, after both traces have been read. Tolerance breaches are not
// looked at here.
void checkExpectation(CaseResult& r) {
  if (r.expect == "ok") {
    if (!r.refError.empty()) r.problems.push_back("reference failed: " + r.refError);
    if (!r.ourError.empty()) r.problems.push_back("engine failed: " + r.ourError);
    // A case with no error and no period would otherwise pass without a single value compared.
    if (r.refError.empty() && r.ourError.empty() && r.hPeriods == 0)
      r.problems.push_back("no hydraulic period was traced");
    return;
  }
  if (r.expect.rfind("error:", 0) == 0) {
    // "error:200" asks both traces for the error text "open 200", so a failure at a later stage or
    // with another code does not count.
    const std::string want = "open " + r.expect.substr(6);
    if (r.refError != want) r.problems.push_back("reference gave '" + r.refError + "', want '" + want + "'");
    if (r.ourError != want) r.problems.push_back("engine gave '" + r.ourError + "', want '" + want + "'");
    return;
  }
  // A misspelt expectation fails the case instead of letting it pass unchecked.
  r.problems.push_back("unknown expectation '" + r.expect + "'");
}

void printCase(const CaseResult& r) {
  std::printf("%s %s: %ld hydraulic, %ld quality periods", r.problems.empty() ? "PASS" : "FAIL",
              r.name.c_str(), r.hPeriods, r.qPeriods);
  if (!r.refError.empty()) std::printf("; both rejected with '%s'", r.refError.c_str());
  std::printf("\n");
  if (r.shifts) {
    std::printf("  tolerated one-second shifts of period times: %ld (first at", r.shifts);
    for (long s : r.shiftTimes) std::printf(" %ld", s);
    std::printf(")\n");
  }
  // Fixes the order of the printed lines. A quantity not listed is not printed here, though its
  // breaches still fail the case through main().
  static const char* order[] = {"head", "pressure", "demand", "level", "volume", "flow", "quality", "linkquality", "qhead", "qdemand", "qflow", "qsetting"};
  for (const char* q : order) {
    auto it = r.worst.find(q);
    if (it == r.worst.end() || it->second.compared == 0) continue;
    const Worst& w = it->second;
    std::printf("  %-8s worst %.3g of allowed (|d|=%.3g, ref %.9g, ours %.9g at t=%ld %s); "
                "max abs %.3g, max rel %.3g; breaches %ld of %ld\n",
                q, w.score, w.diff, w.ref, w.ours, w.t, w.where.c_str(), w.maxAbs, w.maxRel,
                w.breaches, w.compared);
    if (w.breaches)
      std::printf("  %-8s first breach at t=%ld %s: ref %.9g, ours %.9g\n", q, w.firstT, w.firstWhere.c_str(),
                  w.firstRef, w.firstOurs);
  }
  for (const std::string& p : r.problems) std::printf("  problem: %s\n", p.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: compare_traces <reference-trace> <engine-trace>\n");
    return 2;
  }
  TraceReader refIn(argv[1]), ourIn(argv[2]);
  if (!refIn.ok() || !ourIn.ok()) {
    std::fprintf(stderr, "cannot read %s\n", !refIn.ok() ? argv[1] : argv[2]);
    return 2;
  }
  int failures = 0, cases = 0;
  std::string la, lb;
  for (;;) {
    // Both readers stand between cases here. Ending together is the only regular way out of the
    // loop.
    const bool haveA = refIn.next(la), haveB = ourIn.next(lb);
    if (!haveA && !haveB) break;
    // The whole line has to match, name and expectation included, so both traces must come from
    // the same case list in the same order.
    if (!haveA || !haveB || la != lb || tagOf(la) != "case") {
      std::printf("FAIL traces do not hold the same cases: '%s' / '%s'\n", haveA ? la.c_str() : "<end>",
                  haveB ? lb.c_str() : "<end>");
      return 1;
    }
    const std::vector<std::string> tok = split(la);
    CaseResult r;
    r.name = tok.size() > 1 ? tok[1] : "?";
    // A case line without a third field is taken as one that should run.
    r.expect = tok.size() > 2 ? tok[2] : "ok";
    compareCase(refIn, ourIn, r);
    // Turns breaches into problems before the case is printed and counted, since both go by
    // whether problems is empty.
    for (const auto& [q, w] : r.worst)
      if (w.breaches) r.problems.push_back(q + ": " + std::to_string(w.breaches) + " values out of tolerance");
    checkExpectation(r);
    printCase(r);
    ++cases;
    if (!r.problems.empty()) ++failures;
  }
  std::printf("%d of %d cases within tolerance\n", cases - failures, cases);
  // Two empty traces give no failure but also no case, and that must not count as success.
  return failures == 0 && cases > 0 ? 0 : 1;
}
