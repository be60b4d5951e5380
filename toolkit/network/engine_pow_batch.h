// pow over arrays, with the bits of the engine's powOf (engine_math.h) for
// every element: the solver forms the flow powers of many links at once.
#pragma once

namespace engine {

// out[i] = powOf(x[i], y[i]) for 0 <= i < n, bit for bit. With musl's libm
// on an x86-64 CPU that has AVX-512 (AVX2), eight (four) elements are formed
// at a time by the same IEEE operations, in the same order, as musl's scalar
// pow (its non-FMA build); elements that need one of its special paths are
// formed by musl's pow itself. Elsewhere a plain loop over powOf. Returns
// the number of elements formed one at a time (n without a vector path).
// out must not overlap x or y.
int powBatch(const double* x, const double* y, double* out, int n);

// The ways powBatch can form its elements, each wider one needing the CPU
// features of the ones before it.
enum class PowBatchPath { Scalar, Avx2, Avx512 };

// The path powBatch takes here: the widest this build and CPU have.
PowBatchPath powBatchPath();
bool powBatchHasPath(PowBatchPath path);
// powBatch on the given path (the scalar loop where this one is missing):
// for tests and benchmarks that compare the paths.
int powBatchOn(PowBatchPath path, const double* x, const double* y, double* out, int n);
const char* powBatchPathName(PowBatchPath path);

// True where powBatch forms several elements at a time.
bool powBatchVectorized();

}  // namespace engine
