// Batch pow with musl's bits. musl's pow (Szabolcs Nagy's, from Arm's
// optimized-routines) forms log(x) in two parts from a 128-entry table and a
// polynomial, multiplies by y in two parts, and takes exp of the product from
// another 128-entry table and a polynomial. The vector path below performs
// those steps for four lanes with AVX2, or eight with AVX-512 (AVX512F
// alone: its 64-bit shifts, compares and gathers): additions, subtractions and
// multiplications only, each rounded on its own (this file is built with
// -ffp-contract=off and no FMA target), in the grouping musl's C source
// gives them, with musl's own tables from the linked archive. A lane whose
// arguments or intermediate product would take one of musl's special paths
// (x not a positive normal number, |y| outside [2^-65, 2^63), a result that
// may overflow, underflow or be within 2^-54 of 1) is formed again by musl's
// scalar pow.
#include "toolkit/network/engine_pow_batch.h"

#include <cstdint>

#include "toolkit/network/engine_math.h"

#if defined(ENGINE_MUSL_LIBM) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ENGINE_POW_BATCH_VECTOR 1
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 intrinsics start their results from a self-initialised
// undefined vector, which -Wmaybe-uninitialized reports at every use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif
#endif

namespace engine {

#if defined(ENGINE_POW_BATCH_VECTOR)

// The layouts of musl's tables (pow_data.h, exp_data.h), read from the
// prefixed symbols of pow_data.lo and exp_data.lo.
struct MuslPowLogTable {
  double ln2hi, ln2lo;
  double poly[7];  // the log polynomial's coefficients past the first (1)
  struct Entry {
    double invc, pad, logc, logctail;
  } tab[128];
};
struct MuslExpTable {
  double invln2N, shift, negln2hiN, negln2loN;
  double poly[4];  // exp's polynomial, degrees 2 to 5
  double exp2Shift, exp2Poly[5];
  std::uint64_t tab[256];  // per k < 128: the tail and the scale's bits of 2^(k/128)
};

extern const MuslPowLogTable muslPowLogTable __asm__("engine_musl___pow_log_data") __attribute__((visibility("hidden")));
extern const MuslExpTable muslExpTable __asm__("engine_musl___exp_data") __attribute__((visibility("hidden")));

namespace {

constexpr std::uint64_t kLogOffset = 0x3fe6955500000000ULL;  // the table's interval starts at 0x1.69555p-1

#define ENGINE_AVX2 __attribute__((target("avx2")))

ENGINE_AVX2 inline __m256i u64(std::uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
ENGINE_AVX2 inline __m256d f64(double v) { return _mm256_set1_pd(v); }
ENGINE_AVX2 inline __m256d asDouble(__m256i v) { return _mm256_castsi256_pd(v); }
ENGINE_AVX2 inline __m256i asBits(__m256d v) { return _mm256_castpd_si256(v); }
ENGINE_AVX2 inline __m256d add(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }
ENGINE_AVX2 inline __m256d sub(__m256d a, __m256d b) { return _mm256_sub_pd(a, b); }
ENGINE_AVX2 inline __m256d mul(__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }
// All ones in the lanes where v lies outside [lo, hi] (small non-negative values).
ENGINE_AVX2 inline __m256i outside(__m256i v, long long lo, long long hi) {
  return _mm256_or_si256(_mm256_cmpgt_epi64(_mm256_set1_epi64x(lo), v), _mm256_cmpgt_epi64(v, _mm256_set1_epi64x(hi)));
}

// pow of four lanes; returns the mask of the lanes (bit l for lane l) whose
// out value must come from musl's scalar pow.
ENGINE_AVX2 int powFour(const double* x, const double* y, double* out) {
  const MuslPowLogTable& L = muslPowLogTable;
  const MuslExpTable& E = muslExpTable;
  __m256i ix = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
  __m256i iy = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y));

  // musl's main path: x's sign and exponent field in [0x001, 0x7fe], y's
  // exponent field in [0x3be, 0x43d]. Other lanes compute on harmless
  // stand-ins and are replaced afterwards.
  const __m256i topx = _mm256_srli_epi64(ix, 52);
  const __m256i topy = _mm256_and_si256(_mm256_srli_epi64(iy, 52), u64(0x7ff));
  __m256i special = _mm256_or_si256(outside(topx, 0x001, 0x7fe), outside(topy, 0x3be, 0x43d));
  ix = _mm256_blendv_epi8(ix, asBits(f64(1.5)), special);
  iy = _mm256_blendv_epi8(iy, asBits(f64(0.5)), special);

  // log(x) = k ln2 + log(c) + log1p(z/c - 1), x = 2^k z, c near z.
  const __m256i tmp = _mm256_sub_epi64(ix, u64(kLogOffset));
  const __m256i entry = _mm256_slli_epi64(_mm256_and_si256(_mm256_srli_epi64(tmp, 45), u64(127)), 2);
  // k = tmp >> 52 (arithmetic): the high word of each lane shifted by 20.
  const __m256i kWords = _mm256_permutevar8x32_epi32(_mm256_srai_epi32(tmp, 20), _mm256_setr_epi32(1, 3, 5, 7, 1, 3, 5, 7));
  const __m256d kd = _mm256_cvtepi32_pd(_mm256_castsi256_si128(kWords));
  const __m256i iz = _mm256_sub_epi64(ix, _mm256_and_si256(tmp, u64(0xfffULL << 52)));
  const __m256d z = asDouble(iz);
  const __m256d invc = _mm256_i64gather_pd(&L.tab[0].invc, entry, 8);
  const __m256d logc = _mm256_i64gather_pd(&L.tab[0].logc, entry, 8);
  const __m256d logctail = _mm256_i64gather_pd(&L.tab[0].logctail, entry, 8);

  // r = z/c - 1 from z split so that the products are exact.
  const __m256d zhi = asDouble(_mm256_and_si256(_mm256_add_epi64(iz, u64(1ULL << 31)), u64(~0ULL << 32)));
  const __m256d zlo = sub(z, zhi);
  const __m256d rhi = sub(mul(zhi, invc), f64(1.0));
  const __m256d rlo = mul(zlo, invc);
  const __m256d r = add(rhi, rlo);

  const __m256d t1 = add(mul(kd, f64(L.ln2hi)), logc);
  const __m256d t2 = add(t1, r);
  const __m256d lo1 = add(mul(kd, f64(L.ln2lo)), logctail);
  const __m256d lo2 = add(sub(t1, t2), r);

  const __m256d a0 = f64(L.poly[0]);
  const __m256d ar = mul(a0, r);
  const __m256d ar2 = mul(r, ar);
  const __m256d ar3 = mul(r, ar2);
  const __m256d arhi = mul(a0, rhi);
  const __m256d arhi2 = mul(rhi, arhi);
  const __m256d hi = add(t2, arhi2);
  const __m256d lo3 = mul(rlo, add(ar, arhi));
  const __m256d lo4 = add(sub(t2, hi), arhi2);
  const __m256d inner = add(f64(L.poly[5]), mul(r, f64(L.poly[6])));
  const __m256d middle = add(add(f64(L.poly[3]), mul(r, f64(L.poly[4]))), mul(ar2, inner));
  const __m256d outer = add(add(f64(L.poly[1]), mul(r, f64(L.poly[2]))), mul(ar2, middle));
  const __m256d p = mul(ar3, outer);
  const __m256d lo = add(add(add(add(lo1, lo2), lo3), lo4), p);
  const __m256d logHi = add(hi, lo);
  const __m256d logLo = add(sub(hi, logHi), lo);

  // y log(x) = ehi + elo, both factors split at bit 27.
  const __m256i mask27 = u64(~0ULL << 27);
  const __m256d yv = asDouble(iy);
  const __m256d yhi = asDouble(_mm256_and_si256(iy, mask27));
  const __m256d ylo = sub(yv, yhi);
  const __m256d lhi = asDouble(_mm256_and_si256(asBits(logHi), mask27));
  const __m256d llo = add(sub(logHi, lhi), logLo);
  const __m256d ehi = mul(yhi, lhi);
  const __m256d elo = add(mul(ylo, lhi), mul(yv, llo));

  // exp(ehi + elo) = 2^(k/128) exp(r): musl's main path for |ehi| in
  // [2^-54, 512), by its exponent field.
  const __m256i abstop = _mm256_and_si256(_mm256_srli_epi64(asBits(ehi), 52), u64(0x7ff));
  special = _mm256_or_si256(special, outside(abstop, 0x3c9, 0x407));
  const __m256d shift = f64(E.shift);
  __m256d kz = add(mul(f64(E.invln2N), ehi), shift);
  const __m256i ki = asBits(kz);
  kz = sub(kz, shift);
  __m256d re = add(add(ehi, mul(kz, f64(E.negln2hiN))), mul(kz, f64(E.negln2loN)));
  re = add(re, elo);
  const __m256i slot = _mm256_slli_epi64(_mm256_and_si256(ki, u64(127)), 1);
  const __m256i top = _mm256_slli_epi64(ki, 45);
  const __m256d tail = _mm256_i64gather_pd(reinterpret_cast<const double*>(E.tab), slot, 8);
  const __m256i sbits =
      _mm256_add_epi64(_mm256_i64gather_epi64(reinterpret_cast<const long long*>(E.tab + 1), slot, 8), top);
  const __m256d r2 = mul(re, re);
  const __m256d low = add(add(tail, re), mul(r2, add(f64(E.poly[0]), mul(re, f64(E.poly[1])))));
  const __m256d tmpE = add(low, mul(mul(r2, r2), add(f64(E.poly[2]), mul(re, f64(E.poly[3])))));
  const __m256d scale = asDouble(sbits);
  _mm256_storeu_pd(out, add(scale, mul(scale, tmpE)));
  return _mm256_movemask_pd(asDouble(special));
}

ENGINE_AVX2 int powBatchAvx2(const double* x, const double* y, double* out, int n) {
  int scalar = 0;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    int special = powFour(x + i, y + i, out + i);
    while (special != 0) {
      const int lane = __builtin_ctz(static_cast<unsigned>(special));
      out[i + lane] = engine_musl_pow(x[i + lane], y[i + lane]);
      special &= special - 1;
      ++scalar;
    }
  }
  for (; i < n; ++i, ++scalar) out[i] = engine_musl_pow(x[i], y[i]);
  return scalar;
}

#undef ENGINE_AVX2

#define ENGINE_AVX512 __attribute__((target("avx512f")))

ENGINE_AVX512 inline __m512i u64x8(std::uint64_t v) { return _mm512_set1_epi64(static_cast<long long>(v)); }
ENGINE_AVX512 inline __m512d f64x8(double v) { return _mm512_set1_pd(v); }
ENGINE_AVX512 inline __m512d asDouble(__m512i v) { return _mm512_castsi512_pd(v); }
ENGINE_AVX512 inline __m512i asBits(__m512d v) { return _mm512_castpd_si512(v); }
ENGINE_AVX512 inline __m512d add(__m512d a, __m512d b) { return _mm512_add_pd(a, b); }
ENGINE_AVX512 inline __m512d sub(__m512d a, __m512d b) { return _mm512_sub_pd(a, b); }
ENGINE_AVX512 inline __m512d mul(__m512d a, __m512d b) { return _mm512_mul_pd(a, b); }
// The lanes where v lies outside [lo, hi].
ENGINE_AVX512 inline __mmask8 outside(__m512i v, long long lo, long long hi) {
  return _mm512_cmplt_epi64_mask(v, _mm512_set1_epi64(lo)) | _mm512_cmpgt_epi64_mask(v, _mm512_set1_epi64(hi));
}

// The same steps as powFour, operation for operation, on eight lanes; lanes
// outside `active` are neither read nor written (the stand-ins take their
// place). Returns the mask of the active lanes that must come from musl's
// scalar pow.
ENGINE_AVX512 __mmask8 powEight(const double* x, const double* y, double* out, __mmask8 active) {
  const MuslPowLogTable& L = muslPowLogTable;
  const MuslExpTable& E = muslExpTable;
  __m512i ix = _mm512_maskz_loadu_epi64(active, x);
  __m512i iy = _mm512_maskz_loadu_epi64(active, y);

  const __m512i topx = _mm512_srli_epi64(ix, 52);
  const __m512i topy = _mm512_and_si512(_mm512_srli_epi64(iy, 52), u64x8(0x7ff));
  __mmask8 special = outside(topx, 0x001, 0x7fe) | outside(topy, 0x3be, 0x43d);
  ix = _mm512_mask_blend_epi64(special, ix, asBits(f64x8(1.5)));
  iy = _mm512_mask_blend_epi64(special, iy, asBits(f64x8(0.5)));

  const __m512i tmp = _mm512_sub_epi64(ix, u64x8(kLogOffset));
  const __m512i entry = _mm512_slli_epi64(_mm512_and_si512(_mm512_srli_epi64(tmp, 45), u64x8(127)), 2);
  // k = tmp >> 52 fits 32 bits: narrowed, then converted exactly.
  const __m512d kd = _mm512_cvtepi32_pd(_mm512_cvtepi64_epi32(_mm512_srai_epi64(tmp, 52)));
  const __m512i iz = _mm512_sub_epi64(ix, _mm512_and_si512(tmp, u64x8(0xfffULL << 52)));
  const __m512d z = asDouble(iz);
  const __m512d invc = _mm512_i64gather_pd(entry, &L.tab[0].invc, 8);
  const __m512d logc = _mm512_i64gather_pd(entry, &L.tab[0].logc, 8);
  const __m512d logctail = _mm512_i64gather_pd(entry, &L.tab[0].logctail, 8);

  const __m512d zhi = asDouble(_mm512_and_si512(_mm512_add_epi64(iz, u64x8(1ULL << 31)), u64x8(~0ULL << 32)));
  const __m512d zlo = sub(z, zhi);
  const __m512d rhi = sub(mul(zhi, invc), f64x8(1.0));
  const __m512d rlo = mul(zlo, invc);
  const __m512d r = add(rhi, rlo);

  const __m512d t1 = add(mul(kd, f64x8(L.ln2hi)), logc);
  const __m512d t2 = add(t1, r);
  const __m512d lo1 = add(mul(kd, f64x8(L.ln2lo)), logctail);
  const __m512d lo2 = add(sub(t1, t2), r);

  const __m512d a0 = f64x8(L.poly[0]);
  const __m512d ar = mul(a0, r);
  const __m512d ar2 = mul(r, ar);
  const __m512d ar3 = mul(r, ar2);
  const __m512d arhi = mul(a0, rhi);
  const __m512d arhi2 = mul(rhi, arhi);
  const __m512d hi = add(t2, arhi2);
  const __m512d lo3 = mul(rlo, add(ar, arhi));
  const __m512d lo4 = add(sub(t2, hi), arhi2);
  const __m512d inner = add(f64x8(L.poly[5]), mul(r, f64x8(L.poly[6])));
  const __m512d middle = add(add(f64x8(L.poly[3]), mul(r, f64x8(L.poly[4]))), mul(ar2, inner));
  const __m512d outer = add(add(f64x8(L.poly[1]), mul(r, f64x8(L.poly[2]))), mul(ar2, middle));
  const __m512d p = mul(ar3, outer);
  const __m512d lo = add(add(add(add(lo1, lo2), lo3), lo4), p);
  const __m512d logHi = add(hi, lo);
  const __m512d logLo = add(sub(hi, logHi), lo);

  const __m512i mask27 = u64x8(~0ULL << 27);
  const __m512d yv = asDouble(iy);
  const __m512d yhi = asDouble(_mm512_and_si512(iy, mask27));
  const __m512d ylo = sub(yv, yhi);
  const __m512d lhi = asDouble(_mm512_and_si512(asBits(logHi), mask27));
  const __m512d llo = add(sub(logHi, lhi), logLo);
  const __m512d ehi = mul(yhi, lhi);
  const __m512d elo = add(mul(ylo, lhi), mul(yv, llo));

  const __m512i abstop = _mm512_and_si512(_mm512_srli_epi64(asBits(ehi), 52), u64x8(0x7ff));
  special |= outside(abstop, 0x3c9, 0x407);
  const __m512d shift = f64x8(E.shift);
  __m512d kz = add(mul(f64x8(E.invln2N), ehi), shift);
  const __m512i ki = asBits(kz);
  kz = sub(kz, shift);
  __m512d re = add(add(ehi, mul(kz, f64x8(E.negln2hiN))), mul(kz, f64x8(E.negln2loN)));
  re = add(re, elo);
  const __m512i slot = _mm512_slli_epi64(_mm512_and_si512(ki, u64x8(127)), 1);
  const __m512i top = _mm512_slli_epi64(ki, 45);
  const __m512d tail = _mm512_i64gather_pd(slot, reinterpret_cast<const double*>(E.tab), 8);
  const __m512i sbits = _mm512_add_epi64(_mm512_i64gather_epi64(slot, reinterpret_cast<const long long*>(E.tab + 1), 8), top);
  const __m512d r2 = mul(re, re);
  const __m512d low = add(add(tail, re), mul(r2, add(f64x8(E.poly[0]), mul(re, f64x8(E.poly[1])))));
  const __m512d tmpE = add(low, mul(mul(r2, r2), add(f64x8(E.poly[2]), mul(re, f64x8(E.poly[3])))));
  const __m512d scale = asDouble(sbits);
  _mm512_mask_storeu_pd(out, active, add(scale, mul(scale, tmpE)));
  return special & active;
}

// The last n % 8 elements go through the vector path too, in masked lanes.
ENGINE_AVX512 int powBatchAvx512(const double* x, const double* y, double* out, int n) {
  int scalar = 0;
  for (int i = 0; i < n; i += 8) {
    const int lanes = n - i < 8 ? n - i : 8;
    unsigned special = powEight(x + i, y + i, out + i, static_cast<__mmask8>((1u << lanes) - 1));
    while (special != 0) {
      const int lane = __builtin_ctz(special);
      out[i + lane] = engine_musl_pow(x[i + lane], y[i + lane]);
      special &= special - 1;
      ++scalar;
    }
  }
  return scalar;
}

#undef ENGINE_AVX512

int powBatchScalar(const double* x, const double* y, double* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = engine_musl_pow(x[i], y[i]);
  return n > 0 ? n : 0;
}

PowBatchPath bestPath() {
  static const PowBatchPath best = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return PowBatchPath::Avx512;
    if (__builtin_cpu_supports("avx2")) return PowBatchPath::Avx2;
    return PowBatchPath::Scalar;
  }();
  return best;
}

}  // namespace

bool powBatchHasPath(PowBatchPath path) { return path <= bestPath(); }

PowBatchPath powBatchPath() { return bestPath(); }

int powBatchOn(PowBatchPath path, const double* x, const double* y, double* out, int n) {
  if (!powBatchHasPath(path)) path = PowBatchPath::Scalar;
  switch (path) {
    case PowBatchPath::Avx512: return powBatchAvx512(x, y, out, n);
    case PowBatchPath::Avx2: return powBatchAvx2(x, y, out, n);
    case PowBatchPath::Scalar: break;
  }
  return powBatchScalar(x, y, out, n);
}

int powBatch(const double* x, const double* y, double* out, int n) { return powBatchOn(bestPath(), x, y, out, n); }

#else

bool powBatchHasPath(PowBatchPath path) { return path == PowBatchPath::Scalar; }

PowBatchPath powBatchPath() { return PowBatchPath::Scalar; }

int powBatchOn(PowBatchPath, const double* x, const double* y, double* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = powOf(x[i], y[i]);
  return n > 0 ? n : 0;
}

int powBatch(const double* x, const double* y, double* out, int n) {
  return powBatchOn(PowBatchPath::Scalar, x, y, out, n);
}

#endif

bool powBatchVectorized() { return powBatchPath() != PowBatchPath::Scalar; }

const char* powBatchPathName(PowBatchPath path) {
  switch (path) {
    case PowBatchPath::Avx512: return "AVX-512";
    case PowBatchPath::Avx2: return "AVX2";
    case PowBatchPath::Scalar: break;
  }
  return "scalar loop";
}

}  // namespace engine
