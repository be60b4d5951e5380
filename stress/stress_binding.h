// What every stress routine does around its toolkit calls. On the serial
// path a routine binds its own set on entry (the driver already holds the
// library, so this only adds a reference and looks the names up) and acts on
// the toolkit's one open network; on the parallel path it is handed the view
// of the worker that runs the scenario and acts on that worker's project. On
// a toolkit error it closes the network, shows its text with the code.
#pragma once

#include "interface/platform/optional_toolkit.h"
#include "interface/platform/toolkit_binding.h"

namespace velmo {

// Size of a stress routine's message buffer.
constexpr int kStressMessageSize = 100;

// A stress routine's toolkit: its own binding, or the worker's view.
class StressCalls {
 public:
  explicit StressCalls(const ToolkitView* worker) : worker_(worker) {}
  StressCalls(const StressCalls&) = delete;
  StressCalls& operator=(const StressCalls&) = delete;

  // Binds `set` unless a worker's view is at hand; false (after the
  // binding's own message) when it fails.
  bool bind(ToolkitSet set);
  // Handles a positive toolkit code: ENclose, the message "text" with the
  // code in place of %d (caption "Error"), and the release of the routine's
  // own reference. Returns true when `code` was such a failure.
  bool failed(int code, const char* format);
  // Releases the routine's own reference at its normal end.
  void end();

  int ENsetlinkvalue(int index, int code, float value) const {
    return view().ENsetlinkvalue(index, code, value);
  }
  int ENsetcontrol(int index, int type, int link, float setting, int node, float level) const {
    return view().ENsetcontrol(index, type, link, setting, node, level);
  }
  int ENsetnodevalue(int index, int code, float value) const {
    return view().ENsetnodevalue(index, code, value);
  }
  int ENaddpattern(const char* id) const { return view().ENaddpattern(id); }
  int ENsetpattern(int index, float* factors, int count) const {
    return view().ENsetpattern(index, factors, count);
  }
  int ENgetpatternindex(const char* id, int* index) const {
    return view().ENgetpatternindex(id, index);
  }
  int ENsetqualtype(int type, const char* chem, const char* units, const char* trace) const {
    return view().ENsetqualtype(type, chem, units, trace);
  }

  // The library the toolkit functions come from (for the optional ones).
  LibraryHandle library() const { return worker_ ? worker_->library() : own_.library; }
  // Optional functions, called where `optional` (looked up in library())
  // has them: on the worker's project through the project API, else
  // through the legacy function found.
  int optionalSetControl(const OptionalToolkit& optional, int index, int type, int link,
                         float setting, int node, float level) const {
    return worker_ ? worker_->ENsetcontrol(index, type, link, setting, node, level)
                   : optional.ENsetcontrol(index, type, link, setting, node, level);
  }
  int optionalSetRuleEnabled(const OptionalToolkit& optional, int rule, int enabled) const {
    return worker_ ? worker_->ENsetruleenabled(rule, enabled)
                   : optional.ENsetruleenabled(rule, enabled);
  }

 private:
  ToolkitView view() const { return worker_ ? *worker_ : ToolkitView(own_); }
  const ToolkitView* worker_;
  ToolkitBinding own_;
};

// The routine forms used in the bodies below: bind, fail, end.
inline bool bindStressSet(StressCalls& calls, ToolkitSet set) { return calls.bind(set); }
inline bool stressCallFailed(StressCalls& calls, int code, const char* format) {
  return calls.failed(code, format);
}
inline void endStressRoutine(StressCalls& calls) { calls.end(); }

}  // namespace velmo
