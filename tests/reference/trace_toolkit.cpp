// Trace producer for a toolkit library loaded by path (our libepanet2.so or a
// real EPANET 2 build): runs the cases of a case file through the published
// 2.0-style API and writes the trace format of trace_format.md.
// Usage: trace_toolkit [<library>] <case-file> <trace-file>
// (the library defaults to our libepanet2 of this build)
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/reference/case_file.h"
#include "tests/reference/toolkit_library.h"

namespace reference {
namespace {

// A call that failed with an error code (>= 100); warnings (1..99) go on.
struct Failure {
  // Null means success. Callers test this pointer and not the code, because a rejected case setup
  // is reported as "case" with code -1, which is below the error threshold.
  const char* call = nullptr;
  int code = 0;
};

// Runs one case against the loaded library and writes its records. It keeps a reference to the
// library and a borrowed FILE, so both must outlive it; the caller closes the file.
class CaseRun {
 public:
  CaseRun(const ToolkitLibrary& lib, std::FILE* out, std::string reportPath)
      : en_(lib), out_(out), reportPath_(std::move(reportPath)) {}

  // Runs one case; returns the failed call, if any. ENclose follows even a
  // failed ENopen, which leaves the report file open in EPANET.
  Failure run(const TraceCase& c) {
    Failure f = runSteps(c);
    en_.ENclose();
    return f;
  }

 private:
  // Leaves f untouched on success or a warning: code 6 returns false, code 110 fills f and returns
  // true. That lets a single f serve a whole chain of calls.
  bool failed(const char* call, int code, Failure& f) {
    if (code < 100) return false;
    f = {call, code};
    return true;
  }

  // Nine significant digits are enough to restore a float exactly, so the trace loses no
  // precision. An empty vector gives a line with the label alone.
  void writeValues(const char* label, const std::vector<float>& v) {
    std::fputs(label, out_);
    for (float x : v) std::fprintf(out_, " %.9g", static_cast<double>(x));
    std::fputc('\n', out_);
  }

  // Values follow the order of the nodes list, not the node index: with tanks {3, 7}, v[1] belongs
  // to node 7. The first failing call ends the loop and leaves the rest of v unset by this read.
  Failure readNodes(int code, const std::vector<int>& nodes, std::vector<float>& v) {
    Failure f;
    v.resize(nodes.size());
    for (size_t k = 0; k < nodes.size(); ++k)
      if (failed("getnodevalue", en_.ENgetnodevalue(nodes[k], code, &v[k]), f)) return f;
    return f;
  }

  // Writes the network's IDs and types, then one H record per hydraulic step, then one Q record
  // per quality step if the case asks for quality. An early return skips the close calls of the
  // phase; run still calls ENclose.
  Failure runSteps(const TraceCase& c) {
    Failure f;
    if (failed("open", en_.ENopen(c.network.c_str(), reportPath_.c_str(), ""), f)) return f;

    int n = 0, m = 0;
    if (failed("getcount", en_.ENgetcount(kNodeCount, &n), f)) return f;
    if (failed("getcount", en_.ENgetcount(kLinkCount, &m), f)) return f;
    std::vector<int> allNodes, tanks;
    std::vector<int> types;
    std::vector<std::string> nodeIds;
    std::string ids;
    // One buffer serves node and link IDs alike; each ID is copied into a string before the next
    // call overwrites it.
    char id[kIdBufferSize + 1] = {0};
    for (int i = 1; i <= n; ++i) {
      if (failed("getnodeid", en_.ENgetnodeid(i, id), f)) return f;
      ids += std::string(" ") + id;
      nodeIds.push_back(id);
      int type = 0;
      if (failed("getnodetype", en_.ENgetnodetype(i, &type), f)) return f;
      types.push_back(type);
      allNodes.push_back(i);
      // Level and volume are later read for these nodes only, so their lines are shorter than the
      // head line and follow this order.
      if (type == kTankNode) tanks.push_back(i);
    }
    std::fprintf(out_, "nodes %d%s\n", n, ids.c_str());
    std::fputs("types", out_);
    for (int t : types) std::fprintf(out_, " %d", t);
    std::fputc('\n', out_);
    ids.clear();
    for (int j = 1; j <= m; ++j) {
      if (failed("getlinkid", en_.ENgetlinkid(j, id), f)) return f;
      ids += std::string(" ") + id;
    }
    std::fprintf(out_, "links %d%s\n", m, ids.c_str());

    // "own" keeps the duration stored in the network file.
    if (c.duration != "own") {
      char* end = nullptr;
      const long durationS = std::strtol(c.duration.c_str(), &end, 10);
      // The text must be a whole non-negative number: "3600" passes, while "1h" stops at the h and
      // is rejected. The empty test is needed because strtol leaves end on the terminator there
      // too.
      if (c.duration.empty() || *end != '\0' || durationS < 0) {
        std::fprintf(stderr, "%s: bad duration '%s'\n", c.name.c_str(), c.duration.c_str());
        return {"case", -1};
      }
      if (failed("settimeparam", en_.ENsettimeparam(kDuration, durationS), f)) return f;
    }
    const bool withQuality = c.quality != "none";

    if (failed("openH", en_.ENopenH(), f)) return f;
    // Flag 1 makes EPANET save the hydraulic results, which the quality run below reads back;
    // without quality nothing needs them.
    if (failed("initH", en_.ENinitH(withQuality ? 1 : 0), f)) return f;
    std::vector<float> head, pressure, demand, level, volume, flow(static_cast<size_t>(m));
    for (;;) {
      long t = 0, tstep = 0;
      if (failed("runH", en_.ENrunH(&t), f)) return f;
      // The assignment keeps the failure for the return, and its call pointer decides whether
      // there is one.
      if ((f = readNodes(kHead, allNodes, head)).call) return f;
      if ((f = readNodes(kPressure, allNodes, pressure)).call) return f;
      if ((f = readNodes(kDemand, allNodes, demand)).call) return f;
      if ((f = readNodes(kTankLevel, tanks, level)).call) return f;
      if ((f = readNodes(kTankVolume, tanks, volume)).call) return f;
      for (int j = 1; j <= m; ++j)
        if (failed("getlinkvalue", en_.ENgetlinkvalue(j, kFlow, &flow[j - 1]), f)) return f;
      // Values are read before this call because it moves the simulation on to the next time. The
      // record is written after it because its heading needs the step length, so a failure here
      // leaves no partial record.
      if (failed("nextH", en_.ENnextH(&tstep), f)) return f;
      std::fprintf(out_, "H %ld %ld\n", t, tstep);
      writeValues("head", head);
      writeValues("pressure", pressure);
      writeValues("demand", demand);
      writeValues("level", level);
      writeValues("volume", volume);
      writeValues("flow", flow);
      // Tested after writing, so the final time gets its record too, with a step of 0.
      if (tstep <= 0) break;
    }
    if (failed("closeH", en_.ENcloseH(), f)) return f;
    if (!withQuality) return f;

    long durationS = 0;
    // Read back from the library instead of the case, since with "own" the case holds no number.
    if (failed("gettimeparam", en_.ENgettimeparam(kDuration, &durationS), f)) return f;
    int setCode = 0;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    const bool booster = c.quality.rfind("booster:", 0) == 0;
    if (c.quality == "contam" || booster) {
      setCode = en_.ENsetqualtype(kChem, "Contaminant", "mg/L", "");
    } else if (c.quality == "age") {
      setCode = en_.ENsetqualtype(kAge, "", "", "");
    } else if (c.quality.rfind("trace:", 0) == 0) {
      // Skips the 6 characters of "trace:", so "trace:R1" passes "R1" as the trace node.
      setCode = en_.ENsetqualtype(kTrace, "", "", c.quality.substr(6).c_str());
    } else if (c.quality != "own") {
      std::fprintf(stderr, "unknown quality setup: %s\n", c.quality.c_str());
      return {"case", -1};
    }
    // With "own" no call was made and setCode is still 0, so the network's quality settings stand.
    if (failed("setqualtype", setCode, f)) return f;
    if (failed("openQ", en_.ENopenQ(), f)) return f;
    if (c.quality == "contam" || booster) {
      if (failed("addpattern", en_.ENaddpattern("Contam"), f)) return f;
      int pat = 0;
      // The setter takes an index, so the pattern just added is looked up by its name.
      if (failed("getpatternindex", en_.ENgetpatternindex("Contam", &pat), f)) return f;
      const std::vector<float> mult = contaminantPattern(durationS);
      if (failed("setpattern", en_.ENsetpattern(pat, mult.data(), static_cast<int>(mult.size())), f))
        return f;
      std::vector<int> picks = contaminantNodes(n);
      // A booster case replaces the default picks with the node whose ID follows the 8 characters
      // of "booster:". An ID that matches no node leaves the set empty, and each strength is then
      // 0.
      if (booster) {
        picks.clear();
        for (int i = 1; i <= n; ++i)
          if (nodeIds[static_cast<size_t>(i - 1)] == c.quality.substr(8)) picks.push_back(i);
      }
      const std::set<int> injecting(picks.begin(), picks.end());
      // All nodes are written, not just the picked ones, so that source strengths from the network
      // file cannot add to the injection.
      for (int i = 1; i <= n; ++i) {
        if (failed("setnodevalue", en_.ENsetnodevalue(i, kSourcePat, static_cast<float>(pat)), f)) return f;
        if (failed("setnodevalue", en_.ENsetnodevalue(i, kSourceType, kMassBooster), f)) return f;
        const float strength = injecting.count(i) ? 100.0f : 0.0f;
        if (failed("setnodevalue", en_.ENsetnodevalue(i, kSourceQual, strength), f)) return f;
      }
    }
    // Flag 0 tells EPANET not to save the quality results; the loop reads them step by step.
    if (failed("initQ", en_.ENinitQ(0), f)) return f;
    std::vector<float> quality, linkQuality(static_cast<size_t>(m)), qHead, qDemand, qFlow(static_cast<size_t>(m)),
        qSetting(static_cast<size_t>(m));
    for (;;) {
      long t = 0, tstep = 0;
      if (failed("runQ", en_.ENrunQ(&t), f)) return f;
      if ((f = readNodes(kQuality, allNodes, quality)).call) return f;
      for (int j = 1; j <= m; ++j)
        if (failed("getlinkvalue", en_.ENgetlinkvalue(j, kLinkQuality, &linkQuality[j - 1]), f)) return f;
      // The hydraulics a caller reads during the quality run.
      if ((f = readNodes(kHead, allNodes, qHead)).call) return f;
      if ((f = readNodes(kDemand, allNodes, qDemand)).call) return f;
      for (int j = 1; j <= m; ++j)
        if (failed("getlinkvalue", en_.ENgetlinkvalue(j, kFlow, &qFlow[j - 1]), f)) return f;
      for (int j = 1; j <= m; ++j)
        if (failed("getlinkvalue", en_.ENgetlinkvalue(j, kSetting, &qSetting[j - 1]), f)) return f;
      if (failed("nextQ", en_.ENnextQ(&tstep), f)) return f;
      std::fprintf(out_, "Q %ld %ld\n", t, tstep);
      writeValues("quality", quality);
      writeValues("linkquality", linkQuality);
      writeValues("qhead", qHead);
      writeValues("qdemand", qDemand);
      writeValues("qflow", qFlow);
      writeValues("qsetting", qSetting);
      if (tstep <= 0) break;
    }
    // The return value can be dropped because a failure is already stored in f, which is returned
    // either way.
    failed("closeQ", en_.ENcloseQ(), f);
    return f;
  }

  const ToolkitLibrary& en_;
  std::FILE* out_;
  std::string reportPath_;
};

}  // namespace
}  // namespace reference

int main(int argc, char** argv) {
  using namespace reference;
#ifdef VELMO_ENGINE_LIBRARY
  const char* defaultLibrary = VELMO_ENGINE_LIBRARY;
#else
  const char* defaultLibrary = nullptr;
#endif
  if (argc == 3 && defaultLibrary) {
    // Static because argv still points at this array after the block ends. The arguments "cases
    // trace" become "library cases trace", and the code below handles one layout only.
    static char* withDefault[4];
    withDefault[0] = argv[0];
    withDefault[1] = const_cast<char*>(defaultLibrary);
    withDefault[2] = argv[1];
    withDefault[3] = argv[2];
    argv = withDefault;
    argc = 4;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: trace_toolkit [<library>] <case-file> <trace-file>\n");
    return 2;
  }
  std::string error;
  std::vector<TraceCase> cases;
  if (!readCaseFile(argv[2], cases, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  ToolkitLibrary lib;
  if (!loadToolkit(argv[1], lib, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  std::FILE* out = std::fopen(argv[3], "w");
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[3]);
    return 2;
  }
  for (const TraceCase& c : cases) {
    std::fprintf(out, "case %s %s\n", c.name.c_str(), c.expect.c_str());
    // Cases share one report path next to the trace file, and each gets a fresh CaseRun on the
    // same loaded library.
    const Failure f = CaseRun(lib, out, std::string(argv[3]) + ".rpt").run(c);
    // A failed case is part of the trace, not an error of the program: the loop goes on and the
    // exit code stays 0.
    if (f.call) std::fprintf(out, "error %s %d\n", f.call, f.code);
    std::fputs("end\n", out);
    // Flushed per case so that finished cases stay in the file if the library crashes in a later
    // one.
    std::fflush(out);
  }
  // Buffered output may fail only when it reaches the disk, so the result of the close decides
  // whether the trace counts as written.
  const bool written = std::fclose(out) == 0;
  unloadToolkit(lib);
  if (!written) {
    std::fprintf(stderr, "cannot finish %s\n", argv[3]);
    return 2;
  }
  return 0;
}
