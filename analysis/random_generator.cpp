// Process-wide state of the analysis's random generator; see the header.
#include "analysis/random_generator.h"

#include <cstdint>

namespace velmo {

namespace {
std::uint32_t randomState = 1;
}

void seedRandom(unsigned int seed) { randomState = static_cast<std::uint32_t>(seed); }

int drawRandom() {
  // Unsigned arithmetic wraps modulo 2^32, exactly as the runtime's does.
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int>((randomState >> 16) & 0x7FFFu);
}

unsigned int randomGeneratorState() { return randomState; }

void restoreRandomGeneratorState(unsigned int state) {
  randomState = static_cast<std::uint32_t>(state);
}

}  // namespace velmo
