// Failure metrics of one scenario. Every sum is a float accumulated in the
// order periods then nodes, so that results round the same way on every
// platform (the 32-bit build uses SSE arithmetic for the same reason).
#include "simulation/failure_metrics.h"

#include <cmath>
#include <vector>

namespace velmo {

FailureMetrics computeFailureMetrics(const MetricsInputs& in) {
  FailureMetrics m{};
  const float f = in.flowUnitFactor;
  const float R = in.limPressure;
  const float L = in.limContam;
  const bool contaminant = in.stressMode == 4;

  // One period's volumes of its counted nodes, in node order, for the
  // period totals added once the period's flags are known.
  std::vector<float> demandVolume;
  std::vector<float> suppliedVolume;
  demandVolume.reserve(static_cast<std::size_t>(in.nodeCount));
  suppliedVolume.reserve(static_cast<std::size_t>(in.nodeCount));

  for (int i = 0; i < in.stepCount; ++i) {
    const std::size_t row = static_cast<std::size_t>(i) * static_cast<std::size_t>(in.nodeCount);
    const float dt = static_cast<float>(in.stepLengths[i]);
    float D = 0.0f, S = 0.0f, P = 0.0f, Q = 0.0f;
    bool pressureFailed = false, contaminated = false;
    demandVolume.clear();
    suppliedVolume.clear();

    for (int j = 0; j < in.nodeCount; ++j) {
      const float d = in.demand[row + j];
      if (!(d > 0.0f && in.nodeBaseDemand[j] > 0.0f)) continue;
      const float p = in.pressure[row + j];
      float deficit = 0.0f;
      if (p < R) {
        pressureFailed = true;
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
        contaminated = true;
        m.affectedVolQ += supplied * dt;
        Q += supplied;
      }
      m.totalDemand += f * d * dt;
      m.totalSupplied += supplied * dt;
      demandVolume.push_back(f * d * dt);
      suppliedVolume.push_back(supplied * dt);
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
    if (pressureFailed) {
      m.failureDurPressure += in.stepLengths[i];
      for (float v : demandVolume) m.pFailPeriodDemand += v;
    }
    if (contaminated) {
      m.failureDurQuality += in.stepLengths[i];
      for (std::size_t n = 0; n < demandVolume.size(); ++n) {
        m.qFailPeriodDemand += demandVolume[n];
        m.qFailPeriodSupplied += suppliedVolume[n];
      }
    }
  }
  m.affectedVolS = m.totalDemand - m.totalSupplied;
  return m;
}

}  // namespace velmo
