// The working state of one analysis call and the set-up and tear-down steps
// that both drivers take around their combination loops: argument checks,
// binding, preparation pass, sizing run, result file set, tables and
// failure-flag vectors, progress console, and the per-combination progress
// line and magnitude check.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "analysis/parallel_scenarios.h"
#include "analysis/result_file_set.h"
#include "analysis/scenario_step.h"
#include "interface/platform/platform.h"
#include "interface/platform/toolkit_binding.h"
#include "preparation/network_inventory.h"
#include "simulation/scenario_trace.h"

namespace velmo {

// The analysis parameters that both drivers take.
struct AnalysisParameters {
  int stressMode = 0;
  const char* networkFile = nullptr;
  const char* resultsFolder = nullptr;
  const char* reportFile = nullptr;
  int simDuration = 0;       // h
  float limPressure = 0.0f;  // m, as the caller gives it
  int systemFailStart = 0;   // h
  int systemFailDur = 0;     // h
  float limContam = 0.0f;    // mg/L
  float demIncrease = 0.0f;  // percent
  int contamRate = 0;
};

struct AnalysisSession {
  ToolkitBinding toolkit;
  bool bound = false;
  NetworkInventory inventory;
  int elementCount = 0;  // N of the stress mode
  const char* resultsFolder = nullptr;
  ScenarioStepContext step;
  ScenarioTrace trace;
  ResultFileSet files;
  bool filesOpen = false;
  ConsoleSession console;
  bool consoleOpen = false;
  std::vector<int> pipeFlags, pumpFlags, demandFlags, contamFlags;
};

// Rejects, with one message each and before anything is written, a stress
// mode outside 1 to 4 and a required pressure that is not a positive
// finite number (the supply relation divides by it).
bool checkAnalysisArguments(int stressMode, float limPressure, std::size_t messageBufferSize);

// Binds the analysis set and runs the preparation pass (inventory files
// written, limPressure converted to the network's pressure unit); sets N.
bool prepareAnalysis(AnalysisSession& session, const AnalysisParameters& parameters,
                     std::size_t messageBufferSize);

// Sizing run (stepCapacity = capacityFactor x its periods), result file set
// opened, trace and the four failure-flag vectors allocated (all 0).
bool startAnalysis(AnalysisSession& session, int capacityFactor);

// Opens the progress console and prints "Starting analysis...".
void openProgress(AnalysisSession& session);

// The workers of the analysis, once its progress console is open: started
// when more than one thread is asked for and the toolkit has the project
// API; null for the one-at-a-time path (which, when threads were asked for
// but the toolkit has no project API, says so on the console). The workers
// end, and their files go, when the pointer is released, before
// endAnalysis. With workers, the session's own trace is released (each
// worker has its own).
using AnalysisWorkers = std::unique_ptr<ParallelScenarios, void (*)(ParallelScenarios*)>;
AnalysisWorkers startWorkers(AnalysisSession& session);

// Releases, in order, the console, the result file set, the tables and the
// binding: the same at the normal end and at an error stop.
void endAnalysis(AnalysisSession& session);

// The failure-flag vector of the session's stress mode.
std::vector<int>& stressFlags(AnalysisSession& session);

// The progress line that opens a stress magnitude.
void printMagnitudeStart(int magnitude);

// What both drivers do once a combination's failure flags are built: count
// the stressed elements into `counts`, print the progress line and check the
// magnitude. False when the check stops the analysis.
bool announceCombination(const AnalysisSession& session, int magnitude, int combination,
                         int combinationCount, StressCounts& counts);

}  // namespace velmo
