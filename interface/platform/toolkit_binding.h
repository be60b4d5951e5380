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
// entry point releases the library; nothing else does.
BindResult bindToolkit(ToolkitBinding& binding, ToolkitSet set, bool showMessages);

// Releases a bound library (optional after a successful routine: the
// library stays loaded as long as another binding holds it).
void releaseToolkit(ToolkitBinding& binding);

}  // namespace velmo
