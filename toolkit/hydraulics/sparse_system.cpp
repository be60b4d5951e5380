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

// Each row's entries left of the diagonal, by ascending column.
void rowLists(SparseSystem& s) {
  const int n = s.size;
  s.rowStart.assign(n + 1, 0);
  for (const int r : s.rowOf) ++s.rowStart[r + 1];
  for (int j = 0; j < n; ++j) s.rowStart[j + 1] += s.rowStart[j];
  s.rowEntries.assign(s.rowOf.size(), RowEntry{0, 0});
  std::vector<int> fill(s.rowStart.begin(), s.rowStart.end() - 1);
  for (int k = 0; k < n; ++k)
    for (int e = s.columnStart[k]; e < s.columnStart[k + 1]; ++e) s.rowEntries[fill[s.rowOf[e]]++] = RowEntry{e, k};
}

// Columns by height in the elimination tree (leaves 0), then by index. A
// column's parent is its first row below the diagonal, always a later
// column, so one pass in index order settles every height.
void factorOrder(SparseSystem& s) {
  const int n = s.size;
  std::vector<int> height(n, 0);
  for (int j = 0; j < n; ++j) {
    if (s.columnStart[j] == s.columnStart[j + 1]) continue;
    const int parent = s.rowOf[s.columnStart[j]];
    height[parent] = std::max(height[parent], height[j] + 1);
  }
  s.columnOrder.resize(n);
  for (int j = 0; j < n; ++j) s.columnOrder[j] = j;
  std::stable_sort(s.columnOrder.begin(), s.columnOrder.end(),
                   [&](int a, int b) { return height[a] < height[b]; });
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
  rowLists(system);
  factorOrder(system);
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
  const int* rowStart = s.rowStart.data();
  const RowEntry* rowEntries = s.rowEntries.data();
  const int* order = s.columnOrder.data();
  double* update = s.update.data();
  double* b = s.rhs.data();

  // A column whose pivot is not positive is reported only if no earlier
  // column's is: the one a factorisation in index order would stop at.
  // The columns that depend on it are formed from a stand-in pivot, and
  // their values are meaningless.
  int failed = n;
  for (int at = 0; at < n; ++at) {
    const int j = order[at];
    double diagUpdate = 0.0;
    for (int u = updateStart[j]; u < updateStart[j + 1]; ++u) {
      const int entry = updates[u].entry, end = updates[u].end;
      const double ljk = lower[entry];
      diagUpdate += ljk * ljk;
      for (int e = entry + 1; e < end; ++e) update[rowOf[e]] += lower[e] * ljk;
    }
    double pivot = diag[j] - diagUpdate;
    if (!(pivot > 0.0)) {
      failed = std::min(failed, j);
      pivot = 1.0;
    }
    pivot = std::sqrt(pivot);
    diag[j] = pivot;
    for (int e = colStart[j]; e < colStart[j + 1]; ++e) {
      const int row = rowOf[e];
      lower[e] = (lower[e] - update[row]) / pivot;
      update[row] = 0.0;
    }
    // L y = f in row j: the terms of the columns left of the diagonal, all
    // formed already, subtracted in column order, as a pass that spreads
    // each solved column down the rows would subtract them.
    double bj = b[j];
    for (int r = rowStart[j]; r < rowStart[j + 1]; ++r) bj -= lower[rowEntries[r].entry] * b[rowEntries[r].column];
    b[j] = bj / pivot;
  }
  if (failed < n) return s.unknownAt[failed];

  // L^T h = y, in place in rhs: a column needs its ancestors' heads, which
  // the reverse order gives first.
  for (int at = n - 1; at >= 0; --at) {
    const int j = order[at];
    double bj = b[j];
    for (int e = colStart[j]; e < colStart[j + 1]; ++e) bj -= lower[e] * b[rowOf[e]];
    b[j] = bj / diag[j];
  }
  return -1;
}

}  // namespace hydraulics
}  // namespace engine
