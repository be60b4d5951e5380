// The symmetric positive definite system A h = f of the gradient method,
// solved by sparse Cholesky factorisation L L^T (George and Liu, "Computer
// Solution of Large Sparse Positive Definite Systems", 1981) after a
// multiple minimum degree ordering, the method the EPANET manual describes.
// The ordering and the structure of L are fixed by the node-link graph, so
// they are computed once per network; every trial refills the values and
// factorises in place, without allocating.
//
// The factorisation is left-looking and column-oriented: column j gathers
// the updates of the earlier columns that reach it in the order a linked
// chain of waiting columns gives them. The heads of near-still parts of a
// network (dead ends, zones behind closed links) carry the rounding of that
// exact sequence of operations into their flows, so the sequence is kept as
// it is. It depends on the structure only, so it is listed once per network
// and every factorisation follows the list. Each column's result depends
// only on that sequence and on its descendants in the elimination tree, so
// the columns may be taken in any order that puts descendants first.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

namespace engine {
namespace hydraulics {

// One earlier column k updating column j: entry is k's entry in row j, end
// the end of column k; the entries after `entry` update the rows below j.
struct ColumnUpdate {
  int entry;
  int end;
};

// An entry of L in row j, left of the diagonal: its slot and its column.
struct RowEntry {
  int entry;
  int column;
};

struct SparseSystem {
  int size = 0;
  std::vector<int> position;   // unknown -> column of the ordered system
  std::vector<int> unknownAt;  // column -> unknown
  std::vector<int> diagonalSlot;  // per unknown: slot of its diagonal entry
  // values[0 .. size) are the diagonal by column; values[size + e] is entry
  // e of L below the diagonal, column by column, rows ascending.
  std::vector<double> values;
  std::vector<int> columnStart;  // size + 1 offsets into rowOf
  std::vector<int> rowOf;        // row of each entry below the diagonal
  std::vector<double> rhs;       // by column; the solution on return
  // The updates of column j, in the order they are applied, are
  // updates[updateStart[j] .. updateStart[j + 1]).
  std::vector<int> updateStart;
  std::vector<ColumnUpdate> updates;
  std::vector<double> update;  // factorisation work space, zero between columns
  // The entries of each row left of the diagonal, by ascending column:
  // rowEntries[rowStart[j] .. rowStart[j + 1]).
  std::vector<int> rowStart;
  std::vector<RowEntry> rowEntries;
  // The columns in the order they are factorised: by height in the
  // elimination tree, then by index. A column depends only on columns
  // below it in the tree, so the columns of one height are independent,
  // and their square roots and divisions overlap.
  std::vector<int> columnOrder;
};

// Builds the ordering and the structure of L from the pairs of unknowns that
// are linked, in link order (pairs may repeat for parallel links). Each
// unknown's neighbours are ordered newest link first, as lists built by
// pushing to the front hold them; the ordering's ties follow that order.
void buildSparseSystem(SparseSystem& system, int size, const std::vector<std::pair<int, int>>& pairs);

// Slot of the off-diagonal entry of two distinct unknowns (-1 if absent).
int offDiagonalSlot(const SparseSystem& system, int a, int b);

inline double* systemValues(SparseSystem& system) { return system.values.data(); }
inline void clearSystem(SparseSystem& system) {
  std::fill(system.values.begin(), system.values.end(), 0.0);
  std::fill(system.rhs.begin(), system.rhs.end(), 0.0);
}
inline void addToRhs(SparseSystem& system, int unknown, double value) { system.rhs[system.position[unknown]] += value; }
inline double solutionOf(const SparseSystem& system, int unknown) { return system.rhs[system.position[unknown]]; }

// The same by column of the ordered system, for callers that keep the
// columns of their unknowns. A column's diagonal entry is values[column].
inline int columnOf(const SparseSystem& system, int unknown) { return unknown < 0 ? -1 : system.position[unknown]; }
inline void addToDiagonalAt(SparseSystem& system, int column, double value) { system.values[column] += value; }
inline void addToRhsAt(SparseSystem& system, int column, double value) { system.rhs[column] += value; }
inline double solutionAt(const SparseSystem& system, int column) { return system.rhs[column]; }

// Factorises and solves. Returns -1 on success, otherwise the unknown whose
// pivot was not positive (the matrix is ill-conditioned there); rhs is then
// part-solved and must be filled again.
int factorAndSolve(SparseSystem& system);

}  // namespace hydraulics
}  // namespace engine
