// The symmetric positive definite system A h = f of the gradient method,
// solved by Eigen's sparse LDL^T. The non-zero pattern is fixed by the
// node-link graph, so the fill-reducing ordering (AMD) and the symbolic
// analysis are done once per network; every trial only refills the values
// and refactors numerically, without allocating.
#pragma once

#include <utility>
#include <vector>

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>

namespace engine {
namespace hydraulics {

struct SparseSystem {
  int size = 0;
  // Upper triangle of the permuted matrix P A P^T, column-major; values are
  // written directly through slots into matrix.valuePtr().
  Eigen::SparseMatrix<double, Eigen::ColMajor, int> matrix;
  std::vector<int> position;   // unknown -> row of the permuted matrix
  std::vector<int> unknownAt;  // permuted row -> unknown
  std::vector<int> diagonalSlot;  // per unknown
  Eigen::SimplicialLDLT<Eigen::SparseMatrix<double, Eigen::ColMajor, int>, Eigen::Upper,
                        Eigen::NaturalOrdering<int>>
      factor;
  Eigen::VectorXd rhs;       // indexed by permuted row
  Eigen::VectorXd solution;  // indexed by permuted row
  bool analysed = false;
};

// Builds the pattern (diagonal plus one entry per pair) and runs the ordering
// and symbolic analysis. Pairs of unknowns may repeat (parallel links).
void buildSparseSystem(SparseSystem& system, int size, const std::vector<std::pair<int, int>>& pairs);

// Slot of the off-diagonal entry of two distinct unknowns (-1 if absent).
int offDiagonalSlot(const SparseSystem& system, int a, int b);

inline double* systemValues(SparseSystem& system) { return system.matrix.valuePtr(); }
inline void clearSystem(SparseSystem& system) {
  if (system.matrix.nonZeros() > 0) std::fill(system.matrix.valuePtr(), system.matrix.valuePtr() + system.matrix.nonZeros(), 0.0);
  system.rhs.setZero();
}
inline void addToRhs(SparseSystem& system, int unknown, double value) { system.rhs[system.position[unknown]] += value; }
inline double solutionOf(const SparseSystem& system, int unknown) { return system.solution[system.position[unknown]]; }

// Factorises and solves. Returns -1 on success, otherwise the unknown whose
// pivot was not positive (the matrix is ill-conditioned there).
int factorAndSolve(SparseSystem& system);

}  // namespace hydraulics
}  // namespace engine
