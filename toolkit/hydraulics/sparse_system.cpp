// Ordering, symbolic factorisation and the numeric L L^T factorisation and
// solution of the head equations.
#include "toolkit/hydraulics/sparse_system.h"

#include <algorithm>
#include <cmath>

#include "toolkit/hydraulics/minimum_degree.h"

namespace engine {
namespace hydraulics {
namespace {

// Neighbour lists of the unknowns, newest link first, each neighbour once.
void neighbourLists(int size, const std::vector<std::pair<int, int>>& pairs, std::vector<int>& start,
                    std::vector<int>& neighbours) {
  std::vector<std::vector<int>> lists(size);
  for (const auto& p : pairs) {
    const int a = p.first, b = p.second;
    if (a == b || a < 0 || b < 0 || a >= size || b >= size) continue;
    if (std::find(lists[a].begin(), lists[a].end(), b) != lists[a].end()) continue;  // parallel link
    lists[a].push_back(b);
    lists[b].push_back(a);
  }
  start.assign(size + 1, 0);
  for (int v = 0; v < size; ++v) start[v + 1] = start[v] + static_cast<int>(lists[v].size());
  neighbours.assign(start[size], 0);
  for (int v = 0; v < size; ++v) std::copy(lists[v].rbegin(), lists[v].rend(), neighbours.begin() + start[v]);
}

// Rows below the diagonal of each column of L: the column's own entries of
// A plus those of its children in the elimination tree.
void symbolicFactor(SparseSystem& s, const std::vector<int>& start, const std::vector<int>& neighbours) {
  const int n = s.size;
  std::vector<std::vector<int>> rows(n);
  std::vector<std::vector<int>> children(n);
  std::vector<int> mark(n, -1);
  for (int j = 0; j < n; ++j) {
    auto& col = rows[j];
    mark[j] = j;
    const int u = s.unknownAt[j];
    for (int e = start[u]; e < start[u + 1]; ++e) {
      const int r = s.position[neighbours[e]];
      if (r > j && mark[r] != j) {
        mark[r] = j;
        col.push_back(r);
      }
    }
    for (int c : children[j]) {
      for (int r : rows[c]) {
        if (r > j && mark[r] != j) {
          mark[r] = j;
          col.push_back(r);
        }
      }
    }
    std::sort(col.begin(), col.end());
    if (!col.empty()) children[col.front()].push_back(j);
  }
  s.columnStart.assign(n + 1, 0);
  for (int j = 0; j < n; ++j) s.columnStart[j + 1] = s.columnStart[j] + static_cast<int>(rows[j].size());
  s.rowOf.resize(s.columnStart[n]);
  for (int j = 0; j < n; ++j) std::copy(rows[j].begin(), rows[j].end(), s.rowOf.begin() + s.columnStart[j]);
}

// The order in which the factorisation updates each column: the columns
// waiting to update column j are chained from next[j], most recently
// chained first; after updating j, column k moves to the chain of its next
// row. Walked once here on the structure, so that the numeric factorisation
// needs no chains.
void updateSchedule(SparseSystem& s) {
  const int n = s.size;
  std::vector<int> next(n, -1), first(n, 0);
  auto chain = [&](int k, int entry) {
    first[k] = entry;
    const int row = s.rowOf[entry];
    next[k] = next[row];
    next[row] = k;
  };
  s.updateStart.assign(n + 1, 0);
  s.updates.clear();
  s.updates.reserve(s.rowOf.size());
  for (int j = 0; j < n; ++j) {
    s.updateStart[j] = static_cast<int>(s.updates.size());
    for (int k = next[j]; k >= 0;) {
      const int following = next[k];
      const int entry = first[k], end = s.columnStart[k + 1];
      s.updates.push_back(ColumnUpdate{entry, end});
      if (entry + 1 < end) chain(k, entry + 1);
      k = following;
    }
    if (s.columnStart[j] < s.columnStart[j + 1]) chain(j, s.columnStart[j]);
  }
  s.updateStart[n] = static_cast<int>(s.updates.size());
}

}  // namespace

void buildSparseSystem(SparseSystem& system, int size, const std::vector<std::pair<int, int>>& pairs) {
  system.size = size;
  std::vector<int> start, neighbours;
  neighbourLists(size, pairs, start, neighbours);
  system.unknownAt = minimumDegreeOrder(size, start, neighbours);
  system.position.assign(size, 0);
  for (int j = 0; j < size; ++j) system.position[system.unknownAt[j]] = j;
  system.diagonalSlot = system.position;
  symbolicFactor(system, start, neighbours);
  system.values.assign(size + system.rowOf.size(), 0.0);
  system.rhs.assign(size, 0.0);
  updateSchedule(system);
  system.update.assign(size, 0.0);
}

int offDiagonalSlot(const SparseSystem& system, int a, int b) {
  if (a == b || a < 0 || b < 0) return -1;
  const int ra = system.position[a], rb = system.position[b];
  const int col = std::min(ra, rb), row = std::max(ra, rb);
  const auto begin = system.rowOf.begin() + system.columnStart[col];
  const auto end = system.rowOf.begin() + system.columnStart[col + 1];
  const auto at = std::lower_bound(begin, end, row);
  if (at == end || *at != row) return -1;
  return system.size + static_cast<int>(at - system.rowOf.begin());
}

int factorAndSolve(SparseSystem& s) {
  const int n = s.size;
  if (n == 0) return -1;
  double* diag = s.values.data();
  double* lower = s.values.data() + n;
  const int* colStart = s.columnStart.data();
  const int* rowOf = s.rowOf.data();
  const int* updateStart = s.updateStart.data();
  const ColumnUpdate* updates = s.updates.data();
  double* update = s.update.data();
  double* b = s.rhs.data();

  for (int j = 0; j < n; ++j) {
    double diagUpdate = 0.0;
    for (int u = updateStart[j]; u < updateStart[j + 1]; ++u) {
      const int entry = updates[u].entry, end = updates[u].end;
      const double ljk = lower[entry];
      diagUpdate += ljk * ljk;
      for (int e = entry + 1; e < end; ++e) update[rowOf[e]] += lower[e] * ljk;
    }
    double pivot = diag[j] - diagUpdate;
    if (!(pivot > 0.0)) {
      // The work space must be zero for the next factorisation.
      std::fill(s.update.begin(), s.update.end(), 0.0);
      return s.unknownAt[j];
    }
    pivot = std::sqrt(pivot);
    diag[j] = pivot;
    for (int e = colStart[j]; e < colStart[j + 1]; ++e) {
      const int row = rowOf[e];
      lower[e] = (lower[e] - update[row]) / pivot;
      update[row] = 0.0;
    }
    // L y = f, column j of it: every earlier column has already reached
    // b[j], and j reaches the later rows in the same order as a separate
    // pass after the factorisation would. Taken here, its division waits on
    // nothing the next column needs.
    const double bj = b[j] / pivot;
    b[j] = bj;
    for (int e = colStart[j]; e < colStart[j + 1]; ++e) b[rowOf[e]] -= lower[e] * bj;
  }

  // L^T h = y, in place in rhs.
  for (int j = n - 1; j >= 0; --j) {
    double bj = b[j];
    for (int e = colStart[j]; e < colStart[j + 1]; ++e) bj -= lower[e] * b[rowOf[e]];
    b[j] = bj / diag[j];
  }
  return -1;
}

}  // namespace hydraulics
}  // namespace engine
