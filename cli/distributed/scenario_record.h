// The compact records that the ranks of a distributed analysis exchange: a
// block of scenarios to simulate (each as the non-zero entries of its
// failure-flag vector) and, back, each scenario's outcome with the messages
// it showed, everything the commit step needs to write the same lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/scenario_step.h"
#include "interface/platform/platform.h"

namespace velmo::distributed {

struct ScenarioOrder {
  int index = 0;                  // run position in its batch
  std::vector<int> positions;     // flag vector entries that are not 0
  std::vector<int> values;        // their values
};

struct ScenarioRecord {
  int index = 0;
  bool completed = false;
  ScenarioOutcome outcome;
  std::vector<HeldMessage> messages;
};

// A byte buffer written and read in one fixed order.
struct Packer {
  std::vector<char> bytes;
  void putInt(std::int32_t v);
  void putRaw(const void* data, std::size_t size);
  void putText(const std::string& text);
};
struct Unpacker {
  const char* at;
  const char* end;
  bool ok = true;
  std::int32_t getInt();
  void getRaw(void* data, std::size_t size);
  std::string getText();
};

ScenarioOrder orderFromFlags(int index, const int* flags, int flagCount);
void flagsFromOrder(const ScenarioOrder& order, int* flags, int flagCount);

void packOrder(Packer& out, const ScenarioOrder& order);
ScenarioOrder unpackOrder(Unpacker& in);
void packRecord(Packer& out, const ScenarioRecord& record);
ScenarioRecord unpackRecord(Unpacker& in);

}  // namespace velmo::distributed
