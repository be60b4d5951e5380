// A test-only stand-in for the EPANET 2 toolkit library: exports the toolkit
// functions that Velmocode binds, with the published signatures, and plays a
// small scripted network in memory (see fake_toolkit_control.h for the
// networks, the value rules and the call log). The legacy functions play
// one network; the project API (EPANET 2.2, EN_ functions with double
// values) plays the same network once per project. Built in variants that
// leave one entry point out (FAKE_TOOLKIT_OMIT_<name>) to test the binding.
#define FAKE_TOOLKIT_BUILDING 1
#include "fake_toolkit_control.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#if defined(_WIN32) && !defined(_WIN64)
// On 32-bit Windows a stdcall function pops its own arguments, so the library and the pointer
// types its callers bind must agree on the convention, or the stack is corrupted. Elsewhere the
// macro is empty.
#define FAKE_CALL __stdcall
#else
#define FAKE_CALL
#endif
#if defined(_WIN32)
// Expands to the head of a definition, so it is used as FAKE_ENTRY(name)(arguments) { ... } and
// the return type is always int, the toolkit code. C linkage turns off C++ name mangling, which a
// lookup by plain name depends on.
#define FAKE_ENTRY(name) extern "C" __declspec(dllexport) int FAKE_CALL name
#else
// Default visibility keeps the symbol exported even when the library is compiled with hidden
// visibility.
#define FAKE_ENTRY(name) extern "C" __attribute__((visibility("default"))) int FAKE_CALL name
#endif

namespace {

// Published toolkit error codes that the fake reports.
constexpr int kNoNetwork = 102;          // no network data available
// Returned by ENrunH and ENnextH before ENinitH, and also by ENinitH when ENopenH has not been
// called.
constexpr int kHydNotInitialised = 103;  // hydraulics not initialised
// Returned by ENinitQ when ENopenQ has not been called.
constexpr int kNoHydraulics = 104;       // no hydraulics for quality
constexpr int kQualNotInitialised = 105; // quality not initialised
constexpr int kBadNode = 203;
constexpr int kBadLink = 204;
// Covers a pattern index out of range, an ID that is not found, and a source or speed pattern
// value that a node or pump cannot take.
constexpr int kBadPattern = 205;
constexpr int kBadControl = 241;
// The answer to a parameter code that the fake does not play.
constexpr int kBadParameter = 251;
constexpr int kCannotOpenInput = 302;

// One hour in seconds: the default hydraulic and quality step, and also the fixed answer for the
// pattern and report times.
constexpr long kStep = 3600;
// With hourly steps, a run/next loop that ends on a zero step solves seven periods, at 0, 3600,
// ... 21600 seconds.
constexpr long kFileDuration = 6 * 3600;

// A node as the table defines it. The demand here is the starting value that loadNetwork copies
// into a project; solveHydraulics also compares the project's demand with it to find how much was
// added.
struct NodeDef {
  const char* id;
  float baseDemand;
  float basePressure;
  int chainPosition;  // 0 reservoir, 1..5 along the chain J1..J5
};

// A link with its effect on pressure when closed. Type follows the toolkit's link types: 0 a pipe
// with check valve, 1 a pipe, 2 a pump, 3 and up the valves.
struct LinkDef {
  const char* id;
  int type;
  // Drops of several closed links add up.
  float pressureDrop;   // taken off every node downstream while closed
  int firstDownstream;  // chain position of the first node it feeds
};

// A simple control, with its fields in the order of the ENgetcontrol outputs. It is stored and
// reported, but solveHydraulics does not act on it.
struct ControlDef {
  int type, link;
  float setting;
  int node;
  float level;
};

// Toolkit indices are 1-based positions in this table, so J1 is node 1 and R1 is node 6. The base
// demands sum to 16.5, J5 being an inflow of 1.
const NodeDef kNodes[] = {
    {"J1", 10.0f, 50.0f, 1}, {"J2", 5.0f, 45.0f, 2}, {"J3", 0.0f, 40.0f, 3},
    {"J4", 2.5f, 35.0f, 4},  {"J5", -1.0f, 30.0f, 5}, {"R1", 0.0f, 0.0f, 0}};
// Must equal the number of rows in kNodes: the loops index the table and the per-node vectors of
// State with the same counter.
constexpr int kNodeTotal = 6;

// Here too the position gives the toolkit index, so PU1 is link 2, as loadNetwork assumes for the
// controls. Closing P2 takes 15 off J2 to J5 and leaves J1 as it was.
const LinkDef kStandardLinks[] = {{"P1", 1, 10.0f, 1},  {"PU1", 2, 20.0f, 1},
                                  {"P2", 1, 15.0f, 2},  {"CV1", 0, 15.0f, 3},
                                  {"P3", 1, 15.0f, 4},  {"V1", 3, 15.0f, 5}};
// The standard network without PU1, so the links after P1 move down by one index.
const LinkDef kNoPumpLinks[] = {{"P1", 1, 10.0f, 1}, {"P2", 1, 15.0f, 2},
                                {"CV1", 0, 15.0f, 3}, {"P3", 1, 15.0f, 4},
                                {"V1", 3, 15.0f, 5}};
// No link of type 1, and the pump comes first, as link 1.
const LinkDef kNoPipeLinks[] = {{"PU1", 2, 20.0f, 1}, {"CV1", 0, 15.0f, 2},
                                {"CV2", 0, 15.0f, 3}, {"CV3", 0, 15.0f, 4},
                                {"V1", 3, 15.0f, 5}};
// Links that feed the same position do not back each other up: with P2 and P3 both closed, J2 and
// the nodes after it lose 30.
const LinkDef kTenPipeLinks[] = {{"P1", 1, 10.0f, 1}, {"P2", 1, 15.0f, 2}, {"P3", 1, 15.0f, 2},
                                 {"P4", 1, 15.0f, 3}, {"P5", 1, 15.0f, 3}, {"P6", 1, 15.0f, 4},
                                 {"P7", 1, 15.0f, 4}, {"P8", 1, 15.0f, 5}, {"P9", 1, 15.0f, 5},
                                 {"P10", 1, 5.0f, 5}};

// One logged call. Period and time are those on entry, before the call does its work, so the first
// ENrunH after ENinitH is logged with period -1.
struct LogEntry {
  std::string text;
  int period;
  long time;
};

// Makes the nth call of a function return a code, counting from 1 within one project. With
// andAfter, the later calls return it too.
struct FailRule {
  std::string name;
  int nth, code;
  bool andAfter;
};

// A rule-based control with one THEN and at most one ELSE action (link 0:
// none); the fake reports its actions and enabled flag, it does not act.
struct RuleDef {
  // Link 0 means the action is absent; ENgetrule then counts no such action and ruleAction answers
  // 258.
  int thenLink, thenStatus, elseLink, elseStatus;
  int enabled;
};

// A time pattern; it starts with the single factor 1.0, which leaves a source's value unchanged.
struct Pattern {
  std::string id;
  std::vector<float> factors{1.0f};
};

// A rule that arms once link `link` has been closed in a project: the next
// call of `name` in that project returns `code`.
struct ClosingRule {
  // The function name as enter logs it, that is the legacy name even for a call through the
  // project API.
  std::string name;
  // closedAtLeast is the number of links that must be closed in the project, the rule's own link
  // included, when the rule arms.
  int link, closedAtLeast, code;
};

// The switches, shared by every project; set before a run, read during it.
struct Switches {
  // Variant, flow units, speed patterns and rule definitions are copied into a project by
  // loadNetwork, so a change reaches it with its next ENopen. The failure rules, report texts and
  // pressure units are looked up at the call that needs them.
  int variant = FAKE_TOOLKIT_STANDARD;
  int flowUnits = 5;
  std::vector<FailRule> rules;
  std::vector<ClosingRule> closingRules;
  std::map<int, std::string> reportTexts;  // 0: every ENopen
  int pressureUnits = -1;                   // -1: ENgetoption refuses code 25
  std::map<int, int> speedPatterns;         // link -> speed pattern index
  std::vector<RuleDef> ruleDefs;
};

// A program that loads this library by name (velmo, each rank of an MPI
// job) sets a closing rule through the environment:
// FAKE_TOOLKIT_FAIL_AFTER_CLOSING="name,link,closedAtLeast,code".
Switches switchesFromEnvironment() {
  // Starts from the defaults and adds at most one closing rule.
  Switches w;
  if (const char* rule = std::getenv("FAKE_TOOLKIT_FAIL_AFTER_CLOSING")) {
    // Holds 63 characters and the terminator, which is the limit the scan format sets.
    char name[64] = {};
    int link = 0, closedAtLeast = 0, code = 0;
    // All four fields must parse, otherwise the variable is ignored. "ENrunH,1,2,110" makes the
    // next ENrunH return 110 once link 1 and at least one other link are closed.
    if (std::sscanf(rule, "%63[^,],%d,%d,%d", name, &link, &closedAtLeast, &code) == 4)
      w.closingRules.push_back({name, link, closedAtLeast, code});
  }
  return w;
}

// Built on first use, so the environment is read once. Nothing locks the object afterwards, which
// is why it has to be set up before several threads call the toolkit.
Switches& switches() {
  static Switches w = switchesFromEnvironment();
  return w;
}

// One project: the legacy functions' network, or one of the project API.
struct State {
  // Record (call counts: the fail-the-nth-call rules count per project)
  std::map<std::string, int> counts;
  // Grows by one entry per call and survives ENopen and ENclose; it is emptied by
  // FakeToolkit_clearLog or with the whole State.
  std::vector<LogEntry> log;
  // Counts the ENopen calls that got past an injected error, including those whose input file
  // could not be opened. Report texts are chosen by this number.
  int openCalls = 0;
  std::set<std::size_t> armed;  // closing rules armed in this project
  // The open network
  bool open = false;
  // ENopenH sets the first flag and ENinitH the second; ENrunH and ENnextH check the second. The
  // quality flags below follow the same order.
  bool hydOpen = false, hydInitialised = false;
  bool qualOpen = false, qualInitialised = false;
  std::vector<LinkDef> links;
  // 1 for open and 0 for closed, no other value, so comparisons with 0.0f are exact.
  std::vector<float> linkStatus;
  std::vector<ControlDef> controls;
  // Speed pattern index of each link, 0 for none; loadNetwork and ENsetlinkvalue set it for pumps
  // alone.
  std::vector<int> linkPattern;
  // The project's own copy of the rule definitions, so that enabling or disabling a rule in one
  // project does not show in another.
  std::vector<RuleDef> networkRules;
  // Indexed by node index minus 1. Source pattern and type are kept as floats because
  // ENsetnodevalue passes them that way.
  std::vector<float> baseDemand, sourceQual, sourcePattern, sourceType;
  std::vector<Pattern> patterns;
  int networkFlowUnits = 5;
  int qualityType = 0;
  long duration = kFileDuration, hydStep = kStep, qualStep = kStep;
  // Hydraulics and quality each have a clock and a period counter, so the quality loop can run
  // after the hydraulic one has ended.
  long hydTime = 0, qualTime = 0;
  // -1 means that nothing has been solved since the last initialisation; the first run makes it 0.
  int period = -1, qualPeriod = -1;
  // Results of the latest solve, which stay readable until the next solve or ENopen.
  std::vector<float> pressure, demand, quality;
};

// The network of the calls that name no project. It lives as long as the library and is emptied by
// FakeToolkit_reset.
State& legacyState() {
  static State s;
  return s;
}

// Kept per thread, so workers that run different projects at the same time do not switch each
// other's project.
thread_local State* currentProject = nullptr;

// Everything below reaches its data through this function, which lets one implementation serve
// both APIs. With no project current, or a null handle, it gives the legacy network.
State& state() { return currentProject ? *currentProject : legacyState(); }

// The project an EN_ function names, current for the length of the call.
using EN_Project = void*;
// Restores the previous project in its destructor, so every return path of an EN_ function leaves
// the thread as it found it, and scopes may nest. Without that, a later legacy call on the thread
// would land in the project.
struct ProjectScope {
  explicit ProjectScope(EN_Project ph) : previous(currentProject) {
    currentProject = static_cast<State*>(ph);
  }
  ~ProjectScope() { currentProject = previous; }
  State* previous;
};

// Guards the two counters below, since projects may be created and deleted on several threads. The
// contents of a State are not locked: one project belongs to one thread at a time.
std::mutex projectsMutex;
// Set back to 0 by FakeToolkit_reset, unlike the count of live projects, which must still go down
// when a project made before the reset is deleted.
int projectsCreated = 0;
int projectsLive = 0;

// The caller owns the State behind the handle until it passes it to deleteProject. The attribute
// avoids a warning in a variant that leaves out the one entry point calling this function.
[[maybe_unused]] EN_Project createProject() {
  std::lock_guard<std::mutex> lock(projectsMutex);
  ++projectsCreated;
  ++projectsLive;
  return new State();
}

// Frees the project with its log and call counts, so a test must read those before. A null handle
// is ignored and not counted.
[[maybe_unused]] void deleteProject(EN_Project ph) {
  if (!ph) return;
  std::lock_guard<std::mutex> lock(projectsMutex);
  --projectsLive;
  delete static_cast<State*>(ph);
}

// Writes a number so that it can be told from an integer in the log: 1 becomes "1.0", 0.25 stays
// "0.25". %g keeps six significant digits, so 1000000 becomes "1e+06".
[[maybe_unused]] std::string real(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  std::string text = buf;
  // The "n" catches "nan" and "inf", which get no ".0" either.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}
// A null pointer is logged as "(null)" within quotes instead of being read.
[[maybe_unused]] std::string quoted(const char* s) { return std::string("\"") + (s ? s : "(null)") + "\""; }
std::string integer(long v) { return std::to_string(v); }

// Logs and counts one call; returns the code a rule injects, else 0.
int enter(const char* name, const std::vector<std::string>& args) {
  State& s = state();
  // Builds the text that tests search for, with no spaces: closing link 2 gives
  // "ENsetlinkvalue(2,11,0.0)".
  std::string text = name;
  text += "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) text += ",";
    text += args[i];
  }
  text += ")";
  // Logged and counted before any check, so calls that are refused or made to fail appear as well.
  s.log.push_back({text, s.period, s.hydTime});
  int n = ++s.counts[name];
  const Switches& w = switches();
  // Closing rules come before the counted rules. Taking the rule out of the armed set makes it
  // fire once; it can be armed again by a later closing.
  for (std::size_t i = 0; i < w.closingRules.size(); ++i) {
    if (s.armed.count(i) && w.closingRules[i].name == name) {
      s.armed.erase(i);
      return w.closingRules[i].code;
    }
  }
  // The first matching rule in the order added wins. With nth 3, the third call fails; with
  // andAfter, the third and those that follow.
  for (const FailRule& r : w.rules) {
    if (r.name == name && (n == r.nth || (r.andAfter && n > r.nth))) return r.code;
  }
  return 0;
}

// Errors (100 and up) stop the call; warnings let it work and are returned
// unless the work itself failed.
template <typename Work>
int run(int injected, Work work) {
  // An injected 110 returns without touching the project. An injected 6 lets the work run and
  // comes back if the work returned 0; if the work returned 203, the caller sees 203.
  if (injected >= 100) return injected;
  int rc = work();
  return rc ? rc : injected;
}

[[maybe_unused]] int nodeCount() { return kNodeTotal; }
[[maybe_unused]] int linkCount() { return static_cast<int>(state().links.size()); }

// Puts the current project into the state of a newly opened network, whatever was changed before.
// Call counts, log, open count and armed rules are left alone, because they describe the calls and
// not the network.
[[maybe_unused]] void loadNetwork() {
  State& s = state();
  s.links.clear();
  s.controls.clear();
  // Index of the pump in the chosen table, 0 when it has none; the controls depend on it.
  int pumpLink = 0;
  switch (switches().variant) {
    case FAKE_TOOLKIT_NO_PUMPS:
      s.links.assign(std::begin(kNoPumpLinks), std::end(kNoPumpLinks));
      break;
    case FAKE_TOOLKIT_NO_PIPES:
      s.links.assign(std::begin(kNoPipeLinks), std::end(kNoPipeLinks));
      // PU1 is the first row of this table.
      pumpLink = 1;
      break;
    case FAKE_TOOLKIT_TEN_PIPES:
      s.links.assign(std::begin(kTenPipeLinks), std::end(kTenPipeLinks));
      break;
    default:
      s.links.assign(std::begin(kStandardLinks), std::end(kStandardLinks));
      // PU1 is the second row of the standard table.
      pumpLink = 2;
      break;
  }
  // Both controls switch the pump by node 4 (J4): type 0 sets it to 1 below level 30, type 1 sets
  // it to 0 above level 45. A network without a pump reports no controls.
  if (pumpLink) {
    s.controls.push_back({0, pumpLink, 1.0f, 4, 30.0f});
    s.controls.push_back({1, pumpLink, 0.0f, 4, 45.0f});
  }
  // All links start open, so scenarios that closed links in an earlier run do not carry over.
  s.linkStatus.assign(s.links.size(), 1.0f);
  s.linkPattern.assign(s.links.size(), 0);
  // A speed pattern asked for a link that does not exist, or is no pump in this variant, is
  // dropped without an error.
  for (const auto& [link, pattern] : switches().speedPatterns)
    if (link >= 1 && link <= static_cast<int>(s.links.size()) && s.links[link - 1].type == 2)
      s.linkPattern[link - 1] = pattern;
  s.networkRules = switches().ruleDefs;
  s.baseDemand.clear();
  for (const NodeDef& n : kNodes) s.baseDemand.push_back(n.baseDemand);
  s.sourceQual.assign(kNodeTotal, 0.0f);
  s.sourcePattern.assign(kNodeTotal, 0.0f);
  s.sourceType.assign(kNodeTotal, 0.0f);
  // The network brings no patterns of its own, so the first one added gets index 1.
  s.patterns.clear();
  s.networkFlowUnits = switches().flowUnits;
  s.qualityType = 0;
  s.duration = kFileDuration;
  s.hydStep = kStep;
  s.qualStep = kStep;
  s.hydTime = s.qualTime = 0;
  // ENrunH and ENrunQ count up before they solve, so -1 makes the first solved period 0.
  s.period = s.qualPeriod = -1;
  s.pressure.assign(kNodeTotal, 0.0f);
  s.demand.assign(kNodeTotal, 0.0f);
  s.quality.assign(kNodeTotal, 0.0f);
  // Opening again ends hydraulic and quality work in progress. The open flag itself is set by
  // ENopen once this function has returned.
  s.hydOpen = s.hydInitialised = s.qualOpen = s.qualInitialised = false;
}

// Finds pressures and demands by a formula instead of a network solution, so tests can work out
// expected values by hand. J3 in the standard network at 7200 seconds, with P2 and CV1 closed: 40
// - 0.5 - 15 - 15 = 9.5.
[[maybe_unused]] void solveHydraulics() {
  State& s = state();
  float extraDemand = 0.0f, junctionDemand = 0.0f;
  for (int i = 0; i < kNodeTotal; ++i) {
    // Demand added above the table's values, summed over the nodes. Raising J1 from 10 to 30 gives
    // 20, which lowers the pressure of every junction by 2.
    extraDemand += s.baseDemand[i] - kNodes[i].baseDemand;
    if (kNodes[i].chainPosition > 0) junctionDemand += s.baseDemand[i];
  }
  // Integer division gives the full hours, and the term repeats every four: 0, 0.25, 0.5, 0.75,
  // then 0 again. It makes the periods differ from one another.
  const float hourTerm = 0.25f * static_cast<float>((s.hydTime / 3600) % 4);
  for (int i = 0; i < kNodeTotal; ++i) {
    const int position = kNodes[i].chainPosition;
    if (position == 0) {  // the reservoir: fixed head, supplies the rest
      s.pressure[i] = 0.0f;
      // Negative because the reservoir gives water to the network: -16.5 with the table's demands.
      s.demand[i] = -junctionDemand;
      continue;
    }
    float p = kNodes[i].basePressure - hourTerm - 0.1f * extraDemand;
    for (std::size_t l = 0; l < s.links.size(); ++l) {
      // A closed link counts for the node it feeds first and those further down the chain. Nothing
      // stops the pressure at zero: J5 with all six standard links closed starts from 30 and loses
      // 90, ending at -60.
      if (s.linkStatus[l] == 0.0f && s.links[l].firstDownstream <= position) p -= s.links[l].pressureDrop;
    }
    s.pressure[i] = p;
    // The full base demand is reported at any pressure, negative ones included.
    s.demand[i] = s.baseDemand[i];
  }
}

// The factor of a 1-based pattern index for a period. Index 0 (no pattern), an index out of range
// and an empty pattern all give 1, leaving the source as it is.
[[maybe_unused]] float patternFactor(int patternIndex, int period) {
  const State& s = state();
  if (patternIndex < 1 || patternIndex > static_cast<int>(s.patterns.size())) return 1.0f;
  const std::vector<float>& f = s.patterns[patternIndex - 1].factors;
  if (f.empty()) return 1.0f;
  // The pattern repeats when it is shorter than the run: with three factors, period 4 uses the
  // second one. A period of -1 is read as 0.
  return f[static_cast<std::size_t>(period < 0 ? 0 : period) % f.size()];
}

// Gives each node the strongest source at or upstream of it, at once and undiluted. A source of 10
// at J2 with factor 0.5 gives 5 at J2 to J5 and 0 at J1 and R1.
[[maybe_unused]] void solveQuality() {
  State& s = state();
  for (int i = 0; i < kNodeTotal; ++i) {
    float q = 0.0f;
    for (int src = 0; src < kNodeTotal; ++src) {
      if (s.sourceQual[src] <= 0.0f) continue;
      // Nothing travels up the chain; a source at R1, position 0, reaches all nodes.
      if (kNodes[src].chainPosition > kNodes[i].chainPosition) continue;
      const int pat = static_cast<int>(s.sourcePattern[src]);
      // The period counts quality runs, not hours, so the factor moves on with every ENrunQ
      // whatever the quality step is.
      const float v = s.sourceQual[src] * patternFactor(pat, s.qualPeriod);
      // Sources are not added together: the largest one decides.
      if (v > q) q = v;
    }
    s.quality[i] = q;
  }
}

// Replaces the report file with a heading and the scripted texts for this opening. Without a file
// name, or when the file cannot be created, it does nothing and reports no error.
[[maybe_unused]] void writeReport(const char* reportFile) {
  State& s = state();
  if (!reportFile || !*reportFile) return;
  std::FILE* f = std::fopen(reportFile, "w");
  if (!f) return;
  std::fputs("Fake toolkit report\n", f);
  for (const auto& [number, text] : switches().reportTexts) {
    // ENopen has already counted the current call, so number 1 belongs to the first opening.
    if (number == 0 || number == s.openCalls) std::fputs(text.c_str(), f);
  }
  std::fclose(f);
}

// Toolkit indices start at 1; the functions below subtract 1 only after this check.
[[maybe_unused]] bool validNode(int i) { return i >= 1 && i <= nodeCount(); }
// Depends on the links the current project has loaded, so the valid range changes with the
// variant.
[[maybe_unused]] bool validLink(int i) { return i >= 1 && i <= linkCount(); }

}  // namespace

// ---- Toolkit functions ---------------------------------------------------
// The work of each function, on the calling thread's current project (the
// legacy functions' one network, or the project an EN_ function names).

namespace {


// The arguments of run are evaluated first, so the call is logged before the work starts. The
// functions that follow are built the same way.
int impl_ENopen(const char* inpFile, const char* reportFile, const char* outFile) {
  return run(enter("ENopen", {quoted(inpFile), quoted(reportFile), quoted(outFile)}), [&] {
    State& s = state();
    ++s.openCalls;
    // Written before the input is tried, so a failed opening leaves a report too.
    writeReport(reportFile);
    // The file has to be readable, but its contents are ignored: the network comes from the
    // variant switch.
    std::FILE* f = inpFile ? std::fopen(inpFile, "r") : nullptr;
    if (!f) return kCannotOpenInput;
    std::fclose(f);
    loadNetwork();
    s.open = true;
    return 0;
  });
}

// Returns 0 even when nothing is open. Log, counts and loaded data stay, so a test can still look
// at them after closing.
int impl_ENclose() {
  return run(enter("ENclose", {}), [] {
    State& s = state();
    s.open = s.hydOpen = s.hydInitialised = s.qualOpen = s.qualInitialised = false;
    return 0;
  });
}

// On an error the output is not written, which also holds for the other implementations that
// return before their assignment.
int impl_ENgetcount(int code, int* count) {
  return run(enter("ENgetcount", {integer(code)}), [&] {
    const State& s = state();
    if (!s.open) return kNoNetwork;
    switch (code) {
      case 0: *count = nodeCount(); return 0;
      case 1: *count = 1; return 0;  // tanks and reservoirs: R1
      case 2: *count = linkCount(); return 0;
      case 3: *count = static_cast<int>(s.patterns.size()); return 0;
      case 4: *count = 0; return 0;
      case 5: *count = static_cast<int>(s.controls.size()); return 0;
      // Counts the rules added through FakeToolkit_addRule before this project was opened.
      case 6: *count = static_cast<int>(s.networkRules.size()); return 0;
      default: return kBadParameter;
    }
  });
}

int impl_ENgetlinkid(int index, char* id) {
  return run(enter("ENgetlinkid", {integer(index)}), [&] {
    if (!state().open) return kNoNetwork;
    if (!validLink(index)) return kBadLink;
    // The caller's buffer must have room for the ID and its terminator; the link IDs in the tables
    // have at most three characters.
    std::strcpy(id, state().links[index - 1].id);
    return 0;
  });
}

int impl_ENgetlinktype(int index, int* type) {
  return run(enter("ENgetlinktype", {integer(index)}), [&] {
    if (!state().open) return kNoNetwork;
    if (!validLink(index)) return kBadLink;
    *type = state().links[index - 1].type;
    return 0;
  });
}

int impl_ENgetnodeid(int index, char* id) {
  return run(enter("ENgetnodeid", {integer(index)}), [&] {
    if (!state().open) return kNoNetwork;
    if (!validNode(index)) return kBadNode;
    std::strcpy(id, kNodes[index - 1].id);
    return 0;
  });
}

// The value is checked before the code, so a negative value with an unknown code gives 202 and not
// 251.
int impl_ENsettimeparam(int code, long value) {
  return run(enter("ENsettimeparam", {integer(code), integer(value)}), [&] {
    State& s = state();
    if (!s.open) return kNoNetwork;
    if (value < 0) return 202;  // illegal numeric value
    switch (code) {
      // A duration of 0 is allowed and gives a single period: the first ENnextH already returns
      // step 0.
      case 0: s.duration = value; return 0;
      // A zero step is refused because ENnextH would then return 0 and end the loop before the
      // duration is reached.
      case 1: if (value == 0) return 202; s.hydStep = value; return 0;
      case 2: if (value == 0) return 202; s.qualStep = value; return 0;
      default: return kBadParameter;
    }
  });
}

int impl_ENgetflowunits(int* code) {
  return run(enter("ENgetflowunits", {}), [&] {
    if (!state().open) return kNoNetwork;
    *code = state().networkFlowUnits;
    return 0;
  });
}

// Indices start at 1, and every output is filled together or none is.
int impl_ENgetcontrol(int index, int* type, int* link, float* setting, int* node, float* level) {
  return run(enter("ENgetcontrol", {integer(index)}), [&] {
    const State& s = state();
    if (!s.open) return kNoNetwork;
    if (index < 1 || index > static_cast<int>(s.controls.size())) return kBadControl;
    const ControlDef& c = s.controls[index - 1];
    *type = c.type;
    *link = c.link;
    *setting = c.setting;
    *node = c.node;
    *level = c.level;
    return 0;
  });
}

// Duration and the two steps give back what ENsettimeparam stored; the other codes have fixed
// answers.
int impl_ENgettimeparam(int code, long* value) {
  return run(enter("ENgettimeparam", {integer(code)}), [&] {
    const State& s = state();
    if (!s.open) return kNoNetwork;
    switch (code) {
      case 0: *value = s.duration; return 0;
      case 1: *value = s.hydStep; return 0;
      case 2: *value = s.qualStep; return 0;
      // The pattern start is one hour and not zero, so a caller that reads it sees a value
      // different from the default of most networks.
      case 3: case 4: *value = kStep; return 0;   // pattern step, start
      case 5: case 6: *value = kStep; return 0;   // report step, start
      case 7: case 8: *value = 0; return 0;
      default: return kBadParameter;
    }
  });
}

// Codes 1 and 5 to 7 return what was set on the node; codes 9 to 12 return results, which are 0
// from ENopen until the matching solve.
int impl_ENgetnodevalue(int index, int code, float* value) {
  return run(enter("ENgetnodevalue", {integer(index), integer(code)}), [&] {
    const State& s = state();
    if (!s.open) return kNoNetwork;
    if (!validNode(index)) return kBadNode;
    const int i = index - 1;
    switch (code) {
      case 0: *value = 0.0f; return 0;                   // elevation
      case 1: *value = s.baseDemand[i]; return 0;
      case 5: *value = s.sourceQual[i]; return 0;
      case 6: *value = s.sourcePattern[i]; return 0;
      case 7: *value = s.sourceType[i]; return 0;
      case 9: *value = s.demand[i]; return 0;
      case 10: *value = s.pressure[i]; return 0;         // head = pressure here
      case 11: *value = s.pressure[i]; return 0;
      case 12: *value = s.quality[i]; return 0;
      default: return kBadParameter;
    }
  });
}

int impl_ENopenH() {
  return run(enter("ENopenH", {}), [] {
    State& s = state();
    if (!s.open) return kNoNetwork;
    s.hydOpen = true;
    return 0;
  });
}

// Rewinds the clock and period without touching link states or demands, so changes made before a
// new run remain in force. The flag is logged but has no other effect.
int impl_ENinitH(int flag) {
  return run(enter("ENinitH", {integer(flag)}), [] {
    State& s = state();
    if (!s.open) return kNoNetwork;
    if (!s.hydOpen) return kHydNotInitialised;
    s.hydInitialised = true;
    s.hydTime = 0;
    s.period = -1;
    return 0;
  });
}

// Solves the period at the current time and reports that time; the clock stands still until
// ENnextH.
int impl_ENrunH(long* time) {
  return run(enter("ENrunH", {}), [&] {
    State& s = state();
    if (!s.open) return kNoNetwork;
    if (!s.hydInitialised) return kHydNotInitialised;
    ++s.period;
    solveHydraulics();
    *time = s.hydTime;
    return 0;
  });
}

// Moves the clock on by one step, cut short at the end of the duration; step 0 tells the caller to
// stop. A duration of 9000 with step 3600 gives 3600, 3600, 1800, 0.
int impl_ENnextH(long* step) {
  return run(enter("ENnextH", {}), [&] {
    State& s = state();
    if (!s.open) return kNoNetwork;
    if (!s.hydInitialised) return kHydNotInitialised;
    long remaining = s.duration - s.hydTime;
    *step = remaining <= 0 ? 0 : (remaining < s.hydStep ? remaining : s.hydStep);
    s.hydTime += *step;
    return 0;
  });
}

// The last pressures and demands remain readable. ENopenH and ENinitH are needed before another
// run.
int impl_ENcloseH() {
  return run(enter("ENcloseH", {}), [] {
    State& s = state();
    if (!s.open) return kNoNetwork;
    s.hydOpen = s.hydInitialised = false;
    return 0;
  });
}

// Asks only for an open network; whether hydraulics were solved before is not checked.
int impl_ENopenQ() {
  return run(enter("ENopenQ", {}), [] {
    State& s = state();
    if (!s.open) return kNoNetwork;
    s.qualOpen = true;
    return 0;
  });
}

// Rewinds the quality clock and, through the period, the source patterns, so a repeated run gives
// the same factors.
int impl_ENinitQ(int flag) {
  return run(enter("ENinitQ", {integer(flag)}), [] {
    State& s = state();
    if (!s.open) return kNoNetwork;
    if (!s.qualOpen) return kNoHydraulics;
    s.qualInitialised = true;
    s.qualTime = 0;
    s.qualPeriod = -1;
    return 0;
  });
}

// Works like ENrunH with the quality counter; the hydraulic period used in the log does not
// change.
int impl_ENrunQ(long* time) {
  return run(enter("ENrunQ", {}), [&] {
    State& s = state();
    if (!s.open) return kNoNetwork;
    if (!s.qualInitialised) return kQualNotInitialised;
    ++s.qualPeriod;
    solveQuality();
    *time = s.qualTime;
    return 0;
  });
}

// Uses the quality step and the quality clock, with the same shortened last step and final 0 as
// ENnextH.
int impl_ENnextQ(long* step) {
  return run(enter("ENnextQ", {}), [&] {
    State& s = state();
    if (!s.open) return kNoNetwork;
    if (!s.qualInitialised) return kQualNotInitialised;
    long remaining = s.duration - s.qualTime;
    *step = remaining <= 0 ? 0 : (remaining < s.qualStep ? remaining : s.qualStep);
    s.qualTime += *step;
    return 0;
  });
}

int impl_ENcloseQ() {
  return run(enter("ENcloseQ", {}), [] {
    State& s = state();
    if (!s.open) return kNoNetwork;
    s.qualOpen = s.qualInitialised = false;
    return 0;
  });
}

// Sets a link's status or a pump's speed pattern. A status change shows in the pressures at the
// next ENrunH, and closing a link may arm closing rules for this project.
int impl_ENsetlinkvalue(int index, int code, float value) {
  return run(enter("ENsetlinkvalue", {integer(index), integer(code), real(value)}), [&] {
    State& s = state();
    if (!s.open) return kNoNetwork;
    if (!validLink(index)) return kBadLink;
    if (code == 15) {  // a pump's speed pattern; other links ignore it
      if (value < 0.0f) return kBadPattern;
      if (s.links[index - 1].type == 2) s.linkPattern[index - 1] = static_cast<int>(value);
      // Accepted without an effect on links that are no pumps, so the caller gets no error for
      // them.
      return 0;
    }
    if (code != 11) return kBadParameter;  // only the status is played
    // Any value but 0 opens the link, which keeps the stored status at exactly 0 or 1.
    s.linkStatus[index - 1] = value == 0.0f ? 0.0f : 1.0f;
    const std::vector<ClosingRule>& closing = switches().closingRules;
    int closedNow = 0;
    // Counted after the change, so the link closed by this call is included.
    for (float status : s.linkStatus) closedNow += status == 0.0f ? 1 : 0;
    for (std::size_t i = 0; i < closing.size(); ++i) {
      const int link = closing[i].link;
      const bool linkClosed = validLink(link) && s.linkStatus[link - 1] == 0.0f;
      // Only a closing call arms, and it may be for another link than the rule's. With link 1 and
      // closedAtLeast 2, closing link 1 arms nothing; closing link 2 after it does.
      if (value == 0.0f && linkClosed && closedNow >= closing[i].closedAtLeast)
        s.armed.insert(i);
    }
    return 0;
  });
}

int impl_ENsetcontrol(int index, int type, int link, float setting, int node, float level) {
  return run(enter("ENsetcontrol", {integer(index), integer(type), integer(link), real(setting),
                                    integer(node), real(level)}),
             [&] {
               State& s = state();
               if (!s.open) return kNoNetwork;
               if (index < 1 || index > static_cast<int>(s.controls.size())) return kBadControl;
               if (!validLink(link)) return kBadLink;
               // Replaces the whole control. No new control can be made this way: the index must
               // be one the network already has.
               s.controls[index - 1] = {type, link, setting, node, level};
               return 0;
             });
}

int impl_ENsetnodevalue(int index, int code, float value) {
  return run(enter("ENsetnodevalue", {integer(index), integer(code), real(value)}), [&] {
    State& s = state();
    if (!s.open) return kNoNetwork;
    if (!validNode(index)) return kBadNode;
    const int i = index - 1;
    switch (code) {
      // Shows in the results at the next ENrunH, both in the node's demand and through the extra
      // demand in all junction pressures.
      case 1: s.baseDemand[i] = value; return 0;
      case 5: s.sourceQual[i] = value; return 0;
      case 6:
        // 0 takes the pattern off the source; otherwise the pattern must already have been added,
        // so ENaddpattern comes first.
        if (value != 0.0f && (value < 1.0f || value > static_cast<float>(s.patterns.size()))) return kBadPattern;
        s.sourcePattern[i] = value;
        return 0;
      // Kept to be read back; solveQuality treats all source types alike.
      case 7: s.sourceType[i] = value; return 0;
      default: return kBadParameter;
    }
  });
}

int impl_ENaddpattern(const char* id) {
  return run(enter("ENaddpattern", {quoted(id)}), [&] {
    State& s = state();
    if (!s.open) return kNoNetwork;
    // An ID has 1 to 31 characters.
    if (!id || !*id || std::strlen(id) > 31) return 252;  // invalid ID name
    for (const Pattern& p : s.patterns)
      if (p.id == id) return 215;  // duplicate ID
    // Appended at the end, so the index of the new pattern is the new pattern count and existing
    // indices stay valid.
    s.patterns.push_back({id, {1.0f}});
    return 0;
  });
}

// The factors are written into the log text before the call is entered, giving for example
// "ENsetpattern(1,[1.0,0.5],2)". A null pointer is logged as "[]" and refused later with 202.
int impl_ENsetpattern(int index, float* factors, int count) {
  std::string list = "[";
  for (int i = 0; factors && i < count; ++i) list += (i ? "," : "") + real(factors[i]);
  list += "]";
  return run(enter("ENsetpattern", {integer(index), list, integer(count)}), [&] {
    State& s = state();
    if (!s.open) return kNoNetwork;
    if (index < 1 || index > static_cast<int>(s.patterns.size())) return kBadPattern;
    if (count <= 0 || !factors) return 202;
    // Replaces all factors, so the pattern takes on the new length.
    s.patterns[index - 1].factors.assign(factors, factors + count);
    return 0;
  });
}

// The output is set to 0 before the search, so an ID that is not found gives 0 along with the
// error.
int impl_ENgetpatternindex(const char* id, int* index) {
  return run(enter("ENgetpatternindex", {quoted(id)}), [&] {
    const State& s = state();
    if (!s.open) return kNoNetwork;
    *index = 0;
    for (std::size_t i = 0; i < s.patterns.size(); ++i) {
      if (id && s.patterns[i].id == id) {
        *index = static_cast<int>(i) + 1;
        return 0;
      }
    }
    return kBadPattern;
  });
}

int impl_ENsetqualtype(int type, const char* chemName, const char* chemUnits, const char* traceNode) {
  return run(enter("ENsetqualtype", {integer(type), quoted(chemName), quoted(chemUnits), quoted(traceNode)}), [&] {
    State& s = state();
    if (!s.open) return kNoNetwork;
    if (type < 0 || type > 3) return kBadParameter;
    s.qualityType = type;
    return 0;
  });
}

}  // namespace

// ---- Legacy functions: the one network of the toolkit ----------------------

#ifndef FAKE_TOOLKIT_OMIT_ENopen
FAKE_ENTRY(ENopen)(const char* inpFile, const char* reportFile, const char* outFile) { return impl_ENopen(inpFile, reportFile, outFile); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENclose
// The wrappers here only forward. The omit switch removes the exported name and not the
// implementation, which the project API still uses.
FAKE_ENTRY(ENclose)() { return impl_ENclose(); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENgetcount
FAKE_ENTRY(ENgetcount)(int code, int* count) { return impl_ENgetcount(code, count); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENgetlinkid
FAKE_ENTRY(ENgetlinkid)(int index, char* id) { return impl_ENgetlinkid(index, id); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENgetlinktype
FAKE_ENTRY(ENgetlinktype)(int index, int* type) { return impl_ENgetlinktype(index, type); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENgetnodeid
FAKE_ENTRY(ENgetnodeid)(int index, char* id) { return impl_ENgetnodeid(index, id); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENsettimeparam
FAKE_ENTRY(ENsettimeparam)(int code, long value) { return impl_ENsettimeparam(code, value); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENgetflowunits
FAKE_ENTRY(ENgetflowunits)(int* code) { return impl_ENgetflowunits(code); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENgetcontrol
FAKE_ENTRY(ENgetcontrol)(int index, int* type, int* link, float* setting, int* node, float* level) { return impl_ENgetcontrol(index, type, link, setting, node, level); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENgettimeparam
FAKE_ENTRY(ENgettimeparam)(int code, long* value) { return impl_ENgettimeparam(code, value); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENgetnodevalue
FAKE_ENTRY(ENgetnodevalue)(int index, int code, float* value) { return impl_ENgetnodevalue(index, code, value); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENopenH
FAKE_ENTRY(ENopenH)() { return impl_ENopenH(); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENinitH
FAKE_ENTRY(ENinitH)(int flag) { return impl_ENinitH(flag); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENrunH
FAKE_ENTRY(ENrunH)(long* time) { return impl_ENrunH(time); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENnextH
FAKE_ENTRY(ENnextH)(long* step) { return impl_ENnextH(step); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENcloseH
FAKE_ENTRY(ENcloseH)() { return impl_ENcloseH(); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENopenQ
FAKE_ENTRY(ENopenQ)() { return impl_ENopenQ(); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENinitQ
FAKE_ENTRY(ENinitQ)(int flag) { return impl_ENinitQ(flag); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENrunQ
FAKE_ENTRY(ENrunQ)(long* time) { return impl_ENrunQ(time); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENnextQ
FAKE_ENTRY(ENnextQ)(long* step) { return impl_ENnextQ(step); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENcloseQ
FAKE_ENTRY(ENcloseQ)() { return impl_ENcloseQ(); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENsetlinkvalue
FAKE_ENTRY(ENsetlinkvalue)(int index, int code, float value) { return impl_ENsetlinkvalue(index, code, value); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENsetcontrol
FAKE_ENTRY(ENsetcontrol)(int index, int type, int link, float setting, int node, float level) { return impl_ENsetcontrol(index, type, link, setting, node, level); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENsetnodevalue
FAKE_ENTRY(ENsetnodevalue)(int index, int code, float value) { return impl_ENsetnodevalue(index, code, value); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENaddpattern
FAKE_ENTRY(ENaddpattern)(const char* id) { return impl_ENaddpattern(id); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENsetpattern
FAKE_ENTRY(ENsetpattern)(int index, float* factors, int count) { return impl_ENsetpattern(index, factors, count); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENgetpatternindex
FAKE_ENTRY(ENgetpatternindex)(const char* id, int* index) { return impl_ENgetpatternindex(id, index); }
#endif
#ifndef FAKE_TOOLKIT_OMIT_ENsetqualtype
FAKE_ENTRY(ENsetqualtype)(int type, const char* chemName, const char* chemUnits, const char* traceNode) { return impl_ENsetqualtype(type, chemName, chemUnits, traceNode); }
#endif

// ---- Functions of later toolkits, legacy form only -------------------------

#ifndef FAKE_TOOLKIT_OMIT_ENgetlinkvalue
FAKE_ENTRY(ENgetlinkvalue)(int index, int code, float* value) {
  return run(enter("ENgetlinkvalue", {integer(index), integer(code)}), [&] {
    const State& s = state();
    if (!s.open) return kNoNetwork;
    if (!validLink(index)) return kBadLink;
    switch (code) {
      case 11: *value = s.linkStatus[index - 1]; return 0;
      case 15: *value = static_cast<float>(s.linkPattern[index - 1]); return 0;
      default: return kBadParameter;
    }
  });
}
#endif

#ifndef FAKE_TOOLKIT_OMIT_ENgetoption
// Stands for a toolkit without pressure unit support until a test sets a unit: code 25 is then
// refused like an unknown code.
FAKE_ENTRY(ENgetoption)(int code, float* value) {
  return run(enter("ENgetoption", {integer(code)}), [&] {
    const State& s = state();
    if (!s.open) return kNoNetwork;
    if (code == 12) { *value = 1.0f; return 0; }  // specific gravity
    if (code == 25 && switches().pressureUnits >= 0) {
      *value = static_cast<float>(switches().pressureUnits);
      return 0;
    }
    return kBadParameter;
  });
}
#endif

#ifndef FAKE_TOOLKIT_OMIT_ENgetrule
// Reports one premise and priority 0 for any rule; the action counts follow from whether the rule
// names a link.
FAKE_ENTRY(ENgetrule)(int index, int* premises, int* thenCount, int* elseCount, float* priority) {
  return run(enter("ENgetrule", {integer(index)}), [&] {
    const State& s = state();
    if (!s.open) return kNoNetwork;
    if (index < 1 || index > static_cast<int>(s.networkRules.size())) return 257;  // undefined rule
    const RuleDef& r = s.networkRules[index - 1];
    *premises = 1;
    *thenCount = r.thenLink > 0 ? 1 : 0;
    *elseCount = r.elseLink > 0 ? 1 : 0;
    *priority = 0.0f;
    return 0;
  });
}
#endif

namespace {
// Shared by the THEN and ELSE functions, which log under their own names. A rule has at most one
// action of each kind, so any action number but 1 is undefined. The setting is always -1, as
// RuleDef holds a status only.
[[maybe_unused]] int ruleAction(int rule, int action, bool thenPart, int* link, int* status, float* setting) {
  const State& s = state();
  if (!s.open) return kNoNetwork;
  if (rule < 1 || rule > static_cast<int>(s.networkRules.size())) return 257;
  const RuleDef& r = s.networkRules[rule - 1];
  const int l = thenPart ? r.thenLink : r.elseLink;
  if (action != 1 || l <= 0) return 258;  // undefined action
  *link = l;
  *status = thenPart ? r.thenStatus : r.elseStatus;
  *setting = -1.0f;
  return 0;
}
}  // namespace

#ifndef FAKE_TOOLKIT_OMIT_ENgetthenaction
FAKE_ENTRY(ENgetthenaction)(int rule, int action, int* link, int* status, float* setting) {
  return run(enter("ENgetthenaction", {integer(rule), integer(action)}),
             [&] { return ruleAction(rule, action, true, link, status, setting); });
}
#endif

#ifndef FAKE_TOOLKIT_OMIT_ENgetelseaction
FAKE_ENTRY(ENgetelseaction)(int rule, int action, int* link, int* status, float* setting) {
  return run(enter("ENgetelseaction", {integer(rule), integer(action)}),
             [&] { return ruleAction(rule, action, false, link, status, setting); });
}
#endif

#ifndef FAKE_TOOLKIT_OMIT_ENgetruleenabled
FAKE_ENTRY(ENgetruleenabled)(int rule, int* enabled) {
  return run(enter("ENgetruleenabled", {integer(rule)}), [&] {
    const State& s = state();
    if (!s.open) return kNoNetwork;
    if (rule < 1 || rule > static_cast<int>(s.networkRules.size())) return 257;
    *enabled = s.networkRules[rule - 1].enabled;
    return 0;
  });
}
#endif

#ifndef FAKE_TOOLKIT_OMIT_ENsetruleenabled
// Changes the current project's copy; ENopen brings back the value given to FakeToolkit_addRule.
FAKE_ENTRY(ENsetruleenabled)(int rule, int enabled) {
  return run(enter("ENsetruleenabled", {integer(rule), integer(enabled)}), [&] {
    State& s = state();
    if (!s.open) return kNoNetwork;
    if (rule < 1 || rule > static_cast<int>(s.networkRules.size())) return 257;
    s.networkRules[rule - 1].enabled = enabled ? 1 : 0;
    return 0;
  });
}
#endif


// ---- Project API (EPANET 2.2): the same work on the named project ----------

#ifndef FAKE_TOOLKIT_OMIT_EN_open
FAKE_ENTRY(EN_open)(EN_Project ph, const char* inpFile, const char* reportFile, const char* outFile) {
  // The scope has to be a named object that lives until the return. The call is then logged and
  // counted in the project under the legacy name, "ENopen", and failure rules must use that name
  // too.
  ProjectScope scope(ph);
  return impl_ENopen(inpFile, reportFile, outFile);
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_close
FAKE_ENTRY(EN_close)(EN_Project ph) {
  ProjectScope scope(ph);
  return impl_ENclose();
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_getcount
FAKE_ENTRY(EN_getcount)(EN_Project ph, int code, int* count) {
  ProjectScope scope(ph);
  return impl_ENgetcount(code, count);
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_getlinkid
FAKE_ENTRY(EN_getlinkid)(EN_Project ph, int index, char* id) {
  ProjectScope scope(ph);
  return impl_ENgetlinkid(index, id);
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_getlinktype
FAKE_ENTRY(EN_getlinktype)(EN_Project ph, int index, int* type) {
  ProjectScope scope(ph);
  return impl_ENgetlinktype(index, type);
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_getnodeid
FAKE_ENTRY(EN_getnodeid)(EN_Project ph, int index, char* id) {
  ProjectScope scope(ph);
  return impl_ENgetnodeid(index, id);
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_settimeparam
FAKE_ENTRY(EN_settimeparam)(EN_Project ph, int code, long value) {
  ProjectScope scope(ph);
  return impl_ENsettimeparam(code, value);
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_getflowunits
FAKE_ENTRY(EN_getflowunits)(EN_Project ph, int* code) {
  ProjectScope scope(ph);
  return impl_ENgetflowunits(code);
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_getcontrol
FAKE_ENTRY(EN_getcontrol)(EN_Project ph, int index, int* type, int* link, double* setting, int* node, double* level) {
  ProjectScope scope(ph);
  // The implementation fills floats, which are widened to the double outputs here. After an error
  // both outputs are 0.
  float s = 0.0f, l = 0.0f;
  const int rc = impl_ENgetcontrol(index, type, link, &s, node, &l);
  *setting = s;
  *level = l;
  return rc;
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_gettimeparam
FAKE_ENTRY(EN_gettimeparam)(EN_Project ph, int code, long* value) {
  ProjectScope scope(ph);
  return impl_ENgettimeparam(code, value);
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_getnodevalue
FAKE_ENTRY(EN_getnodevalue)(EN_Project ph, int index, int code, double* value) {
  ProjectScope scope(ph);
  // Widened like the control values; an error leaves 0 in the output.
  float v = 0.0f;
  const int rc = impl_ENgetnodevalue(index, code, &v);
  *value = v;
  return rc;
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_openH
FAKE_ENTRY(EN_openH)(EN_Project ph) {
  ProjectScope scope(ph);
  return impl_ENopenH();
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_initH
FAKE_ENTRY(EN_initH)(EN_Project ph, int flag) {
  ProjectScope scope(ph);
  return impl_ENinitH(flag);
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_runH
FAKE_ENTRY(EN_runH)(EN_Project ph, long* time) {
  ProjectScope scope(ph);
  return impl_ENrunH(time);
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_nextH
FAKE_ENTRY(EN_nextH)(EN_Project ph, long* step) {
  ProjectScope scope(ph);
  return impl_ENnextH(step);
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_closeH
FAKE_ENTRY(EN_closeH)(EN_Project ph) {
  ProjectScope scope(ph);
  return impl_ENcloseH();
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_openQ
FAKE_ENTRY(EN_openQ)(EN_Project ph) {
  ProjectScope scope(ph);
  return impl_ENopenQ();
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_initQ
FAKE_ENTRY(EN_initQ)(EN_Project ph, int flag) {
  ProjectScope scope(ph);
  return impl_ENinitQ(flag);
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_runQ
FAKE_ENTRY(EN_runQ)(EN_Project ph, long* time) {
  ProjectScope scope(ph);
  return impl_ENrunQ(time);
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_nextQ
FAKE_ENTRY(EN_nextQ)(EN_Project ph, long* step) {
  ProjectScope scope(ph);
  return impl_ENnextQ(step);
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_closeQ
FAKE_ENTRY(EN_closeQ)(EN_Project ph) {
  ProjectScope scope(ph);
  return impl_ENcloseQ();
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_setlinkvalue
FAKE_ENTRY(EN_setlinkvalue)(EN_Project ph, int index, int code, double value) {
  ProjectScope scope(ph);
  // Narrowed to float before logging, so both APIs write the same text for the same value.
  return impl_ENsetlinkvalue(index, code, static_cast<float>(value));
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_setcontrol
FAKE_ENTRY(EN_setcontrol)(EN_Project ph, int index, int type, int link, double setting, int node, double level) {
  ProjectScope scope(ph);
  return impl_ENsetcontrol(index, type, link, static_cast<float>(setting), node,
                          static_cast<float>(level));
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_setnodevalue
FAKE_ENTRY(EN_setnodevalue)(EN_Project ph, int index, int code, double value) {
  ProjectScope scope(ph);
  return impl_ENsetnodevalue(index, code, static_cast<float>(value));
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_addpattern
FAKE_ENTRY(EN_addpattern)(EN_Project ph, const char* id) {
  ProjectScope scope(ph);
  return impl_ENaddpattern(id);
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_setpattern
FAKE_ENTRY(EN_setpattern)(EN_Project ph, int index, double* factors, int count) {
  ProjectScope scope(ph);
  // The implementation takes floats, so the factors are copied. A null pointer is passed on as
  // null to get the same refusal as in the legacy call.
  std::vector<float> narrowed;
  for (int i = 0; factors && i < count; ++i) narrowed.push_back(static_cast<float>(factors[i]));
  return impl_ENsetpattern(index, factors ? narrowed.data() : nullptr, count);
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_getpatternindex
FAKE_ENTRY(EN_getpatternindex)(EN_Project ph, const char* id, int* index) {
  ProjectScope scope(ph);
  return impl_ENgetpatternindex(id, index);
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_setqualtype
FAKE_ENTRY(EN_setqualtype)(EN_Project ph, int type, const char* chemName, const char* chemUnits, const char* traceNode) {
  ProjectScope scope(ph);
  return impl_ENsetqualtype(type, chemName, chemUnits, traceNode);
}
#endif
#if !defined(FAKE_TOOLKIT_OMIT_ENsetruleenabled) && !defined(FAKE_TOOLKIT_OMIT_EN_setruleenabled)
// Calls the exported legacy function, as there is no separate implementation; it therefore needs
// that function in the build, hence the double condition.
FAKE_ENTRY(EN_setruleenabled)(EN_Project ph, int rule, int enabled) {
  ProjectScope scope(ph);
  return ENsetruleenabled(rule, enabled);
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_createproject
// Gives out an empty project, in which ENopen must succeed before most other functions work.
FAKE_ENTRY(EN_createproject)(EN_Project* ph) {
  if (!ph) return 102;
  *ph = createProject();
  return 0;
}
#endif
#ifndef FAKE_TOOLKIT_OMIT_EN_deleteproject
FAKE_ENTRY(EN_deleteproject)(EN_Project ph) {
  deleteProject(ph);
  return 0;
}
#endif

// ---- Control interface ---------------------------------------------------

extern "C" {

// Clears the legacy network and all switches, the closing rule from the environment included, as
// that is not read again. Projects still alive keep their own data and remain counted as live.
void FakeToolkit_reset(void) {
  legacyState() = State();
  switches() = Switches();
  std::lock_guard<std::mutex> lock(projectsMutex);
  projectsCreated = 0;
}

// Takes effect at the next ENopen; a network already open keeps its links.
void FakeToolkit_setVariant(int variant) { switches().variant = variant; }

void FakeToolkit_setFlowUnits(int flowUnitsCode) { switches().flowUnits = flowUnitsCode; }

// Read at each ENgetoption call, so it also applies to open networks. A negative code brings the
// refusal back.
void FakeToolkit_setPressureUnits(int pressureUnitsCode) { switches().pressureUnits = pressureUnitsCode; }

void FakeToolkit_setSpeedPattern(int link, int pattern) { switches().speedPatterns[link] = pattern; }

// Rules get their 1-based index in the order added, in networks opened afterwards.
void FakeToolkit_addRule(int thenLink, int thenStatus, int elseLink, int elseStatus, int enabled) {
  switches().ruleDefs.push_back({thenLink, thenStatus, elseLink, elseStatus, enabled});
}

// Looks at the calling thread's current project; outside an EN_ call that is the legacy network,
// which holds for the other queries below as well. -1 means no such link, 0 no pattern.
int FakeToolkit_speedPattern(int link) {
  const State& s = state();
  return link >= 1 && link <= static_cast<int>(s.linkPattern.size()) ? s.linkPattern[link - 1] : -1;
}

int FakeToolkit_ruleEnabled(int rule) {
  const State& s = state();
  return rule >= 1 && rule <= static_cast<int>(s.networkRules.size()) ? s.networkRules[rule - 1].enabled : -1;
}

// Rules add up until the next reset. nth is compared with the project's total count, so calls made
// before the rule was added count too.
void FakeToolkit_failCall(const char* name, int nth, int code, int andAfter) {
  switches().rules.push_back({name ? name : "", nth, code, andAfter != 0});
}

void FakeToolkit_failAfterClosing(const char* name, int link, int closedAtLeast, int code) {
  switches().closingRules.push_back({name ? name : "", link, closedAtLeast, code});
}

// Projects created since the last reset, deleted ones included.
int FakeToolkit_projectsCreated(void) {
  std::lock_guard<std::mutex> lock(projectsMutex);
  return projectsCreated;
}

// Back at its earlier value once every project created in between has been deleted, which lets a
// test check for projects left behind.
int FakeToolkit_projectsLive(void) {
  std::lock_guard<std::mutex> lock(projectsMutex);
  return projectsLive;
}

// A second text for the same number replaces the first; number 0 is written at every opening.
void FakeToolkit_setReportText(int openNumber, const char* text) {
  switches().reportTexts[openNumber] = text ? text : "";
}

// Counts calls by legacy name, refused ones included. A function that was not called gives 0.
int FakeToolkit_callCount(const char* name) {
  const State& s = state();
  auto it = s.counts.find(name ? name : "");
  return it == s.counts.end() ? 0 : it->second;
}

int FakeToolkit_logSize(void) { return static_cast<int>(state().log.size()); }

// The text belongs to the log: copy it before the next toolkit call, clear or reset. An index out
// of range gives an empty string.
const char* FakeToolkit_logEntry(int i) {
  const State& s = state();
  if (i < 0 || i >= static_cast<int>(s.log.size())) return "";
  return s.log[i].text.c_str();
}

// -1 is returned for a bad index and also for entries logged before the first solved period.
int FakeToolkit_logPeriod(int i) {
  const State& s = state();
  if (i < 0 || i >= static_cast<int>(s.log.size())) return -1;
  return s.log[i].period;
}

// The hydraulic clock in seconds when the call came in; for ENnextH that is the time before its
// step.
long FakeToolkit_logTime(int i) {
  const State& s = state();
  if (i < 0 || i >= static_cast<int>(s.log.size())) return -1;
  return s.log[i].time;
}

// Finds the first entry at or after start whose whole text matches. Passing the last result plus 1
// goes on to the next match; -1 means there is none.
int FakeToolkit_findLog(const char* entry, int start) {
  const State& s = state();
  for (int i = start < 0 ? 0 : start; i < static_cast<int>(s.log.size()); ++i) {
    if (entry && s.log[i].text == entry) return i;
  }
  return -1;
}

// Empties the entries but not the call counts, so failure rules keep counting as before.
void FakeToolkit_clearLog(void) { state().log.clear(); }

int FakeToolkit_isOpen(void) { return state().open ? 1 : 0; }

}  // extern "C"
