// Kept matrix structures: a graph gets the structure built for it, never
// one kept for another graph of the same size.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "toolkit/hydraulics/sparse_system.h"
#include "toolkit/hydraulics/structure_cache.h"

namespace {

using engine::hydraulics::SparseSystem;
using Pairs = std::vector<std::pair<int, int>>;

// A connected random graph: a spanning chain in shuffled order plus chords.
Pairs randomGraph(int n, int chords, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), rng);
  Pairs pairs;
  for (int i = 1; i < n; ++i) pairs.emplace_back(order[i - 1], order[i]);
  std::uniform_int_distribution<int> pick(0, n - 1);
  for (int c = 0; c < chords; ++c) {
    const int a = pick(rng), b = pick(rng);
    if (a != b) pairs.emplace_back(a, b);
  }
  return pairs;
}

void expectSameStructure(const SparseSystem& got, const SparseSystem& want, const char* what) {
  EXPECT_EQ(got.size, want.size) << what;
  EXPECT_EQ(got.position, want.position) << what;
  EXPECT_EQ(got.unknownAt, want.unknownAt) << what;
  EXPECT_EQ(got.diagonalSlot, want.diagonalSlot) << what;
  EXPECT_EQ(got.columnStart, want.columnStart) << what;
  EXPECT_EQ(got.rowOf, want.rowOf) << what;
  EXPECT_EQ(got.values.size(), want.values.size()) << what;
}

struct Graph {
  const char* what;
  int size;
  Pairs pairs;
};

TEST(KeptSparseSystems, EachGraphGetsItsOwnStructure) {
  engine::hydraulics::clearKeptSparseSystems();
  Pairs reversed = randomGraph(40, 25, 1);
  std::reverse(reversed.begin(), reversed.end());  // same links, other order: other ties
  const std::vector<Graph> graphs = {
      {"graph 1", 40, randomGraph(40, 25, 1)},
      {"graph 2, same size", 40, randomGraph(40, 25, 2)},
      {"graph 1 in reverse link order", 40, reversed},
      {"another size", 55, randomGraph(55, 30, 3)},
  };
  // Twice round, so that the second round takes every structure from the
  // store; the one system is refilled from graph to graph.
  SparseSystem mine;
  for (int round = 0; round < 2; ++round) {
    for (const Graph& g : graphs) {
      SparseSystem fresh;
      engine::hydraulics::buildSparseSystem(fresh, g.size, g.pairs);
      engine::hydraulics::buildSparseSystemKept(mine, g.size, g.pairs);
      expectSameStructure(mine, fresh, g.what);
    }
  }
  // The graphs differ in structure, or the test would show nothing.
  SparseSystem a, b;
  engine::hydraulics::buildSparseSystem(a, 40, graphs[0].pairs);
  engine::hydraulics::buildSparseSystem(b, 40, graphs[1].pairs);
  EXPECT_NE(a.rowOf, b.rowOf);
}

}  // namespace
