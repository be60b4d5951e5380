// Prefix reuse of hydraulic runs (see prefix_reuse.h).
#include "toolkit/hydraulics/prefix_reuse.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "toolkit/hydraulics/hydraulics.h"
#include "toolkit/hydraulics/solver_workspace.h"

namespace engine {

namespace {

// Records kept per project: a few runs' histories (an analysis has one or
// two), and no more bytes of states than this; a run beyond it is solved.
constexpr size_t kMaxRecords = 4;
constexpr size_t kMaxRecordBytes = 64u * 1024u * 1024u;

using Workspace = HydraulicState::Workspace;

// The workspace arrays that a run mostly leaves as they are (adjacency,
// ordering, link constants, powers, matrix structure) or that are large: a
// step whose array has the bits of the step before keeps none of its own
// and takes it from the step that holds it. Every other part of the
// workspace is copied whole with it, so a part added to the workspace is
// kept too.
template <class Visit>
void visitSharedArrays(Visit&& visit) {
  visit([](auto& w) -> auto& { return w.unknown; });
  visit([](auto& w) -> auto& { return w.resistance; });
  visit([](auto& w) -> auto& { return w.minorLoss; });
  visit([](auto& w) -> auto& { return w.pumps; });
  visit([](auto& w) -> auto& { return w.p; });
  visit([](auto& w) -> auto& { return w.y; });
  visit([](auto& w) -> auto& { return w.excessFlow; });
  visit([](auto& w) -> auto& { return w.consumerFlow; });
  visit([](auto& w) -> auto& { return w.links; });
  visit([](auto& w) -> auto& { return w.nodeColumn; });
  visit([](auto& w) -> auto& { return w.checkedLinks; });
  visit([](auto& w) -> auto& { return w.pipeMask; });
  visit([](auto& w) -> auto& { return w.otherLinks; });
  visit([](auto& w) -> auto& { return w.adjStart; });
  visit([](auto& w) -> auto& { return w.adjLink; });
  visit([](auto& w) -> auto& { return w.loggedLinkStatus; });
  visit([](auto& w) -> auto& { return w.system.position; });
  visit([](auto& w) -> auto& { return w.system.unknownAt; });
  visit([](auto& w) -> auto& { return w.system.diagonalSlot; });
  visit([](auto& w) -> auto& { return w.system.values; });
  visit([](auto& w) -> auto& { return w.system.columnStart; });
  visit([](auto& w) -> auto& { return w.system.rowOf; });
  visit([](auto& w) -> auto& { return w.system.rhs; });
  visit([](auto& w) -> auto& { return w.system.updateStart; });
  visit([](auto& w) -> auto& { return w.system.updates; });
  visit([](auto& w) -> auto& { return w.system.update; });
  visit([](auto& w) -> auto& { return w.system.rowStart; });
  visit([](auto& w) -> auto& { return w.system.rowEntries; });
  visit([](auto& w) -> auto& { return w.system.columnOrder; });
}

// The workspace's memos of powers and friction factors: each result is kept
// with the bits of its arguments and taken only for the same bits, so it is
// right whatever run left it. A checkpoint holds none of them; a restored
// workspace keeps its own. So too the batch scratch, which no call reads
// before writing.
template <class Visit>
void visitMemos(Visit&& visit) {
  visit([](auto& w) -> auto& { return w.roughnessPow; });
  visit([](auto& w) -> auto& { return w.diameterPow; });
  visit([](auto& w) -> auto& { return w.flowPow; });
  visit([](auto& w) -> auto& { return w.friction; });
  visit([](auto& w) -> auto& { return w.emitterPow; });
  visit([](auto& w) -> auto& { return w.demandPow; });
  visit([](auto& w) -> auto& { return w.powBatch; });
}

// Moves the memos of `from` into `to` (which gives up its own).
void moveMemos(Workspace& from, Workspace& to) {
  visitMemos([&](auto array) { array(to) = std::move(array(from)); });
}

template <typename T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

template <typename T>
size_t bytesOf(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

// The project's state after a call: the whole hydraulic state but its saved
// periods (kept anew from it) and its workspace (held by value here, less
// the arrays taken from an earlier step).
struct Checkpoint {
  HydraulicState state;
  Workspace workspace;
  bool reportLineOpen = false;
  // Per shared array: the step whose checkpoint holds it, -1 for this one.
  std::vector<long> arrayHeldBy;
};

// An ENrunH keeps the state it left; an ENnextH only its output and code:
// a following run moves on from a restored period by calling ENnextH's own
// code, which solves nothing, and checks that it gives the same. A setter
// keeps its logged bytes: a following run makes the same call itself.
struct RecordedStep {
  LoggedCall call = LoggedCall::RunH;
  long output = 0;  // ENrunH's time, ENnextH's step
  int code = 0;
  std::string reportBytes;  // written by an ENrunH
  long reportErrors = 0;    // errors it counted
  Checkpoint after;         // an ENrunH's only
  std::string callBytes;    // a setter's log entry
  size_t bytes = 0;         // held by this step
};

struct RunRecord {
  std::string key;  // the log up to the run's ENinitH
  std::vector<RecordedStep> steps;
  long lastStateStep = -1;  // the last step with a state kept
  size_t bytes = 0;
};

// Near enough for the bound on kept bytes.
size_t bytesOf(const Checkpoint& c) {
  const HydraulicState& s = c.state;
  size_t n = sizeof c + bytesOf(s.head) + bytesOf(s.demand) + bytesOf(s.fullDemand) + bytesOf(s.emitterFlow) +
             bytesOf(s.flow) + bytesOf(s.setting) + bytesOf(s.status) + bytesOf(s.tankVolume) + bytesOf(s.energy) +
             bytesOf(c.workspace.loggedTankStatus);
  visitSharedArrays([&](auto array) { n += bytesOf(array(c.workspace)); });
  n += bytesOf(c.arrayHeldBy);
  return n;
}

void takeCheckpoint(Project& p, const RunRecord& record, Checkpoint& c) {
  HydraulicState& st = p.hydraulics;
  auto periods = std::move(st.periods);
  std::shared_ptr<Workspace> workspace = std::move(st.workspace);
  c.state = st;
  st.periods = std::move(periods);
  st.workspace = std::move(workspace);
  Workspace memos;
  moveMemos(*st.workspace, memos);
  c.workspace = *st.workspace;
  moveMemos(memos, *st.workspace);
  c.reportLineOpen = p.reportLineOpen;
  const long beforeIndex = record.lastStateStep;
  const Checkpoint* before = beforeIndex < 0 ? nullptr : &record.steps[static_cast<size_t>(beforeIndex)].after;
  c.arrayHeldBy.clear();
  visitSharedArrays([&](auto array) {
    const size_t i = c.arrayHeldBy.size();
    c.arrayHeldBy.push_back(-1);
    if (!before) return;
    const long holder = before->arrayHeldBy[i] < 0 ? beforeIndex : before->arrayHeldBy[i];
    const Workspace& held = record.steps[static_cast<size_t>(holder)].after.workspace;
    auto& mine = array(c.workspace);
    if (sameBits(mine, array(held))) {
      std::remove_reference_t<decltype(mine)>().swap(mine);
      c.arrayHeldBy[i] = holder;
    }
  });
}

void restoreCheckpoint(Project& p, const RunRecord& record, const Checkpoint& c) {
  HydraulicState& st = p.hydraulics;
  auto periods = std::move(st.periods);
  std::shared_ptr<Workspace> workspace = std::move(st.workspace);
  st = c.state;
  st.periods = std::move(periods);
  st.workspace = std::move(workspace);
  Workspace& w = *st.workspace;
  Workspace memos;
  moveMemos(w, memos);
  w = c.workspace;
  moveMemos(memos, w);
  size_t i = 0;
  visitSharedArrays([&](auto array) {
    const long holder = c.arrayHeldBy[i++];
    if (holder >= 0) array(w) = array(record.steps[static_cast<size_t>(holder)].after.workspace);
  });
  p.reportLineOpen = c.reportLineOpen;
}

}  // namespace

struct PrefixReuse {
  std::string log;
  std::vector<std::size_t> seen;  // hashes of the histories of runs started, most recent last
  bool known = false;  // the log starts from a kept parse: the history is known
  std::vector<std::unique_ptr<RunRecord>> records;  // most recently used last
  RunRecord* followed = nullptr;  // the run in progress follows (or extends) this record
  size_t position = 0;            // its next step
  // Of the step being solved and recorded.
  std::string capture;
  long reportErrorsBefore = 0;
  long stepsFollowed = 0;  // steps taken from records
};

namespace {

size_t keptBytes(const PrefixReuse& r) {
  size_t n = 0;
  for (const auto& record : r.records) n += record->bytes + record->key.size();
  return n;
}

}  // namespace

namespace {
std::atomic<int> reuseOverride{-1};
}  // namespace

bool prefixReuseEnabled() {
  const int forced = reuseOverride.load(std::memory_order_relaxed);
  if (forced >= 0) return forced == 1;
  static const bool enabled = [] {
    const char* v = std::getenv("VELMO_ENGINE_PREFIX_REUSE");
    return !(v && (std::strcmp(v, "0") == 0 || std::strcmp(v, "off") == 0));
  }();
  return enabled;
}

void overridePrefixReuse(int state) { reuseOverride.store(state, std::memory_order_relaxed); }

long followedSteps(const Project& project) { return project.prefixReuse ? project.prefixReuse->stepsFollowed : 0; }

std::string* prefixLogOf(Project& project) {
  if (!project.prefixReuse) {
    if (!prefixReuseEnabled()) return nullptr;
    project.prefixReuse = std::make_shared<PrefixReuse>();
  }
  return &project.prefixReuse->log;
}

namespace {

// Calls a recorded run may make between its steps: they change the network
// or the solver's inputs, and a following run makes them itself.
bool isSetter(LoggedCall call) {
  switch (call) {
    case LoggedCall::SetQualType:
    case LoggedCall::SetNodeValue:
    case LoggedCall::SetBaseDemand:
    case LoggedCall::SetLinkValue:
    case LoggedCall::SetTimeParam:
    case LoggedCall::SetOption:
    case LoggedCall::AddPattern:
    case LoggedCall::SetPatternValue:
    case LoggedCall::SetPattern:
    case LoggedCall::AddCurve:
    case LoggedCall::SetCurveValue:
    case LoggedCall::SetCurve:
    case LoggedCall::SetControl:
    case LoggedCall::SetControlEnabled:
    case LoggedCall::SetRuleEnabled:
      return true;
    default:
      return false;
  }
}

// Drops the steps from `position` on: the record takes another path from
// there. Earlier steps never take arrays from later ones.
void cutRecord(RunRecord& record, size_t position) {
  while (record.steps.size() > position) {
    record.bytes -= record.steps.back().bytes;
    record.steps.pop_back();
  }
  record.lastStateStep = -1;
  for (size_t i = record.steps.size(); i-- > 0;)
    if (record.steps[i].call == LoggedCall::RunH) {
      record.lastStateStep = static_cast<long>(i);
      break;
    }
}

}  // namespace

void callLogged(Project& project, LoggedCall call, size_t start) {
  if (!project.prefixReuse || !project.prefixReuse->followed) return;
  PrefixReuse& r = *project.prefixReuse;
  RunRecord& record = *r.followed;
  if (!isSetter(call)) {
    r.followed = nullptr;
    return;
  }
  if (r.position < record.steps.size()) {
    const RecordedStep& step = record.steps[r.position];
    if (step.call == call && step.callBytes.compare(0, std::string::npos, r.log, start, std::string::npos) == 0) {
      ++r.position;
      return;
    }
    cutRecord(record, r.position);
  }
  RecordedStep step;
  step.call = call;
  step.callBytes.assign(r.log, start, std::string::npos);
  step.bytes = sizeof step + step.callBytes.size();
  if (keptBytes(r) + step.bytes > kMaxRecordBytes) {
    r.followed = nullptr;
    return;
  }
  record.bytes += step.bytes;
  record.steps.push_back(std::move(step));
  ++r.position;
}

void startHistory(Project& project) {
  if (!prefixLogOf(project)) return;
  PrefixReuse& r = *project.prefixReuse;
  r.log.clear();
  r.known = false;
  r.followed = nullptr;
}

void historyOpened(Project& project, std::uint64_t source) {
  if (!prefixLogOf(project) || source == 0) return;
  PrefixReuse& r = *project.prefixReuse;
  r.log.clear();
  r.log.push_back(static_cast<char>(LoggedCall::Open));
  // Without a report file nothing is written: a record made so has no bytes.
  r.log.push_back(project.report ? 1 : 0);
  prefix_log::add(r.log, &source, sizeof source);
  r.known = true;
  r.followed = nullptr;
}

void runStarted(Project& project) {
  if (!project.prefixReuse || !project.prefixReuse->known) return;
  PrefixReuse& r = *project.prefixReuse;
  r.followed = nullptr;
  r.position = 0;
  for (size_t i = 0; i < r.records.size(); ++i) {
    if (r.records[i]->key != r.log) continue;
    std::unique_ptr<RunRecord> found = std::move(r.records[i]);
    r.records.erase(r.records.begin() + static_cast<long>(i));
    r.records.push_back(std::move(found));
    r.followed = r.records.back().get();
    return;
  }
  // A history is recorded when it comes round a second time: a run made
  // once (a single saved run, a project used for one simulation) keeps no
  // states and costs no copies.
  const std::size_t hash = std::hash<std::string>{}(r.log);
  const auto seen = std::find(r.seen.begin(), r.seen.end(), hash);
  if (seen == r.seen.end()) {
    if (r.seen.size() >= 2 * kMaxRecords) r.seen.erase(r.seen.begin());
    r.seen.push_back(hash);
    return;
  }
  while (r.records.size() >= kMaxRecords) r.records.erase(r.records.begin());
  auto record = std::make_unique<RunRecord>();
  record->key = r.log;
  while (!r.records.empty() && keptBytes(r) + record->key.size() > kMaxRecordBytes) r.records.erase(r.records.begin());
  r.records.push_back(std::move(record));
  r.followed = r.records.back().get();
}

bool followRun(Project& project, LoggedCall call, long* output, int* code) {
  if (!project.prefixReuse) return false;
  PrefixReuse& r = *project.prefixReuse;
  r.log.push_back(static_cast<char>(call));
  if (!r.followed || r.position >= r.followed->steps.size()) return false;
  const RecordedStep& step = r.followed->steps[r.position];
  if (step.call != call) {
    // The record went on with a setter here: from now on it holds this run.
    cutRecord(*r.followed, r.position);
    return false;
  }
  // ENnextH runs its own code from the restored period (endSolvedStep checks
  // it gives what the record holds).
  if (call == LoggedCall::NextH) return false;
  ++r.position;
  ++r.stepsFollowed;
  restoreCheckpoint(project, *r.followed, step.after);
  if (project.report && !step.reportBytes.empty())
    std::fwrite(step.reportBytes.data(), 1, step.reportBytes.size(), project.report);
  project.reportErrors += step.reportErrors;
  *output = step.output;
  *code = step.code;
  return true;
}

void beginSolvedStep(Project& project, LoggedCall call) {
  if (!project.prefixReuse || !project.prefixReuse->followed) return;
  PrefixReuse& r = *project.prefixReuse;
  if (call != LoggedCall::RunH || r.position != r.followed->steps.size()) return;
  r.capture.clear();
  r.reportErrorsBefore = project.reportErrors;
  project.reportCapture = &r.capture;
}

void endSolvedStep(Project& project, LoggedCall call, long output, int code) {
  project.reportCapture = nullptr;
  if (!project.prefixReuse || !project.prefixReuse->followed) return;
  PrefixReuse& r = *project.prefixReuse;
  RunRecord& record = *r.followed;
  // An error or a workspace gone: the rest of the run is solved.
  if (code > 100 || !project.hydraulics.workspace) {
    r.followed = nullptr;
    return;
  }
  if (r.position < record.steps.size()) {
    // A followed ENnextH: it must give what the recorded one gave.
    const RecordedStep& step = record.steps[r.position];
    if (call != LoggedCall::NextH || step.output != output || step.code != code) {
      r.followed = nullptr;
      return;
    }
    ++r.position;
    ++r.stepsFollowed;
    return;
  }
  RecordedStep step;
  step.call = call;
  step.output = output;
  step.code = code;
  size_t bytes = sizeof step;
  if (call == LoggedCall::RunH) {
    step.reportBytes = r.capture;
    step.reportErrors = project.reportErrors - r.reportErrorsBefore;
    takeCheckpoint(project, record, step.after);
    bytes += bytesOf(step.after) + step.reportBytes.size();
  }
  step.bytes = bytes;
  // A full store: the rest of the run is solved.
  if (keptBytes(r) + bytes > kMaxRecordBytes) {
    r.followed = nullptr;
    return;
  }
  record.steps.push_back(std::move(step));
  if (call == LoggedCall::RunH) record.lastStateStep = static_cast<long>(record.steps.size()) - 1;
  record.bytes += bytes;
  ++r.position;
}

}  // namespace engine
