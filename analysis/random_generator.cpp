// Process-wide state of the analysis's random generator; see the header.
#include "analysis/random_generator.h"

#include <atomic>
#include <cstdint>

namespace velmo {

namespace {
// Drawn on the analysis's thread only; atomic because a thread that
// simulates scenarios for another (velmo --mpi's rank 0) reads it while
// they are drawn. Relaxed: plain loads and stores.
std::atomic<std::uint32_t> randomState{1};
}

void seedRandom(unsigned int seed) {
  randomState.store(static_cast<std::uint32_t>(seed), std::memory_order_relaxed);
}

int drawRandom() {
  // Unsigned arithmetic wraps modulo 2^32, exactly as the runtime's does.
  const std::uint32_t next = randomState.load(std::memory_order_relaxed) * 214013u + 2531011u;
  randomState.store(next, std::memory_order_relaxed);
  return static_cast<int>((next >> 16) & 0x7FFFu);
}

unsigned int randomGeneratorState() { return randomState.load(std::memory_order_relaxed); }

void restoreRandomGeneratorState(unsigned int state) {
  randomState.store(static_cast<std::uint32_t>(state), std::memory_order_relaxed);
}

}  // namespace velmo
