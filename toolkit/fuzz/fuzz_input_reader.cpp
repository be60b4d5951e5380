// libFuzzer entry point for the input reader: any bytes must parse to a
// network or to input errors, never crash or overrun. Also runs the
// pre-analysis checks on whatever network the reader accepted.
#include <cstddef>
#include <cstdint>
#include <string>

#include "toolkit/input/input_reader.h"
#include "toolkit/network/validate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  engine::Network network;
  engine::InputResult result = engine::parseInput(text, network);
  if (result.code == 0) {
    std::vector<std::string> lines;
    engine::validateNetwork(network, lines);
  }
  return 0;
}
