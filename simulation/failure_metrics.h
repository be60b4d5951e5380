// FailureMetrics: one scenario's trace reduced to how long, how much and how
// widely the network failed in pressure, supply and contamination.
#pragma once

#include <cstdint>

namespace velmo {

// 13 four-byte values in this fixed order; passed and copied whole.
// Volumes in litres, durations in seconds, fractions between 0 and 1.
struct FailureMetrics {
  std::int32_t failureDurPressure;  // s with some counted node pressure-failed
  std::int32_t failureDurQuality;   // s with some counted node contaminated
  float affectedFracP;              // largest share of demand flow at failed nodes
  float affectedFracS;              // largest share of demand flow not supplied
  float affectedFracQ;              // largest share of supplied flow contaminated
  float totalDemand;                // L
  float totalSupplied;              // L
  float pFailPeriodDemand;          // L demanded in periods with pressure failure
  float qFailPeriodDemand;          // L demanded in periods with contamination
  float qFailPeriodSupplied;        // L supplied in periods with contamination
  float affectedVolP;               // L demanded at pressure-failed nodes
  float affectedVolS;               // L not supplied: totalDemand - totalSupplied
  float affectedVolQ;               // L of contaminated water supplied
};
static_assert(sizeof(float) == 4, "FailureMetrics holds four-byte reals");
static_assert(sizeof(FailureMetrics) == 13 * 4, "FailureMetrics is 13 four-byte values");

struct MetricsInputs {
  int stepCount = 0;
  int nodeCount = 0;
  const float* nodeBaseDemand = nullptr;  // [nodeCount], network flow unit
  float limPressure = 0.0f;               // R, network pressure unit
  float limContam = 0.0f;                 // L, mg/L
  const float* pressure = nullptr;        // [period][node] scenario run
  const float* demand = nullptr;          // [period][node] probe run
  const float* quality = nullptr;         // [period][node], read in mode 4 only
  const int* stepLengths = nullptr;       // [period], s
  float flowUnitFactor = 0.0f;            // L/s per flow unit
  int stressMode = 0;
};

// Single-precision sums in period order, then node order. Pressure failure
// is p < R; supply follows the square-root relation between 0 and R (none
// at negative pressure); contamination is q > L. R must be positive.
FailureMetrics computeFailureMetrics(const MetricsInputs& in);

}  // namespace velmo
