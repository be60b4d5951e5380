// Operations on segment chains held in a pooled free list: the water
// parcels of the Lagrangian transport method.
#pragma once

#include "toolkit/quality/quality_state.h"

namespace engine {

void clearPool(SegmentPool& pool);
void clearChain(SegmentPool& pool, SegmentChain& chain);  // returns its segments to the pool

// Adds a segment at the outlet (first) end; pushLast, below, at the inlet.
void pushFirst(SegmentPool& pool, SegmentChain& chain, double volumeFt3, double conc);
// Swaps the two ends (a link whose flow reversed).
void reverseChain(SegmentPool& pool, SegmentChain& chain);

// Volume-weighted mean quality; false when the chain holds no volume.
bool chainMean(const SegmentPool& pool, const SegmentChain& chain, double* conc);

inline Segment& seg(SegmentPool& pool, int i) { return pool.items[static_cast<std::size_t>(i)]; }
inline const Segment& seg(const SegmentPool& pool, int i) { return pool.items[static_cast<std::size_t>(i)]; }

// A segment from the free list, or a new one at the end of the pool (which
// may move the pool's segments).
int newSegment(SegmentPool& pool, double volumeFt3, double conc);

// The routing calls these two for every parcel it moves: defined here so
// that they are inlined there.
// Adds a segment at the inlet (last) end.
inline void pushLast(SegmentPool& pool, SegmentChain& chain, double volumeFt3, double conc) {
  const int i = newSegment(pool, volumeFt3, conc);
  if (chain.last >= 0) seg(pool, chain.last).next = i;
  else chain.first = i;
  chain.last = i;
}

// Removes the first segment and recycles it.
inline void popFirst(SegmentPool& pool, SegmentChain& chain) {
  const int i = chain.first;
  if (i < 0) return;
  chain.first = seg(pool, i).next;
  if (chain.first < 0) chain.last = -1;
  seg(pool, i).next = pool.freeList;
  pool.freeList = i;
}

}  // namespace engine
