// Scenarios on worker threads. When the toolkit offers the project API, an
// analysis simulates the scenarios of a batch (a stress magnitude, whose
// combinations are all known before any of them runs) side by side, one
// toolkit project, one trace and one report file per worker, and hands the
// outcomes back strictly in run order, so that the result files, the console
// and the messages are exactly those of a run that simulates them one after
// the other.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "analysis/scenario_step.h"
#include "interface/platform/analysis_threads.h"
#include "interface/platform/platform.h"
#include "interface/platform/toolkit_binding.h"

namespace velmo {

// Text of the progress line that an analysis prints when it runs its
// scenarios one at a time although more threads were asked for.
extern const char* const kSerialToolkitLine;

struct ParallelScenarios;

// Starts `threads` workers for scenarios of `context` with flag vectors of
// `flagCount` entries; each worker gets its own project and a trace of
// stepCapacity x nodeCount. Null (nothing started) when a project cannot be
// created.
std::unique_ptr<ParallelScenarios, void (*)(ParallelScenarios*)> startParallelScenarios(
    const ToolkitBinding& binding, const ScenarioStepContext& context, int stepCapacity,
    int nodeCount, int flagCount, int threads);

// One scenario handed back for its commit.
struct CommittedScenario {
  const int* flags;
  bool completed;                              // false: an error stop in this scenario
  const ScenarioOutcome* outcome;              // when completed
  const std::vector<HeldMessage>* messages;    // shown while it ran, held back
};

// Shows the held messages, in the order they were shown.
void showHeldMessages(const std::vector<HeldMessage>& messages);

enum class CommitVerdict {
  GoOn,
  StopAfterRun,   // the analysis ends with this scenario (it ran)
  StopBeforeRun   // the analysis ends before this scenario would have run
};

using BuildScenario = std::function<void(int index, int* flags)>;
using CommitScenario = std::function<CommitVerdict(int index, const CommittedScenario&)>;

// Runs the `count` scenarios of one batch. build(i, flags) fills scenario
// i's flags, in order of i and on this thread, possibly before the scenarios
// before it are committed; commit is called on this thread in order of i.
// A scenario that met a toolkit file error is first run again alone. Returns
// false when a commit ended the analysis: the scenarios built ahead are then
// discarded and the random generator goes back to where it stood after
// building the last committed one.
bool runScenarioBatch(ParallelScenarios& pool, int count, const BuildScenario& build,
                      const CommitScenario& commit);

// A layer that simulates the batches somewhere else (other processes) in
// this process's place. Installed, it is offered every analysis: when start
// accepts, runScenarioBatch hands it each batch, under the same contract
// (build and commit on the calling thread, commits in run order, the
// generator restored after a stop, the caller's report file left as a
// one-at-a-time run leaves it), and stop is called when the workers end.
class ScenarioDistributor {
 public:
  virtual ~ScenarioDistributor() = default;
  virtual bool start(const ToolkitBinding& binding, const ScenarioStepContext& context,
                     int stepCapacity, int nodeCount, int flagCount) = 0;
  virtual bool runBatch(int count, const BuildScenario& build,
                        const CommitScenario& commit) = 0;
  virtual void stop() = 0;
};

// Installs (or, with null, removes) the distributor; the caller keeps it.
void setScenarioDistributor(ScenarioDistributor* distributor);
ScenarioDistributor* scenarioDistributor();

}  // namespace velmo
