// The store of saved hydraulic periods (toolkit/hydraulics/saved_periods.h).
// A period's values lie in one run of floats (demands and heads per node,
// flows and settings per link) followed by one status byte per link, in
// memory and in the file alike.
#include "toolkit/hydraulics/saved_periods.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "toolkit/hydraulics/hydraulic_state.h"

namespace engine {
namespace {

// Stores each solved period as one fixed-size record, in memory blocks first and then in a spill
// file, and reads records back by index. beginSavedPeriods fixes the sizes and the bound,
// keepPeriod appends, setLastPeriodStep fills in the length once known, and readPeriod finds the
// record from memoryPeriods, the count of leading periods in memory. Record and block sizes are
// recomputed from nodeCount and linkCount at each call, so these must not change while periods are
// held.
constexpr int kErrSaveResults = 308;
constexpr int kErrReadHydraulics = 307;

std::size_t floatsPerPeriod(const SavedPeriods& s) { return 2 * s.nodeCount + 2 * s.linkCount; }
// The file holds exactly these bytes, while a record in memory is rounded up to whole floats so
// that the next one stays aligned. For 3 nodes and 5 links there are 16 floats and 5 status bytes:
// 69 bytes in the file, 18 floats or 72 bytes in memory.
std::size_t recordBytes(const SavedPeriods& s) { return floatsPerPeriod(s) * sizeof(float) + s.linkCount; }
// A record staged in floats: the values, then the status bytes in the
// floats after them.
std::size_t recordFloats(const SavedPeriods& s) { return floatsPerPeriod(s) + (s.linkCount + sizeof(float) - 1) / sizeof(float); }
unsigned char* statusesOf(float* record, std::size_t floats) { return reinterpret_cast<unsigned char*>(record + floats); }
const unsigned char* statusesOf(const float* record, std::size_t floats) {
  return reinterpret_cast<const unsigned char*>(record + floats);
}

std::size_t boundFromEnvironment() {
  const char* text = std::getenv("VELMO_ENGINE_SAVED_HYDRAULICS_BYTES");
  if (!text || !*text) return kDefaultSavedHydraulicsBytes;
  char* end = nullptr;
  const unsigned long long bytes = std::strtoull(text, &end, 10);
  // Trailing characters reject the whole text. The minus sign is tested separately because
  // strtoull accepts it and would wrap "-1" to a huge bound.
  if (*end != '\0' || text[0] == '-') return kDefaultSavedHydraulicsBytes;
  return static_cast<std::size_t>(bytes);
}

// The static is initialised on first use, so the environment is read once, and a later store
// replaces its value for good.
std::atomic<std::size_t>& boundSetting() {
  static std::atomic<std::size_t> bound{boundFromEnvironment()};
  return bound;
}

// A period's values as EPANET writes them: single precision, and no flow
// through a link the solver holds closed.
void pack(std::size_t nodes, std::size_t links, const std::vector<double>& demand, const std::vector<double>& head,
          const std::vector<double>& flow, const std::vector<SolverLinkStatus>& status,
          const std::vector<double>& setting, float* values, unsigned char* statuses) {
  // A vector shorter than the network reads as zero beyond its end, so the record always has its
  // full size.
  const auto at = [](const std::vector<double>& v, std::size_t i) { return i < v.size() ? static_cast<float>(v[i]) : 0.0f; };
  float* out = values;
  for (std::size_t n = 0; n < nodes; ++n) *out++ = at(demand, n);
  for (std::size_t n = 0; n < nodes; ++n) *out++ = at(head, n);
  for (std::size_t k = 0; k < links; ++k) {
    const bool closed = k < status.size() && status[k] <= SolverLinkStatus::Closed;
    *out++ = closed ? 0.0f : at(flow, k);
  }
  for (std::size_t k = 0; k < links; ++k) *out++ = at(setting, k);
  for (std::size_t k = 0; k < links; ++k)
    statuses[k] = static_cast<unsigned char>(k < status.size() ? static_cast<int>(status[k]) : 0);
}

// The offsets must mirror the order in which pack writes: demands, heads, flows, settings.
void unpack(const SavedPeriods& s, const float* values, const unsigned char* statuses, SavedPeriod& period) {
  const std::size_t nodes = s.nodeCount, links = s.linkCount;
  period.nodeDemand.assign(values, values + nodes);
  period.nodeHead.assign(values + nodes, values + 2 * nodes);
  period.linkFlow.assign(values + 2 * nodes, values + 2 * nodes + links);
  period.linkSetting.assign(values + 2 * nodes + links, values + 2 * nodes + 2 * links);
  period.linkStatus.assign(statuses, statuses + links);
}

// Periods to a memory block: about 256 KiB of records.
std::size_t periodsPerBlock(const SavedPeriods& s) {
  // At least one, so a record larger than a block still gets a block of its own. A 72-byte record
  // gives 262144 / 72 = 3640 periods.
  return std::max<std::size_t>(1, (std::size_t{256} << 10) / (recordFloats(s) * sizeof(float)));
}

}  // namespace

std::size_t savedHydraulicsBoundBytes() { return boundSetting().load(std::memory_order_relaxed); }

void setSavedHydraulicsBoundBytes(std::size_t bytes) { boundSetting().store(bytes, std::memory_order_relaxed); }

void beginSavedPeriods(SavedPeriods& saved, std::size_t nodeCount, std::size_t linkCount, std::size_t boundBytes) {
  releaseSavedPeriods(saved);
  saved.nodeCount = nodeCount;
  saved.linkCount = linkCount;
  saved.boundBytes = boundBytes;
}

int keepPeriod(SavedPeriods& saved, long time, const std::vector<double>& demand, const std::vector<double>& head,
               const std::vector<double>& flow, const std::vector<SolverLinkStatus>& status,
               const std::vector<double>& setting) {
  // The error is sticky: a period accepted after a lost one would leave a gap in the sequence that
  // readers could not see.
  if (saved.error) return saved.error;
  const std::size_t floats = floatsPerPeriod(saved), perRecord = recordFloats(saved), bytes = recordBytes(saved);
  const std::size_t count = savedPeriodCount(saved);
  const std::size_t maxInMemory = saved.boundBytes / (perRecord * sizeof(float));
  float* record = nullptr;
  // Once one period has gone to the file, all later ones follow it.
  const bool inMemory = saved.memoryPeriods == count && count < maxInMemory;
  if (inMemory) {
    const std::size_t perBlock = periodsPerBlock(saved);
    const std::size_t b = count / perBlock, slot = count % perBlock;
    // Blocks left from an earlier run are reused in order; a new one is added only when they run
    // out.
    if (b == saved.blocks.size()) saved.blocks.emplace_back();
    std::vector<float>& block = saved.blocks[b];
    if (slot == 0) {
      block.clear();
      // Reserves the whole block, or just what the bound still allows, so the resizes below do not
      // reallocate. With 72-byte records and a 1 MiB bound, 14563 periods fit: the fifth block
      // starts at period 14560 and reserves room for 3.
      block.reserve(std::min(perBlock, maxInMemory - count) * perRecord);
    }
    block.resize((slot + 1) * perRecord);
    record = block.data() + slot * perRecord;
  } else {
    saved.record.resize(perRecord);
    record = saved.record.data();
  }
  pack(saved.nodeCount, saved.linkCount, demand, head, flow, status, setting, record, statusesOf(record, floats));
  if (inMemory) {
    ++saved.memoryPeriods;
  } else {
    // File records are numbered from the first spilled period: with 10 periods in memory, period
    // 12 is file record 2, at byte 138 for 69-byte records.
    const std::uint64_t offset = static_cast<std::uint64_t>(count - saved.memoryPeriods) * bytes;
    if (!saved.file.write(offset, record, bytes)) {
      saved.error = kErrSaveResults;
      return saved.error;
    }
  }
  // The period counts only from here, so a failed write leaves the store with the periods it had.
  // The step stays 0 until setLastPeriodStep is called.
  saved.times.push_back(time);
  saved.steps.push_back(0);
  return 0;
}

void setLastPeriodStep(SavedPeriods& saved, long step) {
  if (!saved.steps.empty()) saved.steps.back() = step;
}

// The caller's period doubles as scratch space, so reusing one object saves allocations. After a
// failed file read its time and step are already the new ones, but its arrays are still the old.
int readPeriod(const SavedPeriods& saved, std::size_t index, SavedPeriod& period) {
  if (index >= savedPeriodCount(saved)) return kErrReadHydraulics;
  period.time = saved.times[index];
  period.step = saved.steps[index];
  const std::size_t floats = floatsPerPeriod(saved), perRecord = recordFloats(saved);
  if (index < saved.memoryPeriods) {
    const std::size_t perBlock = periodsPerBlock(saved);
    const float* record = saved.blocks[index / perBlock].data() + (index % perBlock) * perRecord;
    unpack(saved, record, statusesOf(record, floats), period);
    return 0;
  }
  period.record.resize(perRecord);
  const std::uint64_t offset = static_cast<std::uint64_t>(index - saved.memoryPeriods) * recordBytes(saved);
  if (!saved.file.read(offset, period.record.data(), recordBytes(saved))) return kErrReadHydraulics;
  unpack(saved, period.record.data(), statusesOf(period.record.data(), floats), period);
  return 0;
}

int copySavedPeriods(const SavedPeriods& from, std::size_t periods, SavedPeriods& to) {
  // Without this test, emptying the target below would destroy the source.
  if (&from == &to) return 0;
  beginSavedPeriods(to, from.nodeCount, from.linkCount, from.boundBytes);
  const std::size_t count = std::min(periods, savedPeriodCount(from));
  const std::size_t inMemory = std::min(count, from.memoryPeriods);
  to.times.assign(from.times.begin(), from.times.begin() + static_cast<std::ptrdiff_t>(count));
  to.steps.assign(from.steps.begin(), from.steps.begin() + static_cast<std::ptrdiff_t>(count));
  const std::size_t perBlock = periodsPerBlock(from), perRecord = recordFloats(from);
  const std::size_t blocks = (inMemory + perBlock - 1) / perBlock;
  // Never shrinks the list, so spare blocks of the target keep their memory for later periods.
  to.blocks.resize(std::max(to.blocks.size(), blocks));
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::vector<float>& block = from.blocks[b];
    const std::size_t periodsHere = std::min(perBlock, inMemory - b * perBlock);
    to.blocks[b].assign(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(periodsHere * perRecord));
  }
  to.memoryPeriods = inMemory;
  // A shorter copy ends before the period that failed, so it starts without the error and can go
  // on keeping periods.
  if (count == savedPeriodCount(from)) to.error = from.error;
  // The spilled records, a piece at a time.
  const std::uint64_t spilled = static_cast<std::uint64_t>(count - inMemory) * recordBytes(from);
  std::vector<unsigned char> piece(static_cast<std::size_t>(std::min<std::uint64_t>(spilled, 1u << 20)));
  // Offsets agree in both files: something is spilled only when all of the source's memory periods
  // were copied, so the first file record is the same period in both. A failed read is reported as
  // 308 too.
  for (std::uint64_t offset = 0; offset < spilled; offset += piece.size()) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), spilled - offset));
    if (!from.file.read(offset, piece.data(), n) || !to.file.write(offset, piece.data(), n)) {
      to.error = kErrSaveResults;
      return to.error;
    }
  }
  return to.error;
}

void releaseSavedPeriods(SavedPeriods& saved) {
  saved.times.clear();
  saved.steps.clear();
  // Clears each block rather than the list of blocks, since clearing the list would free their
  // memory.
  for (std::vector<float>& block : saved.blocks) block.clear();
  saved.memoryPeriods = 0;
  saved.file.close();
  saved.error = 0;
}

// Only the buffers change hands, not the sizes, bound or memoryPeriods, so `fresh` must hold no
// periods when this is called.
void reuseSavedPeriodStorage(SavedPeriods& fresh, SavedPeriods& old) {
  releaseSavedPeriods(old);
  fresh.times.swap(old.times);
  fresh.steps.swap(old.steps);
  fresh.blocks.swap(old.blocks);
  fresh.record.swap(old.record);
}

}  // namespace engine
