// Power-law pipe coefficients, one at a time and four at a time. The vector
// path performs the scalar path's IEEE operations in the same order on each
// lane, choosing between the branches' results by masks: this file is built
// without FMA contraction, so every product and sum is rounded on its own
// as in the scalar code, and division and square root are exact roundings
// at any width.
#include "toolkit/hydraulics/power_law_pipes.h"

#include <cmath>

// Windows builds keep to the scalar path: GCC there cannot align the stack
// for 32-byte vectors it spills.
#if defined(__x86_64__) && !defined(_WIN32) && (defined(__GNUC__) || defined(__clang__))
#define ENGINE_PIPES_AVX2 1
#include <immintrin.h>
#endif

namespace engine {
namespace hydraulics {

void powerLawPipe(const PowerLawPipeArrays& a, double n, int k) {
  const double flow = a.flow[k];
  if (a.status[k] <= SolverLinkStatus::Closed) {
    a.p[k] = 1.0 / kBigCoeff;
    a.y[k] = flow;
    return;
  }
  const double q = std::fabs(flow);
  const double r = a.resistance[k];
  const double ml = a.minorLoss[k];
  double hgrad = n * r * a.flowPow[k].value;
  double hloss;
  if (hgrad < kMinGradient) {
    // Below the smallest gradient the loss is the straight line that meets
    // r q^n where n r q^(n-1) = kMinGradient: slope kMinGradient / n, so the
    // loss is continuous at the switch.
    hgrad = kMinGradient / n;
    hloss = hgrad * q;
  } else {
    hloss = hgrad * q / n;
  }
  if (ml > 0.0) {
    hloss += ml * q * q;
    hgrad += 2.0 * ml * q;
  }
  hloss *= flow < 0.0 ? -1.0 : 1.0;
  a.p[k] = 1.0 / hgrad;
  a.y[k] = hloss / hgrad;
}

namespace {

#if defined(ENGINE_PIPES_AVX2)

#define ENGINE_AVX2 __attribute__((target("avx2")))

// The mask of the four lanes from four 32-bit words (all ones or zero).
ENGINE_AVX2 inline __m256d laneMask(__m128i words) {
  return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(words));
}

ENGINE_AVX2 int powerLawPipesAvx2(const PowerLawPipeArrays& a, double n, int count) {
  static_assert(sizeof(SolverLinkStatus) == sizeof(std::int32_t), "statuses are read as 32-bit words");
  const __m256d nv = _mm256_set1_pd(n);
  const __m256d minGradient = _mm256_set1_pd(kMinGradient);
  const __m256d linearGradient = _mm256_set1_pd(kMinGradient / n);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d minusOne = _mm256_set1_pd(-1.0);
  const __m256d two = _mm256_set1_pd(2.0);
  const __m256d closedP = _mm256_set1_pd(1.0 / kBigCoeff);
  const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
  const __m128i closed = _mm_set1_epi32(static_cast<int>(SolverLinkStatus::Closed));
  const int whole = count & ~3;
  for (int k = 0; k < whole; k += 4) {
    const __m128i pipeWords = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.pipeMask + k));
    if (_mm_testz_si128(pipeWords, pipeWords)) continue;
    const __m256d pipe = laneMask(pipeWords);
    const __m128i statusWords = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.status + k));
    const __m256d open = laneMask(_mm_cmpgt_epi32(statusWords, closed));

    const __m256d flow = _mm256_loadu_pd(a.flow + k);
    const __m256d q = _mm256_and_pd(flow, absMask);
    const __m256d r = _mm256_loadu_pd(a.resistance + k);
    const __m256d ml = _mm256_loadu_pd(a.minorLoss + k);
    const __m256d power = _mm256_set_pd(a.flowPow[k + 3].value, a.flowPow[k + 2].value, a.flowPow[k + 1].value,
                                        a.flowPow[k].value);

    __m256d hgrad = _mm256_mul_pd(_mm256_mul_pd(nv, r), power);
    const __m256d linear = _mm256_cmp_pd(hgrad, minGradient, _CMP_LT_OQ);
    const __m256d curvedLoss = _mm256_div_pd(_mm256_mul_pd(hgrad, q), nv);
    const __m256d linearLoss = _mm256_mul_pd(linearGradient, q);
    hgrad = _mm256_blendv_pd(hgrad, linearGradient, linear);
    __m256d hloss = _mm256_blendv_pd(curvedLoss, linearLoss, linear);

    const __m256d minor = _mm256_cmp_pd(ml, zero, _CMP_GT_OQ);
    const __m256d withMinorLoss = _mm256_add_pd(hloss, _mm256_mul_pd(_mm256_mul_pd(ml, q), q));
    const __m256d withMinorGradient = _mm256_add_pd(hgrad, _mm256_mul_pd(_mm256_mul_pd(two, ml), q));
    hloss = _mm256_blendv_pd(hloss, withMinorLoss, minor);
    hgrad = _mm256_blendv_pd(hgrad, withMinorGradient, minor);

    const __m256d sign = _mm256_blendv_pd(one, minusOne, _mm256_cmp_pd(flow, zero, _CMP_LT_OQ));
    hloss = _mm256_mul_pd(hloss, sign);
    const __m256d p = _mm256_blendv_pd(closedP, _mm256_div_pd(one, hgrad), open);
    const __m256d y = _mm256_blendv_pd(flow, _mm256_div_pd(hloss, hgrad), open);

    const __m256i store = _mm256_castpd_si256(pipe);
    _mm256_maskstore_pd(a.p + k, store, p);
    _mm256_maskstore_pd(a.y + k, store, y);
  }
  return whole;
}

#undef ENGINE_AVX2

bool cpuHasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

#endif

}  // namespace

bool powerLawPipesVectorized() {
#if defined(ENGINE_PIPES_AVX2)
  return cpuHasAvx2();
#else
  return false;
#endif
}

void powerLawPipes(const PowerLawPipeArrays& a, double n, int count, bool vector) {
  int k = 0;
#if defined(ENGINE_PIPES_AVX2)
  if (vector && cpuHasAvx2()) k = powerLawPipesAvx2(a, n, count);
#else
  (void)vector;
#endif
  for (; k < count; ++k)
    if (a.pipeMask[k]) powerLawPipe(a, n, k);
}

}  // namespace hydraulics
}  // namespace engine
