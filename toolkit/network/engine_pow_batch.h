// pow over arrays, with the bits of the engine's powOf (engine_math.h) for
// every element: the solver forms the flow powers of many links at once.
#pragma once

namespace engine {

// out[i] = powOf(x[i], y[i]) for 0 <= i < n, bit for bit. With musl's libm
// on an x86-64 CPU that has AVX2, four elements are formed at a time by the
// same IEEE operations, in the same order, as musl's scalar pow (its non-FMA
// build); elements that need one of its special paths are formed by musl's
// pow itself. Elsewhere a plain loop over powOf. Returns the number of
// elements formed one at a time (n without the vector path). out must not
// overlap x or y.
int powBatch(const double* x, const double* y, double* out, int n);

// True where powBatch forms four elements at a time (musl build, AVX2 CPU).
bool powBatchVectorized();

}  // namespace engine
