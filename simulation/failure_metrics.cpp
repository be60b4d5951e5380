// Failure metrics of one scenario. Every sum is a float accumulated in the
// order periods then nodes, so that results round the same way on every
// platform (the 32-bit build uses SSE arithmetic for the same reason).
#include "simulation/failure_metrics.h"

#include <cmath>
#include <cstddef>

namespace velmo {

namespace {

// A node counts in a period when it has a demand then and a base demand.
inline bool counted(const MetricsInputs& in, std::size_t row, int j) {
  return in.demand[row + j] > 0.0f && in.nodeBaseDemand[j] > 0.0f;
}

}  // namespace

FailureMetrics computeFailureMetrics(const MetricsInputs& in) {
  FailureMetrics m{};
  const float f = in.flowUnitFactor;
  const float R = in.limPressure;
  const float L = in.limContam;
  const bool contaminant = in.stressMode == 4;

  for (int i = 0; i < in.stepCount; ++i) {
    const std::size_t row = static_cast<std::size_t>(i) * static_cast<std::size_t>(in.nodeCount);
    const float dt = static_cast<float>(in.stepLengths[i]);

    // Whether the period failed is known first, so that its volumes go
    // straight into the failed-period totals, in the same node order as
    // the other sums.
    bool pressureFailed = false, contaminated = false;
    for (int j = 0; j < in.nodeCount; ++j) {
      if (!counted(in, row, j)) continue;
      if (in.pressure[row + j] < R) pressureFailed = true;
      if (contaminant && in.quality[row + j] > L) contaminated = true;
    }

    float D = 0.0f, S = 0.0f, P = 0.0f, Q = 0.0f;
    for (int j = 0; j < in.nodeCount; ++j) {
      if (!counted(in, row, j)) continue;
      const float d = in.demand[row + j];
      const float p = in.pressure[row + j];
      float deficit = 0.0f;
      if (p < R) {
        deficit = R - p;
        m.affectedVolP += f * d * dt;
        P += f * d;
      }
      if (p < 0.0f) deficit = R;
      const float share = 1.0f - deficit / R;
      const float supplied = f * d * std::sqrt(share > 0.0f ? share : 0.0f);
      D += f * d;
      S += supplied;
      if (contaminant && in.quality[row + j] > L) {
        m.affectedVolQ += supplied * dt;
        Q += supplied;
      }
      const float demandVolume = f * d * dt;
      const float suppliedVolume = supplied * dt;
      m.totalDemand += demandVolume;
      m.totalSupplied += suppliedVolume;
      if (pressureFailed) m.pFailPeriodDemand += demandVolume;
      if (contaminated) {
        m.qFailPeriodDemand += demandVolume;
        m.qFailPeriodSupplied += suppliedVolume;
      }
    }

    // A ratio that cannot be formed (D or S zero) changes nothing.
    if (D != 0.0f) {
      const float fracP = P / D;
      if (fracP > m.affectedFracP) m.affectedFracP = fracP;
      const float fracS = (D - S) / D;
      if (fracS > m.affectedFracS) m.affectedFracS = fracS;
    }
    if (S != 0.0f) {
      const float fracQ = Q / S;
      if (fracQ > m.affectedFracQ) m.affectedFracQ = fracQ;
    }
    if (pressureFailed) m.failureDurPressure += in.stepLengths[i];
    if (contaminated) m.failureDurQuality += in.stepLengths[i];
  }
  m.affectedVolS = m.totalDemand - m.totalSupplied;
  return m;
}

}  // namespace velmo
