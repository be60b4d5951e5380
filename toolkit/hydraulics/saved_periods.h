// The hydraulic periods a saving run keeps for the quality run after it,
// with what EPANET writes to its hydraulics file: each period's time and
// length, node demands and heads, link flows (0 for a closed link) and
// settings at single precision, and each link's solver status. The first
// periods stay in memory up to a bound per project; later ones go to a file
// of the project's own. A plain value: a copy holds the same periods (its
// spilled ones in a file of its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/hydraulics/spill_file.h"

namespace engine {

enum class SolverLinkStatus;  // toolkit/hydraulics/hydraulic_state.h

// One period as read back.
struct SavedPeriod {
  long time = 0;  // s
  long step = 0;  // s, the period's length (0 for the last)
  std::vector<float> nodeDemand;          // cfs
  std::vector<float> nodeHead;            // ft
  std::vector<float> linkFlow;            // cfs, 0 for a closed link
  std::vector<float> linkSetting;         // the solver's setting (kMissingSetting kept exactly)
  std::vector<unsigned char> linkStatus;  // SolverLinkStatus values
  std::vector<float> record;              // a record read from the file, taken apart here
};

struct SavedPeriods {
  std::size_t nodeCount = 0;
  std::size_t linkCount = 0;
  std::size_t boundBytes = 0;   // the memory bound of this run
  std::vector<long> times;      // s, one per period kept
  std::vector<long> steps;      // s
  std::size_t memoryPeriods = 0;  // leading periods held in memory
  // Their records, a fixed number to a block: blocks are filled in place,
  // never moved, so the memory held stays within the bound.
  std::vector<std::vector<float>> blocks;
  SpillFile file;                 // the later periods, one record each
  std::vector<float> record;      // a record on its way to the file
  int error = 0;                         // 308 once a period could not be kept
};

// Default memory bound per project: 1 MiB holds a day at hourly steps (with
// room for the periods controls and tanks add) of a network of a couple of
// thousand elements; a week of Net3 at 5 min steps spills three quarters of
// its periods. Reading them back from the scratch file costs no measurable
// time (the system's file cache holds it), so the bound is set for memory.
constexpr std::size_t kDefaultSavedHydraulicsBytes = std::size_t{1} << 20;

// The bound new runs use: VELMO_ENGINE_SAVED_HYDRAULICS_BYTES (0 sends every
// period to the file), read once, else the default.
std::size_t savedHydraulicsBoundBytes();
// Replaces that bound for the runs that follow (the engine's tests try
// several in one process).
void setSavedHydraulicsBoundBytes(std::size_t bytes);

// Empties the store for a new run of this network, keeping the memory of
// the last one and closing its file.
void beginSavedPeriods(SavedPeriods& saved, std::size_t nodeCount, std::size_t linkCount, std::size_t boundBytes);

// Keeps a period (its length follows with setLastPeriodStep). Returns 0, or
// 308 when it cannot be kept (from then on every period fails).
int keepPeriod(SavedPeriods& saved, long time, const std::vector<double>& demand, const std::vector<double>& head,
               const std::vector<double>& flow, const std::vector<SolverLinkStatus>& status,
               const std::vector<double>& setting);
void setLastPeriodStep(SavedPeriods& saved, long step);

inline std::size_t savedPeriodCount(const SavedPeriods& saved) { return saved.times.size(); }

// Reads period `index` into `period`: 0, or 307 when it cannot be read.
int readPeriod(const SavedPeriods& saved, std::size_t index, SavedPeriod& period);

// `to` becomes a store holding the first `periods` periods of `from` (all
// of them if fewer), under the same bound. Returns 0 or 308.
int copySavedPeriods(const SavedPeriods& from, std::size_t periods, SavedPeriods& to);

// Drops the periods and closes the file, keeping the memory for reuse.
void releaseSavedPeriods(SavedPeriods& saved);

// Gives `fresh` the memory of `old` (emptied); `old`'s file is closed.
void reuseSavedPeriodStorage(SavedPeriods& fresh, SavedPeriods& old);

}  // namespace engine
