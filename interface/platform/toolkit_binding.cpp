// Binds the toolkit's entry points by name, in the order each set lists them.
#include "interface/platform/toolkit_binding.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "interface/platform/messages.h"

namespace velmo {
namespace {

constexpr std::size_t kBindMessageSize = 100;

// One entry point: its published name and the slot in the table it fills.
struct EntryPoint {
  const char* name;
  void* slot;  // address of a function pointer member
};

template <typename Fn>
EntryPoint entry(const char* name, Fn& pointer) {
  static_assert(sizeof(Fn) == sizeof(void*), "function pointers must be pointer-sized");
  return {name, &pointer};
}

// Returns the number of entries written to out (at most 21).
int entryPoints(ToolkitBinding& b, ToolkitSet set, EntryPoint* out) {
  int n = 0;
  switch (set) {
    case ToolkitSet::Analysis:
      out[n++] = entry("ENopen", b.ENopen);
      out[n++] = entry("ENclose", b.ENclose);
      out[n++] = entry("ENgetcount", b.ENgetcount);
      out[n++] = entry("ENgetlinkid", b.ENgetlinkid);
      out[n++] = entry("ENgetlinktype", b.ENgetlinktype);
      out[n++] = entry("ENgetnodeid", b.ENgetnodeid);
      out[n++] = entry("ENsettimeparam", b.ENsettimeparam);
      out[n++] = entry("ENgetflowunits", b.ENgetflowunits);
      out[n++] = entry("ENgetcontrol", b.ENgetcontrol);
      out[n++] = entry("ENgettimeparam", b.ENgettimeparam);
      out[n++] = entry("ENgetnodevalue", b.ENgetnodevalue);
      out[n++] = entry("ENopenH", b.ENopenH);
      out[n++] = entry("ENinitH", b.ENinitH);
      out[n++] = entry("ENrunH", b.ENrunH);
      out[n++] = entry("ENnextH", b.ENnextH);
      out[n++] = entry("ENcloseH", b.ENcloseH);
      out[n++] = entry("ENopenQ", b.ENopenQ);
      out[n++] = entry("ENinitQ", b.ENinitQ);
      out[n++] = entry("ENrunQ", b.ENrunQ);
      out[n++] = entry("ENnextQ", b.ENnextQ);
      out[n++] = entry("ENcloseQ", b.ENcloseQ);
      break;
    case ToolkitSet::PipeFailure:
      out[n++] = entry("ENsetlinkvalue", b.ENsetlinkvalue);
      out[n++] = entry("ENclose", b.ENclose);
      break;
    case ToolkitSet::PumpFailure:
      out[n++] = entry("ENsetlinkvalue", b.ENsetlinkvalue);
      out[n++] = entry("ENclose", b.ENclose);
      out[n++] = entry("ENsetcontrol", b.ENsetcontrol);
      break;
    case ToolkitSet::Demand:
      out[n++] = entry("ENsetnodevalue", b.ENsetnodevalue);
      out[n++] = entry("ENclose", b.ENclose);
      break;
    case ToolkitSet::Contaminant:
      out[n++] = entry("ENsetnodevalue", b.ENsetnodevalue);
      out[n++] = entry("ENclose", b.ENclose);
      out[n++] = entry("ENaddpattern", b.ENaddpattern);
      out[n++] = entry("ENsetpattern", b.ENsetpattern);
      out[n++] = entry("ENgetpatternindex", b.ENgetpatternindex);
      out[n++] = entry("ENsetqualtype", b.ENsetqualtype);
      break;
  }
  return n;
}

// The loader's reason beside the message of a library that did not load:
// one line on standard error and one in the progress text, so that it is
// seen also where the message itself says only that the load failed.
void reportLoadReason() {
  const std::string reason = lastLoadError();
  if (reason.empty()) return;
  std::fprintf(stderr, "epanet2.dll could not be loaded: %s\n", reason.c_str());
  std::fflush(stderr);
  std::FILE* progress = progressStream();
  if (progress != stdout && progress != stderr) {
    std::fprintf(progress, "epanet2.dll could not be loaded: %s\n", reason.c_str());
    std::fflush(progress);
  }
}

}  // namespace

BindResult bindToolkit(ToolkitBinding& binding, ToolkitSet set, bool showMessages) {
  binding = ToolkitBinding{};
  binding.library = loadLibrary("epanet2.dll");
  if (!binding.library) {
    reportLoadReason();
    if (showMessages) showMessage("LoadLibrary failed", kCaptionError);
    return BindResult::LoadFailed;
  }
  EntryPoint points[21];
  const int count = entryPoints(binding, set, points);
  for (int i = 0; i < count; ++i) {
    void* symbol = findSymbol(binding.library, points[i].name);
    if (!symbol) {
      // A partly bound library is not kept: it is released before the
      // message is shown.
      freeLibrary(binding.library);
      binding = ToolkitBinding{};
      if (showMessages) showFormatted(kBindMessageSize, kCaptionError, "GetProcAddress for %s failed", points[i].name);
      return BindResult::SymbolMissing;
    }
    std::memcpy(points[i].slot, &symbol, sizeof symbol);
  }
  return BindResult::Bound;
}

void releaseToolkit(ToolkitBinding& binding) {
  if (binding.library) freeLibrary(binding.library);
  binding = ToolkitBinding{};
}

}  // namespace velmo
