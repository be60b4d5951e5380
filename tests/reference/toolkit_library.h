// A toolkit library (ours or any real EPANET 2 build) loaded by path and
// bound by the published 2.0-style function names: reals are float, times
// long. Only the functions the reference trace and the benchmark call.
#pragma once

#include <string>

namespace reference {

struct ToolkitLibrary {
  void* handle = nullptr;

  int (*ENopen)(const char*, const char*, const char*) = nullptr;
  int (*ENclose)() = nullptr;
  int (*ENgetcount)(int, int*) = nullptr;
  int (*ENgetnodeid)(int, char*) = nullptr;
  int (*ENgetnodetype)(int, int*) = nullptr;
  int (*ENgetlinkid)(int, char*) = nullptr;
  int (*ENgettimeparam)(int, long*) = nullptr;
  int (*ENsettimeparam)(int, long) = nullptr;
  int (*ENopenH)() = nullptr;
  int (*ENinitH)(int) = nullptr;
  int (*ENrunH)(long*) = nullptr;
  int (*ENnextH)(long*) = nullptr;
  int (*ENcloseH)() = nullptr;
  int (*ENgetnodevalue)(int, int, float*) = nullptr;
  int (*ENgetlinkvalue)(int, int, float*) = nullptr;
  int (*ENsetnodevalue)(int, int, float) = nullptr;
  int (*ENsetlinkvalue)(int, int, float) = nullptr;
  int (*ENsetqualtype)(int, const char*, const char*, const char*) = nullptr;
  int (*ENopenQ)() = nullptr;
  int (*ENinitQ)(int) = nullptr;
  int (*ENrunQ)(long*) = nullptr;
  int (*ENnextQ)(long*) = nullptr;
  int (*ENcloseQ)() = nullptr;
  int (*ENaddpattern)(const char*) = nullptr;
  int (*ENgetpatternindex)(const char*, int*) = nullptr;
  int (*ENsetpattern)(int, const float*, int) = nullptr;
};

// Published codes used by the trace and the benchmark.
enum ToolkitCode {
  kNodeCount = 0, kLinkCount = 2,
  kDuration = 0,
  kTankLevel = 8, kTankVolume = 24, kDemand = 9, kHead = 10, kPressure = 11, kQuality = 12,
  kSourceQual = 5, kSourcePat = 6, kSourceType = 7,
  kFlow = 8, kLinkQuality = 14, kSetting = 12,
  kTankNode = 2,
  kChem = 1, kAge = 2, kTrace = 3, kMassBooster = 1,
};

constexpr int kIdBufferSize = 32;  // IDs are at most 31 characters

// Loads the library and binds every function; on failure returns false and
// names what was missing in `error`, leaving nothing loaded.
bool loadToolkit(const std::string& path, ToolkitLibrary& lib, std::string& error);
void unloadToolkit(ToolkitLibrary& lib);

}  // namespace reference
