// Operations on segment chains held in a pooled free list: the water
// parcels of the Lagrangian transport method.
#pragma once

#include "toolkit/quality/quality_state.h"

namespace engine {

void clearPool(SegmentPool& pool);
void clearChain(SegmentPool& pool, SegmentChain& chain);  // returns its segments to the pool

// Adds a segment at the inlet (last) end, or at the outlet (first) end.
void pushLast(SegmentPool& pool, SegmentChain& chain, double volumeFt3, double conc);
void pushFirst(SegmentPool& pool, SegmentChain& chain, double volumeFt3, double conc);
// Removes the first segment and recycles it.
void popFirst(SegmentPool& pool, SegmentChain& chain);
// Swaps the two ends (a link whose flow reversed).
void reverseChain(SegmentPool& pool, SegmentChain& chain);

// Volume-weighted mean quality; false when the chain holds no volume.
bool chainMean(const SegmentPool& pool, const SegmentChain& chain, double* conc);

inline Segment& seg(SegmentPool& pool, int i) { return pool.items[static_cast<std::size_t>(i)]; }
inline const Segment& seg(const SegmentPool& pool, int i) { return pool.items[static_cast<std::size_t>(i)]; }

}  // namespace engine
