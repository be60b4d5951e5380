// Pooled segment chains.
#include "toolkit/quality/segments.h"

namespace engine {

// Chains and the free list are both threaded by index through the next field of one vector.
// Allocation reuses the free list's head before growing the vector, and growth invalidates
// references obtained from seg.
int newSegment(SegmentPool& pool, double volumeFt3, double conc) {
  int i = pool.freeList;
  if (i >= 0) {
    pool.freeList = seg(pool, i).next;
  } else {
    i = static_cast<int>(pool.items.size());
    pool.items.emplace_back();
  }
  Segment& s = seg(pool, i);
  s.volumeFt3 = volumeFt3;
  s.conc = conc;
  s.next = -1;
  return i;
}

// Chains are not reset here, so any index they still hold is stale afterwards.
void clearPool(SegmentPool& pool) {
  pool.items.clear();
  pool.freeList = -1;
}

void clearChain(SegmentPool& pool, SegmentChain& chain) {
  if (chain.first >= 0) {
    // Splices the whole chain onto the free list without walking it.
    seg(pool, chain.last).next = pool.freeList;
    pool.freeList = chain.first;
  }
  chain.first = chain.last = -1;
}

void pushFirst(SegmentPool& pool, SegmentChain& chain, double volumeFt3, double conc) {
  const int i = newSegment(pool, volumeFt3, conc);
  seg(pool, i).next = chain.first;
  chain.first = i;
  if (chain.last < 0) chain.last = i;
}

void reverseChain(SegmentPool& pool, SegmentChain& chain) {
  int previous = -1;
  int i = chain.first;
  while (i >= 0) {
    const int following = seg(pool, i).next;
    seg(pool, i).next = previous;
    previous = i;
    i = following;
  }
  // Must precede the overwrite of first: 3, 5, 7 becomes 7, 5, 3.
  chain.last = chain.first;
  chain.first = previous;
}

bool chainMean(const SegmentPool& pool, const SegmentChain& chain, double* conc) {
  double volume = 0.0, mass = 0.0;
  for (int i = chain.first; i >= 0; i = seg(pool, i).next) {
    volume += seg(pool, i).volumeFt3;
    mass += seg(pool, i).volumeFt3 * seg(pool, i).conc;
  }
  // Avoids dividing by zero; *conc is then left unwritten.
  if (volume <= 0.0) return false;
  *conc = mass / volume;
  return true;
}

}  // namespace engine
