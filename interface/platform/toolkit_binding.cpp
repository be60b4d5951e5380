// Binds the toolkit's entry points by name, in the order each set lists them.
#include "interface/platform/toolkit_binding.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// The project API, every entry after the two project functions the EN_ form
// of a legacy function of the analysis or a stress set.
int projectEntryPoints(ToolkitBinding& b, EntryPoint* out) {
  int n = 0;
  out[n++] = entry("EN_createproject", b.EN_createproject);
  out[n++] = entry("EN_deleteproject", b.EN_deleteproject);
  out[n++] = entry("EN_open", b.EN_open);
  out[n++] = entry("EN_close", b.EN_close);
  out[n++] = entry("EN_getcount", b.EN_getcount);
  out[n++] = entry("EN_getlinkid", b.EN_getlinkid);
  out[n++] = entry("EN_getlinktype", b.EN_getlinktype);
  out[n++] = entry("EN_getnodeid", b.EN_getnodeid);
  out[n++] = entry("EN_settimeparam", b.EN_settimeparam);
  out[n++] = entry("EN_getflowunits", b.EN_getflowunits);
  out[n++] = entry("EN_getcontrol", b.EN_getcontrol);
  out[n++] = entry("EN_gettimeparam", b.EN_gettimeparam);
  out[n++] = entry("EN_getnodevalue", b.EN_getnodevalue);
  out[n++] = entry("EN_openH", b.EN_openH);
  out[n++] = entry("EN_initH", b.EN_initH);
  out[n++] = entry("EN_runH", b.EN_runH);
  out[n++] = entry("EN_nextH", b.EN_nextH);
  out[n++] = entry("EN_closeH", b.EN_closeH);
  out[n++] = entry("EN_openQ", b.EN_openQ);
  out[n++] = entry("EN_initQ", b.EN_initQ);
  out[n++] = entry("EN_runQ", b.EN_runQ);
  out[n++] = entry("EN_nextQ", b.EN_nextQ);
  out[n++] = entry("EN_closeQ", b.EN_closeQ);
  out[n++] = entry("EN_setlinkvalue", b.EN_setlinkvalue);
  out[n++] = entry("EN_setcontrol", b.EN_setcontrol);
  out[n++] = entry("EN_setnodevalue", b.EN_setnodevalue);
  out[n++] = entry("EN_addpattern", b.EN_addpattern);
  out[n++] = entry("EN_setpattern", b.EN_setpattern);
  out[n++] = entry("EN_getpatternindex", b.EN_getpatternindex);
  out[n++] = entry("EN_setqualtype", b.EN_setqualtype);
  return n;
}
constexpr int kProjectEntryCount = 30;

// Binds the project API when every entry point is there; a 2.0-era
// toolkit leaves it unbound, which is no failure.
void bindProjectApi(ToolkitBinding& binding) {
  EntryPoint points[kProjectEntryCount];
  const int count = projectEntryPoints(binding, points);
  std::vector<void*> found(static_cast<std::size_t>(count), nullptr);
  for (int i = 0; i < count; ++i) {
    found[static_cast<std::size_t>(i)] = findSymbol(binding.library, points[i].name);
    if (!found[static_cast<std::size_t>(i)]) return;
  }
  void* setRuleEnabled = findSymbol(binding.library, "EN_setruleenabled");
  if (findSymbol(binding.library, "ENsetruleenabled") && !setRuleEnabled) return;
  for (int i = 0; i < count; ++i)
    std::memcpy(points[i].slot, &found[static_cast<std::size_t>(i)], sizeof(void*));
  std::memcpy(&binding.EN_setruleenabled, &setRuleEnabled, sizeof(void*));
  binding.projectApi = true;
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

int ToolkitView::ENsetpattern(int index, float* factors, int count) const {
  if (!project_) return note(b_->ENsetpattern(index, factors, count));
  std::vector<double> widened(factors, factors + (count > 0 ? count : 0));
  return note(b_->EN_setpattern(project_, index, widened.data(), count));
}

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
  if (set == ToolkitSet::Analysis) bindProjectApi(binding);
  return BindResult::Bound;
}

void releaseToolkit(ToolkitBinding& binding) {
  if (binding.library) freeLibrary(binding.library);
  binding = ToolkitBinding{};
}

}  // namespace velmo
