// Packing of the distributed analysis's records (see scenario_record.h).
#include "cli/distributed/scenario_record.h"

#include <algorithm>
#include <cstring>

namespace velmo::distributed {

void Packer::putInt(std::int32_t v) { putRaw(&v, sizeof v); }

// Appends the memory of a value as it stands, in this machine's byte order and type sizes. The
// reading side must share both.
void Packer::putRaw(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  bytes.insert(bytes.end(), p, p + size);
}

// Writes the length first, then the characters without a closing zero: "abc" takes 4 + 3 = 7
// bytes.
void Packer::putText(const std::string& text) {
  putInt(static_cast<std::int32_t>(text.size()));
  putRaw(text.data(), text.size());
}

std::int32_t Unpacker::getInt() {
  std::int32_t v = 0;
  getRaw(&v, sizeof v);
  return v;
}

void Unpacker::getRaw(void* data, std::size_t size) {
  // A read past the end clears ok and zeroes the target, so callers get 0 rather than leftover
  // memory. No reader sets ok back to true, so one test after a whole unpacking covers every read
  // in it.
  if (!ok || static_cast<std::size_t>(end - at) < size) {
    ok = false;
    std::memset(data, 0, size);
    return;
  }
  std::memcpy(data, at, size);
  at += size;
}

std::string Unpacker::getText() {
  const std::int32_t size = getInt();
  // The length comes from the buffer, so it is checked against the bytes left before the string is
  // built. A negative length also fails.
  if (!ok || size < 0 || end - at < size) {
    ok = false;
    return {};
  }
  std::string text(at, at + size);
  at += size;
  return text;
}

// Flags {0, 2, 0, 1} become positions {1, 3} with values {2, 1}; flagsFromOrder rebuilds the
// vector.
ScenarioOrder orderFromFlags(int index, const int* flags, int flagCount) {
  ScenarioOrder order;
  order.index = index;
  for (int i = 0; i < flagCount; ++i)
    if (flags[i] != 0) {
      order.positions.push_back(i);
      order.values.push_back(flags[i]);
    }
  return order;
}

// Clears the whole vector first, so flags of an earlier scenario do not remain. Positions outside
// the vector are skipped.
void flagsFromOrder(const ScenarioOrder& order, int* flags, int flagCount) {
  std::fill(flags, flags + flagCount, 0);
  for (std::size_t k = 0; k < order.positions.size(); ++k)
    if (order.positions[k] >= 0 && order.positions[k] < flagCount)
      flags[order.positions[k]] = order.values[k];
}

void packOrder(Packer& out, const ScenarioOrder& order) {
  out.putInt(order.index);
  out.putInt(static_cast<std::int32_t>(order.positions.size()));
  for (std::size_t k = 0; k < order.positions.size(); ++k) {
    out.putInt(order.positions[k]);
    out.putInt(order.values[k]);
  }
}

ScenarioOrder unpackOrder(Unpacker& in) {
  ScenarioOrder order;
  order.index = in.getInt();
  const int n = in.getInt();
  // Testing ok ends the loop early when the count promises more pairs than the buffer holds. The
  // caller must check ok before using the order.
  for (int k = 0; in.ok && k < n; ++k) {
    order.positions.push_back(in.getInt());
    order.values.push_back(in.getInt());
  }
  return order;
}

void packRecord(Packer& out, const ScenarioRecord& record) {
  out.putInt(record.index);
  out.putInt(record.completed ? 1 : 0);
  out.putInt(record.outcome.failed);
  out.putInt(record.outcome.endTime);
  // The metrics travel as raw bytes, so their type must stay trivially copyable, without pointers
  // or containers.
  out.putRaw(&record.outcome.metrics, sizeof record.outcome.metrics);
  out.putInt(static_cast<std::int32_t>(record.messages.size()));
  for (const HeldMessage& m : record.messages) {
    out.putText(m.caption);
    out.putText(m.text);
  }
}

// Reads the fields in exactly the order packRecord writes them; a change to one needs the same
// change in the other.
ScenarioRecord unpackRecord(Unpacker& in) {
  ScenarioRecord record;
  record.index = in.getInt();
  record.completed = in.getInt() != 0;
  record.outcome.failed = in.getInt();
  record.outcome.endTime = in.getInt();
  in.getRaw(&record.outcome.metrics, sizeof record.outcome.metrics);
  const int n = in.getInt();
  for (int k = 0; in.ok && k < n; ++k) {
    HeldMessage m;
    m.caption = in.getText();
    m.text = in.getText();
    record.messages.push_back(std::move(m));
  }
  return record;
}

}  // namespace velmo::distributed
