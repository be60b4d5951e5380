// Sparse LDL^T solver set-up and per-trial solution.
#include "toolkit/hydraulics/sparse_system.h"

#include <algorithm>

#include <Eigen/OrderingMethods>

namespace engine {
namespace hydraulics {

void buildSparseSystem(SparseSystem& system, int size, const std::vector<std::pair<int, int>>& pairs) {
  using SpMat = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;
  system.size = size;
  system.position.assign(size, 0);
  system.unknownAt.assign(size, 0);
  system.diagonalSlot.assign(size, -1);
  system.rhs = Eigen::VectorXd::Zero(size);
  system.solution = Eigen::VectorXd::Zero(size);
  system.analysed = false;
  if (size == 0) {
    system.matrix.resize(0, 0);
    return;
  }

  // Fill-reducing ordering from the full symmetric pattern.
  std::vector<Eigen::Triplet<double, int>> entries;
  entries.reserve(size + 2 * pairs.size());
  for (int i = 0; i < size; ++i) entries.emplace_back(i, i, 1.0);
  for (const auto& p : pairs) {
    if (p.first == p.second) continue;
    entries.emplace_back(p.first, p.second, 1.0);
    entries.emplace_back(p.second, p.first, 1.0);
  }
  SpMat full(size, size);
  full.setFromTriplets(entries.begin(), entries.end());
  Eigen::AMDOrdering<int> amd;
  Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> inverse;
  amd(full, inverse);  // inverse.indices()[newRow] = old unknown
  for (int r = 0; r < size; ++r) {
    int unknown = inverse.indices()[r];
    system.unknownAt[r] = unknown;
    system.position[unknown] = r;
  }

  // Upper triangle of the permuted pattern.
  entries.clear();
  for (int i = 0; i < size; ++i) entries.emplace_back(i, i, 0.0);
  for (const auto& p : pairs) {
    if (p.first == p.second) continue;
    int a = system.position[p.first], b = system.position[p.second];
    entries.emplace_back(std::min(a, b), std::max(a, b), 0.0);
  }
  system.matrix.resize(size, size);
  system.matrix.setFromTriplets(entries.begin(), entries.end());
  system.matrix.makeCompressed();
  for (int i = 0; i < size; ++i) {
    int r = system.position[i];
    const int* begin = system.matrix.innerIndexPtr() + system.matrix.outerIndexPtr()[r];
    const int* end = system.matrix.innerIndexPtr() + system.matrix.outerIndexPtr()[r + 1];
    const int* at = std::lower_bound(begin, end, r);
    system.diagonalSlot[i] = static_cast<int>(at - system.matrix.innerIndexPtr());
  }
  system.factor.analyzePattern(system.matrix);
  system.analysed = true;
}

int offDiagonalSlot(const SparseSystem& system, int a, int b) {
  if (a == b || a < 0 || b < 0) return -1;
  int ra = system.position[a], rb = system.position[b];
  int row = std::min(ra, rb), col = std::max(ra, rb);
  const int* inner = system.matrix.innerIndexPtr();
  const int* begin = inner + system.matrix.outerIndexPtr()[col];
  const int* end = inner + system.matrix.outerIndexPtr()[col + 1];
  const int* at = std::lower_bound(begin, end, row);
  if (at == end || *at != row) return -1;
  return static_cast<int>(at - inner);
}

int factorAndSolve(SparseSystem& system) {
  if (system.size == 0) return -1;
  system.factor.factorize(system.matrix);
  const auto& d = system.factor.vectorD();
  if (system.factor.info() != Eigen::Success) {
    for (int r = 0; r < system.size; ++r)
      if (!(d[r] > 0.0)) return system.unknownAt[r];
    return system.unknownAt[0];
  }
  for (int r = 0; r < system.size; ++r)
    if (!(d[r] > 0.0)) return system.unknownAt[r];
  system.solution = system.factor.solve(system.rhs);
  return -1;
}

}  // namespace hydraulics
}  // namespace engine
