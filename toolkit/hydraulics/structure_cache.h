// The ordering and structure of the head equations' matrix, kept for the
// node-link graphs built earlier in the process. An analysis opens the
// solver on the same network once per scenario, on many threads; the
// minimum degree ordering and symbolic factorisation depend on the graph
// alone, so they are formed once and copied after that.
#pragma once

#include <utility>
#include <vector>

#include "toolkit/hydraulics/sparse_system.h"

namespace engine {
namespace hydraulics {

// As buildSparseSystem, taking a copy of the structure built for the same
// size and pairs (in the same order) when there is one. Safe to call from
// several threads at once.
void buildSparseSystemKept(SparseSystem& system, int size, const std::vector<std::pair<int, int>>& pairs);

// Forgets every kept structure (tests).
void clearKeptSparseSystems();

}  // namespace hydraulics
}  // namespace engine
