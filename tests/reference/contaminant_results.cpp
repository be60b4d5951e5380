// Writes the result files of a single contaminant-intrusion analysis from
// scenario traces recorded elsewhere (contaminant_analysis.mjs records them
// on epanet-js), with Velmocode's own failed-simulation test, metrics and
// result-file code, so that only the simulator differs from a Velmocode run.
// Usage: contaminant_results <results-folder>, the trace stream on stdin
// (binary, little-endian; the layout is written out in readHeader and
// readScenario below).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/result_file_set.h"
#include "preparation/network_inventory.h"
#include "preparation/pressure_units.h"
#include "simulation/failed_simulation.h"
#include "simulation/failure_metrics.h"

namespace {

constexpr int kContaminantMode = 4;

struct Header {
  int nodeCount = 0;
  int flowUnits = 0;
  int pressureUnits = -1;  // -1: the simulator does not tell
  float specificGravity = 1.0f;
  float requiredPressureMetres = 0.0f;
  float limContam = 0.0f;
  int simDuration = 0;
  std::vector<float> nodeBaseDemand;
};

struct Scenario {
  int runNumber = -1;  // -1 ends the stream
  int contaminatedNode = -1;  // 0-based; -1 for the unstressed run
  int stepCount = 0;
  int endTime = 0;
  int probeEndTime = 0;
  std::string reportFile;
  std::vector<int> stepLengths;
  std::vector<float> pressure, demand, quality;  // [stepCount][nodeCount]
};

template <class T>
bool readValues(T* values, std::size_t count) {
  return std::fread(values, sizeof(T), count, stdin) == count;
}

bool readInt(int& value) {
  std::int32_t v = 0;
  if (!readValues(&v, 1)) return false;
  value = v;
  return true;
}

// int32 nodeCount, flowUnits, pressureUnits; float32 specificGravity,
// requiredPressureMetres, limContam; int32 simDuration;
// float32[nodeCount] base demands.
bool readHeader(Header& h) {
  if (!readInt(h.nodeCount) || !readInt(h.flowUnits) || !readInt(h.pressureUnits)) return false;
  if (!readValues(&h.specificGravity, 1) || !readValues(&h.requiredPressureMetres, 1) ||
      !readValues(&h.limContam, 1) || !readInt(h.simDuration))
    return false;
  h.nodeBaseDemand.resize(static_cast<std::size_t>(h.nodeCount));
  return readValues(h.nodeBaseDemand.data(), h.nodeBaseDemand.size());
}

// int32 runNumber (-1: end), contaminatedNode, stepCount, endTime,
// probeEndTime, report path length, the path's bytes; int32[stepCount]
// step lengths; float32 tables of scenario pressure, probe demand and
// quality, [stepCount][nodeCount] each.
bool readScenario(const Header& h, Scenario& s) {
  if (!readInt(s.runNumber)) return false;
  if (s.runNumber < 0) return true;
  int pathLength = 0;
  if (!readInt(s.contaminatedNode) || !readInt(s.stepCount) || !readInt(s.endTime) ||
      !readInt(s.probeEndTime) || !readInt(pathLength) || pathLength < 0 || s.stepCount < 1)
    return false;
  s.reportFile.assign(static_cast<std::size_t>(pathLength), '\0');
  if (!readValues(s.reportFile.data(), s.reportFile.size())) return false;
  const std::size_t cells = static_cast<std::size_t>(s.stepCount) * h.nodeCount;
  s.stepLengths.resize(static_cast<std::size_t>(s.stepCount));
  s.pressure.resize(cells);
  s.demand.resize(cells);
  s.quality.resize(cells);
  std::vector<std::int32_t> lengths(s.stepLengths.size());
  if (!readValues(lengths.data(), lengths.size())) return false;
  for (std::size_t i = 0; i < lengths.size(); ++i) s.stepLengths[i] = lengths[i];
  return readValues(s.pressure.data(), cells) && readValues(s.demand.data(), cells) &&
         readValues(s.quality.data(), cells);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: contaminant_results <results-folder> < trace\n");
    return 2;
  }
  Header h;
  if (!readHeader(h)) {
    std::fprintf(stderr, "contaminant_results: bad trace header\n");
    return 1;
  }
  velmo::NetworkPressureUnits units;
  units.known = h.pressureUnits >= 0;
  if (units.known) units.code = h.pressureUnits;
  units.specificGravity = h.specificGravity;
  const float limPressure =
      velmo::requiredPressureInNetworkUnits(h.requiredPressureMetres, h.flowUnits, units);

  velmo::ResultFileSet files;
  if (!velmo::openResultFileSet(files, argv[1])) return 1;
  std::vector<int> flags(static_cast<std::size_t>(h.nodeCount), 0);
  for (;;) {
    Scenario s;
    if (!readScenario(h, s)) {
      std::fprintf(stderr, "contaminant_results: trace cut short\n");
      return 1;
    }
    if (s.runNumber < 0) break;
    std::fill(flags.begin(), flags.end(), 0);
    velmo::StressCounts counts;
    if (s.contaminatedNode >= 0 && s.contaminatedNode < h.nodeCount) {
      flags[static_cast<std::size_t>(s.contaminatedNode)] = 1;
      counts.contamNodes = 1;
    }
    velmo::saveStatusRow(files, kContaminantMode, flags.data(), h.nodeCount, s.runNumber);

    int failed = velmo::detectFailedSimulation(s.reportFile.c_str(), s.endTime, h.simDuration);
    if (s.probeEndTime < 3600LL * h.simDuration) failed = 1;
    std::remove(s.reportFile.c_str());

    velmo::MetricsInputs m;
    m.stepCount = s.stepCount;
    m.nodeCount = h.nodeCount;
    m.nodeBaseDemand = h.nodeBaseDemand.data();
    m.limPressure = limPressure;
    m.limContam = h.limContam;
    m.pressure = s.pressure.data();
    m.demand = s.demand.data();
    m.quality = s.quality.data();
    m.stepLengths = s.stepLengths.data();
    m.flowUnitFactor = velmo::flowUnitFactor(h.flowUnits);
    m.stressMode = kContaminantMode;
    const velmo::FailureMetrics metrics = velmo::computeFailureMetrics(m);
    velmo::writeRunResults(files, failed, counts, metrics, s.endTime);
    if (!velmo::flushResultFileSet(files)) return 1;
  }
  return velmo::closeResultFileSet(files) ? 0 : 1;
}
