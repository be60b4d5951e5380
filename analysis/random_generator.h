// The random generator of the multiple-failure analysis: the linear
// congruential generator of the 32-bit Windows C runtime's srand/rand,
// written out here so that a seed draws the same combinations on every
// platform and build.
//
// The state is process-wide on purpose: a multiple-failure analysis without
// seedMode 1 goes on from where the previous one left it, as the runtime's
// generator does. It is reached only from inside the exports, which hold
// the exports' lock (lockExports), so two calls never draw at once; a
// driver that draws on worker threads must draw on one thread, in run order.
#pragma once

namespace velmo {

// Largest value drawRandom returns (RAND_MAX of the Windows runtime).
constexpr int kRandomMax = 0x7FFF;

// Sets the state to seed (srand). Before any seeding the state is 1.
void seedRandom(unsigned int seed);

// One draw (rand): state = state * 214013 + 2531011 (mod 2^32); the result
// is bits 16 to 30 of the new state, 0 to 32767.
int drawRandom();

// The state itself, so that a run which drew ahead of what it kept (the
// parallel analysis builds combinations before the earlier ones are
// committed) can go back to where the serial run would have stopped.
unsigned int randomGeneratorState();
void restoreRandomGeneratorState(unsigned int state);

}  // namespace velmo
