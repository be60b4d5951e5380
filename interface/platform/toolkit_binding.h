// Binding to the EPANET 2 toolkit ("epanet2.dll" / libepanet2.so), loaded by
// file name and bound by function name at run time, so that our engine or a
// real EPANET 2 library can stand behind it unchanged.
//
// The pointer types follow the published single-precision (2.0-style) API:
// every function returns int, reals are float, times are long. On 32-bit
// Windows the published DLL uses __stdcall; a mismatch would corrupt the
// stack silently, so the pointer types carry it there.
#pragma once

#include "interface/platform/platform.h"

#if defined(_WIN32) && !defined(_WIN64)
#define VELMO_TOOLKIT_CALL __stdcall
#else
#define VELMO_TOOLKIT_CALL
#endif

namespace velmo {

// Published toolkit codes used by Velmocode.
enum ToolkitCode {
  kNodeCount = 0, kLinkCount = 2, kControlCount = 5,     // ENgetcount
  kBaseDemand = 1, kSourceQual = 5, kSourcePat = 6,      // node values
  kSourceType = 7, kDemand = 9, kPressure = 11, kQuality = 12,
  kLinkStatus = 11,                                      // link value
  kDuration = 0,                                         // time parameter
  kCvPipe = 0, kPipe = 1, kPump = 2,                     // link types
  kChem = 1,                                             // quality type
  kMassBooster = 1                                       // source type
};

constexpr int kToolkitIdSize = 32;  // IDs are at most 31 characters

// A project of the EPANET 2.2 project API (EN_Project).
using ToolkitProject = void*;

struct ToolkitBinding {
  LibraryHandle library = nullptr;

  // Analysis set, in lookup order.
  int(VELMO_TOOLKIT_CALL* ENopen)(const char*, const char*, const char*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENclose)() = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgetcount)(int, int*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgetlinkid)(int, char*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgetlinktype)(int, int*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgetnodeid)(int, char*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENsettimeparam)(int, long) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgetflowunits)(int*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgetcontrol)(int, int*, int*, float*, int*, float*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgettimeparam)(int, long*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgetnodevalue)(int, int, float*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENopenH)() = nullptr;
  int(VELMO_TOOLKIT_CALL* ENinitH)(int) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENrunH)(long*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENnextH)(long*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENcloseH)() = nullptr;
  int(VELMO_TOOLKIT_CALL* ENopenQ)() = nullptr;
  int(VELMO_TOOLKIT_CALL* ENinitQ)(int) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENrunQ)(long*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENnextQ)(long*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENcloseQ)() = nullptr;

  // Stress sets.
  int(VELMO_TOOLKIT_CALL* ENsetlinkvalue)(int, int, float) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENsetcontrol)(int, int, int, float, int, float) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENsetnodevalue)(int, int, float) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENaddpattern)(const char*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENsetpattern)(int, float*, int) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgetpatternindex)(const char*, int*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENsetqualtype)(int, const char*, const char*, const char*) = nullptr;

  // The project API of EPANET 2.2 (epanet2_2.h): the EN_ form of every
  // function above, each acting on its own project, plus the project's
  // creation and deletion. Looked up quietly beside the analysis set; bound
  // only when every one of them is present (projectApi), so that scenarios
  // can run side by side, one project per worker.
  bool projectApi = false;
  int(VELMO_TOOLKIT_CALL* EN_createproject)(ToolkitProject*) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_deleteproject)(ToolkitProject) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_open)(ToolkitProject, const char*, const char*, const char*) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_close)(ToolkitProject) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_getcount)(ToolkitProject, int, int*) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_getlinkid)(ToolkitProject, int, char*) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_getlinktype)(ToolkitProject, int, int*) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_getnodeid)(ToolkitProject, int, char*) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_settimeparam)(ToolkitProject, int, long) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_getflowunits)(ToolkitProject, int*) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_getcontrol)(ToolkitProject, int, int*, int*, double*, int*, double*) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_gettimeparam)(ToolkitProject, int, long*) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_getnodevalue)(ToolkitProject, int, int, double*) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_openH)(ToolkitProject) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_initH)(ToolkitProject, int) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_runH)(ToolkitProject, long*) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_nextH)(ToolkitProject, long*) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_closeH)(ToolkitProject) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_openQ)(ToolkitProject) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_initQ)(ToolkitProject, int) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_runQ)(ToolkitProject, long*) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_nextQ)(ToolkitProject, long*) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_closeQ)(ToolkitProject) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_setlinkvalue)(ToolkitProject, int, int, double) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_setcontrol)(ToolkitProject, int, int, int, double, int, double) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_setnodevalue)(ToolkitProject, int, int, double) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_addpattern)(ToolkitProject, const char*) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_setpattern)(ToolkitProject, int, double*, int) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_getpatternindex)(ToolkitProject, const char*, int*) = nullptr;
  int(VELMO_TOOLKIT_CALL* EN_setqualtype)(ToolkitProject, int, const char*, const char*, const char*) = nullptr;
  // The project form of an optional function (optional_toolkit.h) that the
  // stress routines call: required for projectApi where the toolkit has
  // the legacy form, so that both paths make the same calls.
  int(VELMO_TOOLKIT_CALL* EN_setruleenabled)(ToolkitProject, int, int) = nullptr;
};

// Which entry points a routine looks up.
enum class ToolkitSet {
  Analysis,      // the 21 functions of the analysis set
  PipeFailure,   // ENsetlinkvalue, ENclose
  PumpFailure,   // ENsetlinkvalue, ENclose, ENsetcontrol
  Demand,        // ENsetnodevalue, ENclose
  Contaminant    // ENsetnodevalue, ENclose, ENaddpattern, ENsetpattern,
                 // ENgetpatternindex, ENsetqualtype
};

enum class BindResult { Bound = 0, LoadFailed = 1, SymbolMissing = 2 };

// Loads "epanet2.dll" and looks up the set's entry points in order. With
// showMessages, a load failure shows "LoadLibrary failed" and a missing
// entry point "GetProcAddress for <name> failed" (caption "Error"). A missing
// entry point releases the library; nothing else does. The analysis set
// also looks up the project API (without messages; see projectApi).
BindResult bindToolkit(ToolkitBinding& binding, ToolkitSet set, bool showMessages);

// Releases a bound library (optional after a successful routine: the
// library stays loaded as long as another binding holds it).
void releaseToolkit(ToolkitBinding& binding);

// Where a view notes the toolkit's file errors (codes 301 to 309): a
// scenario that met one while others ran beside it is run again alone.
struct ToolkitCallNotes {
  int fileError = 0;  // the last such code, 0 for none
};

// The toolkit calls of one simulation, either through the legacy functions
// (the toolkit's single open network) or through the project API on one
// project. The calls take and give what the legacy functions do: a real is
// passed to the project API widened from the float the legacy function
// would receive, and a real read back is rounded to float, so a
// simulation's numbers do not depend on the path taken.
class ToolkitView {
 public:
  // The legacy path (implicit: a binding can stand where a view is asked).
  ToolkitView(const ToolkitBinding& binding) : b_(&binding) {}  // NOLINT
  // One project of the project API; notes may be null.
  ToolkitView(const ToolkitBinding& binding, ToolkitProject project, ToolkitCallNotes* notes)
      : b_(&binding), project_(project), notes_(notes) {}

  ToolkitProject project() const { return project_; }
  LibraryHandle library() const { return b_->library; }

  int ENopen(const char* inp, const char* rpt, const char* out) const {
    return note(project_ ? b_->EN_open(project_, inp, rpt, out) : b_->ENopen(inp, rpt, out));
  }
  int ENclose() const { return note(project_ ? b_->EN_close(project_) : b_->ENclose()); }
  int ENsettimeparam(int code, long value) const {
    return note(project_ ? b_->EN_settimeparam(project_, code, value)
                         : b_->ENsettimeparam(code, value));
  }
  int ENgetnodevalue(int index, int code, float* value) const {
    if (!project_) return note(b_->ENgetnodevalue(index, code, value));
    double read = 0.0;
    const int rc = b_->EN_getnodevalue(project_, index, code, &read);
    *value = static_cast<float>(read);
    return note(rc);
  }
  int ENopenH() const { return note(project_ ? b_->EN_openH(project_) : b_->ENopenH()); }
  int ENinitH(int flag) const {
    return note(project_ ? b_->EN_initH(project_, flag) : b_->ENinitH(flag));
  }
  int ENrunH(long* time) const {
    return note(project_ ? b_->EN_runH(project_, time) : b_->ENrunH(time));
  }
  int ENnextH(long* step) const {
    return note(project_ ? b_->EN_nextH(project_, step) : b_->ENnextH(step));
  }
  int ENcloseH() const { return note(project_ ? b_->EN_closeH(project_) : b_->ENcloseH()); }
  int ENopenQ() const { return note(project_ ? b_->EN_openQ(project_) : b_->ENopenQ()); }
  int ENinitQ(int flag) const {
    return note(project_ ? b_->EN_initQ(project_, flag) : b_->ENinitQ(flag));
  }
  int ENrunQ(long* time) const {
    return note(project_ ? b_->EN_runQ(project_, time) : b_->ENrunQ(time));
  }
  int ENnextQ(long* step) const {
    return note(project_ ? b_->EN_nextQ(project_, step) : b_->ENnextQ(step));
  }
  int ENcloseQ() const { return note(project_ ? b_->EN_closeQ(project_) : b_->ENcloseQ()); }
  int ENsetlinkvalue(int index, int code, float value) const {
    return note(project_ ? b_->EN_setlinkvalue(project_, index, code, value)
                         : b_->ENsetlinkvalue(index, code, value));
  }
  int ENsetcontrol(int index, int type, int link, float setting, int node, float level) const {
    return note(project_ ? b_->EN_setcontrol(project_, index, type, link, setting, node, level)
                         : b_->ENsetcontrol(index, type, link, setting, node, level));
  }
  int ENsetnodevalue(int index, int code, float value) const {
    return note(project_ ? b_->EN_setnodevalue(project_, index, code, value)
                         : b_->ENsetnodevalue(index, code, value));
  }
  int ENaddpattern(const char* id) const {
    return note(project_ ? b_->EN_addpattern(project_, id) : b_->ENaddpattern(id));
  }
  int ENsetpattern(int index, float* factors, int count) const;
  int ENgetpatternindex(const char* id, int* index) const {
    return note(project_ ? b_->EN_getpatternindex(project_, id, index)
                         : b_->ENgetpatternindex(id, index));
  }
  int ENsetqualtype(int type, const char* chem, const char* units, const char* trace) const {
    return note(project_ ? b_->EN_setqualtype(project_, type, chem, units, trace)
                         : b_->ENsetqualtype(type, chem, units, trace));
  }
  // Project path only (the legacy form is optional: optional_toolkit.h).
  int ENsetruleenabled(int rule, int enabled) const {
    return note(b_->EN_setruleenabled(project_, rule, enabled));
  }

 private:
  int note(int code) const {
    if (notes_ && code >= 301 && code <= 309) notes_->fileError = code;
    return code;
  }
  const ToolkitBinding* b_;
  ToolkitProject project_ = nullptr;
  ToolkitCallNotes* notes_ = nullptr;
};

}  // namespace velmo
