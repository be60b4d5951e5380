// The gradient method's coefficients of pipes under a power-law head loss
// (Hazen-Williams, Chezy-Manning), formed for many pipes at once: their
// divisions are most of the per-trial cost of a coefficient pass, and four
// of them go in the time of one.
#pragma once

#include <cstdint>

#include "toolkit/hydraulics/solver_workspace.h"

namespace engine {
namespace hydraulics {

// Per link, the arrays the pass reads and writes, all indexed by link.
// pipeMask is all ones for a pipe or check-valve pipe and 0 for any other
// link. flowPow must hold |flow|^(n - 1) for every open pipe, as
// headlossCoefficients' gathering pass leaves it.
struct PowerLawPipeArrays {
  const double* flow;
  const SolverLinkStatus* status;
  const std::int32_t* pipeMask;
  const double* resistance;
  const double* minorLoss;
  const PowMemo* flowPow;
  double* p;
  double* y;
};

// p and y of pipe k with head-loss exponent n: a closed pipe's, or an open
// one's from R |q|^n + Km q^2, linear below the smallest gradient.
void powerLawPipe(const PowerLawPipeArrays& a, double n, int k);

// powerLawPipe for every pipe among links [0, count), with the same bits;
// links that are not pipes are left alone. Four links at a time where the
// build and CPU have AVX2, unless `vector` is false.
void powerLawPipes(const PowerLawPipeArrays& a, double n, int count, bool vector = true);

// True where powerLawPipes forms four links at a time.
bool powerLawPipesVectorized();

}  // namespace hydraulics
}  // namespace engine
