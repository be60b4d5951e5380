// The installation test: bind, open, count, one hydraulic and one quality
// run over the duration in the file, close.
#include "preparation/installation_test.h"

#include "interface/platform/messages.h"
#include "interface/platform/solver_steps.h"
#include "interface/platform/toolkit_binding.h"

namespace velmo {
namespace {

constexpr std::size_t kMessageSize = 100;

int failCall(const char* format, int code) {
  showFormatted(kMessageSize, kCaptionError, format, code);
  return kTestRunToolkitFailed;
}

int simulate(const ToolkitBinding& tk, const char* networkFile, const char* reportFile) {
  int code = tk.ENopen(networkFile, reportFile, "");
  if (code > 0) return failCall("Error %d in ENopen.", code);

  // Every failure after the open closes the network again, ENopenQ and
  // ENinitQ included, so that no network is left open in the toolkit.
  auto closeAfter = [&](const char* format, int failed) {
    const int result = failCall(format, failed);  // the message first, then the close
    tk.ENclose();
    return result;
  };
  int count = 0;
  if ((code = tk.ENgetcount(kNodeCount, &count)) > 0) return closeAfter("Error %d in ENgetcount.", code);
  if ((code = tk.ENgetcount(kLinkCount, &count)) > 0) return closeAfter("Error %d in ENgetcount.", code);
  if ((code = tk.ENgetcount(kControlCount, &count)) > 0) return closeAfter("Error %d in ENgetcount.", code);

  if ((code = tk.ENopenH()) > 0) return closeAfter("Error %d in ENopenH.", code);
  if ((code = tk.ENinitH(1)) > 0) return closeAfter("Error %d in ENinitH.", code);
  runSolverThrough(tk, Solver::Hydraulic);
  tk.ENcloseH();

  if ((code = tk.ENopenQ()) > 0) return closeAfter("Error %d in ENopenQ.", code);
  if ((code = tk.ENinitQ(0)) > 0) return closeAfter("Error %d in ENinitQ.", code);
  runSolverThrough(tk, Solver::Quality);
  tk.ENcloseQ();

  if ((code = tk.ENclose()) > 0) return failCall("Error %d in ENclose", code);
  return kTestRunPassed;
}

}  // namespace

int runInstallationTest(const char* networkFile, const char* reportFile) {
  // A missing text reaches the toolkit as an empty name (which it cannot
  // open), never as a null pointer.
  if (!networkFile) networkFile = "";
  if (!reportFile) reportFile = "";
  ToolkitBinding toolkit;
  if (bindToolkit(toolkit, ToolkitSet::Analysis, false) != BindResult::Bound) return kTestRunLoadFailed;
  const int result = simulate(toolkit, networkFile, reportFile);
  // Nothing else uses this binding, and the network is closed on every path.
  releaseToolkit(toolkit);
  return result;
}

}  // namespace velmo
