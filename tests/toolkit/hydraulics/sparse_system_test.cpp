// The head equations' linear solver: the minimum degree ordering and the
// L L^T factorisation, checked against hand-worked orderings and a dense
// elimination.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "toolkit/hydraulics/minimum_degree.h"
#include "toolkit/hydraulics/sparse_system.h"

namespace {

using engine::hydraulics::SparseSystem;
using Edges = std::vector<std::pair<int, int>>;

// Compressed neighbour lists, each list in the order given.
struct Graph {
  std::vector<int> start, neighbours;
};
Graph graphOf(int n, const Edges& edges) {
  std::vector<std::vector<int>> lists(n);
  for (auto [a, b] : edges) {
    lists[a].push_back(b);
    lists[b].push_back(a);
  }
  Graph g;
  g.start.push_back(0);
  for (const auto& l : lists) {
    g.neighbours.insert(g.neighbours.end(), l.begin(), l.end());
    g.start.push_back(static_cast<int>(g.neighbours.size()));
  }
  return g;
}

struct OrderCase {
  const char* name;
  int n;
  Edges edges;
  std::vector<int> order;
};

// Orders worked by hand through the algorithm: among vertices of least
// degree the one entered last in its degree list goes first, and a vertex
// whose degree was just updated goes to the front of its new list;
// isolated vertices come before all others; a vertex left with no
// neighbour outside the new element merges into it and is numbered right
// after it, in vertex order.
const OrderCase kOrderCases[] = {
    {"Chain", 4, {{0, 1}, {1, 2}, {2, 3}}, {3, 2, 1, 0}},
    // Leaves 3 and 2 first; the centre, updated to degree 1, then leads
    // leaf 1 in its list and takes it along.
    {"Star", 4, {{0, 1}, {0, 2}, {0, 3}}, {3, 2, 0, 1}},
    {"IsolatedFirst", 4, {{0, 1}, {1, 3}}, {2, 3, 1, 0}},
    // Eliminating 2 leaves 0 and 1 with nothing outside the element.
    {"Triangle", 3, {{0, 1}, {1, 2}, {0, 2}}, {2, 0, 1}},
};

class MinimumDegree : public ::testing::TestWithParam<OrderCase> {};

TEST_P(MinimumDegree, OrdersAsTheAlgorithmPrescribes) {
  const OrderCase& c = GetParam();
  Graph g = graphOf(c.n, c.edges);
  EXPECT_EQ(engine::hydraulics::minimumDegreeOrder(c.n, g.start, g.neighbours), c.order);
}

INSTANTIATE_TEST_SUITE_P(Graphs, MinimumDegree, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A grid with chords: the order is a permutation and eliminating in it
// creates far less fill than the natural order does.
TEST(MinimumDegreeOrder, IsAPermutationThatSavesFill) {
  const int side = 12, n = side * side;
  Edges edges;
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j) {
      int v = i * side + j;
      if (j + 1 < side) edges.emplace_back(v, v + 1);
      if (i + 1 < side) edges.emplace_back(v, v + side);
      if (i + 1 < side && j + 1 < side && (i + j) % 5 == 0) edges.emplace_back(v, v + side + 1);
    }
  Graph g = graphOf(n, edges);
  std::vector<int> order = engine::hydraulics::minimumDegreeOrder(n, g.start, g.neighbours);
  std::vector<int> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < n; ++i) ASSERT_EQ(sorted[i], i);

  SparseSystem ordered;
  engine::hydraulics::buildSparseSystem(ordered, n, edges);
  // The natural order fills the whole band, side entries per column.
  EXPECT_LT(ordered.rowOf.size(), static_cast<size_t>(n * side) / 2 + static_cast<size_t>(n * side) / 4);
}

// Fills the system of a weighted graph Laplacian plus a diagonal, solves
// it, and compares with Gaussian elimination on the dense matrix.
TEST(SparseSystem, SolvesLikeDenseElimination) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> weight(0.1, 10.0);
  const int n = 30;
  Edges edges;
  for (int v = 1; v < n; ++v) edges.emplace_back(static_cast<int>(rng() % v), v);
  for (int e = 0; e < 25; ++e) {
    int a = static_cast<int>(rng() % n), b = static_cast<int>(rng() % n);
    if (a != b) edges.emplace_back(a, b);  // may repeat a pair: parallel links
  }
  SparseSystem s;
  engine::hydraulics::buildSparseSystem(s, n, edges);
  engine::hydraulics::clearSystem(s);
  std::vector<std::vector<double>> dense(n, std::vector<double>(n + 1, 0.0));
  double* values = engine::hydraulics::systemValues(s);
  for (auto [a, b] : edges) {
    double w = weight(rng);
    values[s.diagonalSlot[a]] += w;
    values[s.diagonalSlot[b]] += w;
    int slot = engine::hydraulics::offDiagonalSlot(s, a, b);
    ASSERT_GE(slot, n);
    values[slot] -= w;
    dense[a][a] += w;
    dense[b][b] += w;
    dense[a][b] -= w;
    dense[b][a] -= w;
  }
  for (int v = 0; v < n; ++v) {
    double extra = weight(rng), f = weight(rng) - 5.0;
    values[s.diagonalSlot[v]] += extra;
    dense[v][v] += extra;
    engine::hydraulics::addToRhs(s, v, f);
    dense[v][n] = f;
  }
  ASSERT_EQ(engine::hydraulics::factorAndSolve(s), -1);
  for (int c = 0; c < n; ++c)
    for (int r = c + 1; r < n; ++r) {
      double m = dense[r][c] / dense[c][c];
      for (int k = c; k <= n; ++k) dense[r][k] -= m * dense[c][k];
    }
  std::vector<double> x(n);
  for (int r = n - 1; r >= 0; --r) {
    double sum = dense[r][n];
    for (int k = r + 1; k < n; ++k) sum -= dense[r][k] * x[k];
    x[r] = sum / dense[r][r];
  }
  for (int v = 0; v < n; ++v) EXPECT_NEAR(engine::hydraulics::solutionOf(s, v), x[v], 1e-9 * (1.0 + std::fabs(x[v])));
}

// A zero pivot names the unknown where the matrix is singular.
TEST(SparseSystem, ReportsTheUnknownOfAZeroPivot) {
  SparseSystem s;
  engine::hydraulics::buildSparseSystem(s, 3, {{0, 1}, {1, 2}});
  engine::hydraulics::clearSystem(s);
  double* values = engine::hydraulics::systemValues(s);
  // Unknowns 0 and 1 are coupled with nothing to ground: singular pair.
  values[s.diagonalSlot[0]] = 1.0;
  values[s.diagonalSlot[1]] = 1.0;
  values[engine::hydraulics::offDiagonalSlot(s, 0, 1)] = -1.0;
  values[s.diagonalSlot[2]] = 1.0;
  const int bad = engine::hydraulics::factorAndSolve(s);
  EXPECT_TRUE(bad == 0 || bad == 1) << bad;
}

// A factorisation that stops at a bad pivot leaves no partial updates
// behind: the next system solves to the bits a fresh one gives.
TEST(SparseSystem, SolvesAfterABadPivotAsAFreshSystemDoes) {
  const Edges edges = {{0, 1}, {1, 2}, {2, 3}, {0, 3}, {1, 3}, {3, 4}};
  auto fill = [&](SparseSystem& s, double diagonal) {
    engine::hydraulics::clearSystem(s);
    double* values = engine::hydraulics::systemValues(s);
    for (auto [a, b] : edges) {
      values[s.diagonalSlot[a]] += 1.0;
      values[s.diagonalSlot[b]] += 1.0;
      values[engine::hydraulics::offDiagonalSlot(s, a, b)] -= 1.0;
    }
    for (int v = 0; v < 5; ++v) {
      values[s.diagonalSlot[v]] += diagonal;
      engine::hydraulics::addToRhs(s, v, 1.0 + v);
    }
  };
  SparseSystem used, fresh;
  engine::hydraulics::buildSparseSystem(used, 5, edges);
  engine::hydraulics::buildSparseSystem(fresh, 5, edges);
  // A Laplacian less 0.8 on the diagonal: the pivot of unknown 3 fails
  // after the columns before it have sent updates to the rows below.
  fill(used, -0.8);
  ASSERT_EQ(engine::hydraulics::factorAndSolve(used), 3);
  fill(used, 0.5);
  fill(fresh, 0.5);
  ASSERT_EQ(engine::hydraulics::factorAndSolve(used), -1);
  ASSERT_EQ(engine::hydraulics::factorAndSolve(fresh), -1);
  for (int v = 0; v < 5; ++v)
    EXPECT_EQ(engine::hydraulics::solutionOf(used, v), engine::hydraulics::solutionOf(fresh, v)) << v;
}

// The factorisation and solution column by column in index order, with
// the forward substitution spread down each solved column: the order of
// operations the solver's heads are checked against. Returns the column
// of the first pivot that is not positive, or -1.
int factorInIndexOrder(SparseSystem& s) {
  const int n = s.size;
  double* diag = s.values.data();
  double* lower = s.values.data() + n;
  std::vector<double> update(n, 0.0);
  for (int j = 0; j < n; ++j) {
    double diagUpdate = 0.0;
    for (int u = s.updateStart[j]; u < s.updateStart[j + 1]; ++u) {
      const double ljk = lower[s.updates[u].entry];
      diagUpdate += ljk * ljk;
      for (int e = s.updates[u].entry + 1; e < s.updates[u].end; ++e) update[s.rowOf[e]] += lower[e] * ljk;
    }
    const double pivot = diag[j] - diagUpdate;
    if (!(pivot > 0.0)) return j;
    diag[j] = std::sqrt(pivot);
    for (int e = s.columnStart[j]; e < s.columnStart[j + 1]; ++e) {
      lower[e] = (lower[e] - update[s.rowOf[e]]) / diag[j];
      update[s.rowOf[e]] = 0.0;
    }
  }
  double* b = s.rhs.data();
  for (int j = 0; j < n; ++j) {
    b[j] = b[j] / diag[j];
    for (int e = s.columnStart[j]; e < s.columnStart[j + 1]; ++e) b[s.rowOf[e]] -= lower[e] * b[j];
  }
  for (int j = n - 1; j >= 0; --j) {
    double bj = b[j];
    for (int e = s.columnStart[j]; e < s.columnStart[j + 1]; ++e) bj -= lower[e] * b[s.rowOf[e]];
    b[j] = bj / diag[j];
  }
  return -1;
}

// A random network-like system (a tree plus loops) with diagonal shift
// `shift`: below 0 some pivots fail.
void fillRandomSystem(SparseSystem& s, int n, unsigned seed, double shift) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> weight(0.1, 10.0);
  Edges edges;
  for (int v = 1; v < n; ++v) edges.emplace_back(static_cast<int>(rng() % v), v);
  for (int e = 0; e < n / 4; ++e) {
    const int a = static_cast<int>(rng() % n), b = static_cast<int>(rng() % n);
    if (a != b) edges.emplace_back(a, b);
  }
  engine::hydraulics::buildSparseSystem(s, n, edges);
  engine::hydraulics::clearSystem(s);
  double* values = engine::hydraulics::systemValues(s);
  for (auto [a, b] : edges) {
    const double w = weight(rng);
    values[s.diagonalSlot[a]] += w;
    values[s.diagonalSlot[b]] += w;
    values[engine::hydraulics::offDiagonalSlot(s, a, b)] -= w;
  }
  for (int v = 0; v < n; ++v) {
    values[s.diagonalSlot[v]] += weight(rng) * 0.01 + shift * weight(rng);
    engine::hydraulics::addToRhs(s, v, weight(rng) - 5.0);
  }
}

// The columns are factorised by height in the elimination tree, not by
// index: every value keeps the bits of the index order, and of the failing
// pivots the one reported is the one the index order stops at.
TEST(SparseSystem, HeightOrderKeepsTheBitsAndTheFirstBadPivotOfIndexOrder) {
  int reordered = 0, failures = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const int n = 20 + static_cast<int>(seed) * 7;
    const double shift = seed % 2 ? 0.0 : -0.6;
    SparseSystem s, reference;
    fillRandomSystem(s, n, seed, shift);
    fillRandomSystem(reference, n, seed, shift);
    for (int at = 0; at < n; ++at) reordered += s.columnOrder[at] != at;
    const int expected = factorInIndexOrder(reference);
    const int bad = engine::hydraulics::factorAndSolve(s);
    if (expected >= 0) {
      ++failures;
      EXPECT_EQ(bad, reference.unknownAt[expected]) << "seed " << seed;
      continue;
    }
    ASSERT_EQ(bad, -1) << "seed " << seed;
    for (size_t e = 0; e < s.values.size(); ++e)
      ASSERT_EQ(s.values[e], reference.values[e]) << "seed " << seed << ", entry " << e;
    for (int j = 0; j < n; ++j) ASSERT_EQ(s.rhs[j], reference.rhs[j]) << "seed " << seed << ", column " << j;
  }
  EXPECT_GT(reordered, 0) << "no system took its columns out of index order";
  EXPECT_GT(failures, 5) << "too few systems with a bad pivot to tell the reported one";
}

}  // namespace
