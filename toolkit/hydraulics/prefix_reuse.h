// Prefix reuse: a hydraulic run whose history so far is that of a run the
// project already solved takes that run's state at each period instead of
// solving again.
//
// The history is a log of every call that can change a project since
// ENopen: which kept parse of the input the network was copied from (the
// parse cache's serial number), then each such call with its arguments'
// bits, ENrunH and ENnextH included. Getters change nothing (they read a
// const project) and are not logged. A run starts at a successful ENinitH:
// its key is the log up to there, and it is recorded the second time that
// key comes round. While it makes no calls but setters, ENrunH and ENnextH,
// the record keeps after each ENrunH the report bytes it wrote and the
// whole hydraulic state after it (solver workspace included; the solver
// writes nothing else of the project: it sees a const network), and the
// logged bytes of each setter. A later run with the same key takes these
// states in turn, runs ENnextH's own code (which solves nothing) and makes
// the same setters itself; at its first call that differs it holds exactly
// the state solving would have left, goes on solving, and becomes the
// record from there. Saved periods are kept by the same routine the solver
// uses. A call ending in an error is not recorded.
//
// VELMO_ENGINE_PREFIX_REUSE=0 (or "off") turns reuse off, read once.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "toolkit/project.h"

namespace engine {

// The calls of the log, one byte each.
enum class LoggedCall : unsigned char {
  Open = 1, Close, WriteLine, Report, SetQualType,
  SetNodeValue, SetBaseDemand, SetLinkValue, SetTimeParam, SetOption,
  AddPattern, SetPatternValue, SetPattern, AddCurve, SetCurveValue, SetCurve,
  SetControl, SetControlEnabled, SetRuleEnabled,
  OpenH, InitH, RunH, NextH, CloseH, SolveH, SaveH,
  OpenQ, InitQ, RunQ, NextQ, StepQ, CloseQ, SolveQ
};

bool prefixReuseEnabled();
// For tests and benches: 1 on, 0 off, -1 as the environment says (the
// default). Projects whose log is made after the call follow it.
void overridePrefixReuse(int state);
// ENrunH and ENnextH calls the project took from records, since it was made.
long followedSteps(const Project& project);

// A call's arguments as the log holds them.
struct LoggedArray {
  const double* values;
  int count;
};

namespace prefix_log {
inline void add(std::string& log, const void* bytes, size_t n) { log.append(static_cast<const char*>(bytes), n); }
inline void put(std::string& log, int v) { add(log, &v, sizeof v); }
inline void put(std::string& log, long v) { add(log, &v, sizeof v); }
inline void put(std::string& log, double v) { add(log, &v, sizeof v); }
inline void put(std::string& log, const char* text) {
  const long n = text ? static_cast<long>(std::strlen(text)) : -1;
  put(log, n);
  if (n > 0) add(log, text, static_cast<size_t>(n));
}
inline void put(std::string& log, LoggedArray a) {
  put(log, a.values ? a.count : -1);
  if (a.values && a.count > 0) add(log, a.values, sizeof(double) * static_cast<size_t>(a.count));
}
}  // namespace prefix_log

// The log of the project, created on first use; null when reuse is off.
std::string* prefixLogOf(Project& project);
// A call other than ENrunH or ENnextH, logged from `start` on: a setter
// keeps the run on the record's path when the record made the same call
// there (else the record takes this run's path from here); any other call
// ends the run being recorded or followed.
void callLogged(Project& project, LoggedCall call, size_t start);

// Logs a call that may change the project; the exports call it first.
template <class... Args>
void logCall(Project& project, LoggedCall call, const Args&... args) {
  std::string* log = prefixLogOf(project);
  if (!log) return;
  const size_t start = log->size();
  log->push_back(static_cast<char>(call));
  (prefix_log::put(*log, args), ...);
  callLogged(project, call, start);
}

// ENopen: a new history. Called first (nothing is known of the project
// then) and after a successful read, with the parse cache's serial number
// of the network read (the same number means the same bytes; 0: not known,
// no reuse until the next open).
void startHistory(Project& project);
void historyOpened(Project& project, std::uint64_t source);

// ENinitH succeeded: follows the record of a run with the same history, or
// starts recording one.
void runStarted(Project& project);

// ENrunH (LoggedCall::RunH) and ENnextH (NextH). followRun gives true when
// the call was served from the record, with *output and *code set; else the
// call is solved between beginSolvedStep and endSolvedStep.
bool followRun(Project& project, LoggedCall call, long* output, int* code);
void beginSolvedStep(Project& project, LoggedCall call);
void endSolvedStep(Project& project, LoggedCall call, long output, int code);

}  // namespace engine
