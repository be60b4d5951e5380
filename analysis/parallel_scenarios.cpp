// Worker threads for an analysis's scenarios (see parallel_scenarios.h).
#include "analysis/parallel_scenarios.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "analysis/random_generator.h"
#include "analysis/resume_replay.h"
#include "simulation/scenario_trace.h"

namespace velmo {

const char* const kSerialToolkitLine =
    "The toolkit has no project API: scenarios run one at a time\n";

void showHeldMessages(const std::vector<HeldMessage>& messages) {
  for (const HeldMessage& m : messages) showMessage(m.text.c_str(), m.caption.c_str());
}

namespace {

struct Worker {
  ToolkitProject project = nullptr;
  ScenarioTrace trace;
  std::thread thread;
};

// One scenario in flight. A slot is reused only after its scenario has been
// committed, so its report file holds that scenario's report until then.
struct Slot {
  std::vector<int> flags;
  unsigned int randomBefore = 0;  // generator state before this scenario was built
  bool done = false;
  bool completed = false;
  ScenarioOutcome outcome;
  ToolkitCallNotes notes;
  std::vector<HeldMessage> messages;
  std::string report;
  ScenarioInputs inputs;  // the analysis's, with the slot's report file
};

// The report file of slot i beside the caller's ("" stays "": no report).
std::string slotReportName(const char* callerReport, int i) {
  if (!callerReport || !*callerReport) return "";
  return std::string(callerReport) + ".w" + std::to_string(i);
}

bool copyFile(const std::string& from, const char* to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) return false;
  std::FILE* out = std::fopen(to, "wb");
  if (!out) {
    std::fclose(in);
    return false;
  }
  char buffer[8192];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, n, out);
  std::fclose(in);
  std::fclose(out);
  return true;
}

}  // namespace

namespace {
ScenarioDistributor* installedDistributor = nullptr;
}  // namespace

void setScenarioDistributor(ScenarioDistributor* distributor) {
  installedDistributor = distributor;
}
ScenarioDistributor* scenarioDistributor() { return installedDistributor; }

struct ParallelScenarios {
  ScenarioDistributor* distributor = nullptr;  // set: batches run there
  const ToolkitBinding* binding = nullptr;
  const ScenarioStepContext* context = nullptr;
  std::vector<Worker> workers;
  std::vector<Slot> slots;

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<int> queue;  // slots waiting for a worker, in run order
  int running = 0;
  bool paused = false;
  bool shuttingDown = false;
  int lastReportSlot = -1;  // slot of the last committed scenario that ran
};

namespace {

// Simulates the slot's scenario on `worker`'s project and trace; the
// messages shown meanwhile are held in the slot.
void simulateSlot(ParallelScenarios& pool, Worker& worker, Slot& slot) {
  slot.outcome = ScenarioOutcome{};
  slot.notes = ToolkitCallNotes{};
  slot.messages.clear();
  holdMessagesOnThisThread(&slot.messages);
  const ToolkitView view(*pool.binding, worker.project, &slot.notes);
  slot.completed = evaluateScenario(view, slot.inputs, *pool.context, slot.flags.data(),
                                    worker.trace, slot.outcome);
  holdMessagesOnThisThread(nullptr);
}

void workerLoop(ParallelScenarios& pool, Worker& worker) {
  std::unique_lock<std::mutex> lock(pool.mutex);
  for (;;) {
    pool.changed.wait(lock, [&] {
      return pool.shuttingDown || (!pool.paused && !pool.queue.empty());
    });
    if (pool.shuttingDown) return;
    Slot& slot = pool.slots[static_cast<std::size_t>(pool.queue.front())];
    pool.queue.pop_front();
    ++pool.running;
    lock.unlock();
    simulateSlot(pool, worker, slot);
    lock.lock();
    slot.done = true;
    --pool.running;
    pool.changed.notify_all();
  }
}

// Waits until no worker simulates; with `pause`, none starts another.
void quiesce(ParallelScenarios& pool, bool pause) {
  std::unique_lock<std::mutex> lock(pool.mutex);
  if (pause) pool.paused = true;
  pool.changed.wait(lock, [&] { return pool.running == 0; });
}

void resume(ParallelScenarios& pool) {
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.paused = false;
  }
  pool.changed.notify_all();
}

// Scratch files of scenarios that ran side by side may have met: the
// scenario is simulated once more with nothing else running, so that its
// outcome is the one a run on its own gives.
void simulateAlone(ParallelScenarios& pool, Slot& slot) {
  quiesce(pool, true);
  simulateSlot(pool, pool.workers.front(), slot);
  resume(pool);
}

void stopParallel(ParallelScenarios* pool) {
  if (pool->distributor) {
    pool->distributor->stop();
    delete pool;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(pool->mutex);
    pool->shuttingDown = true;
    pool->queue.clear();
  }
  pool->changed.notify_all();
  for (Worker& w : pool->workers)
    if (w.thread.joinable()) w.thread.join();
  for (Worker& w : pool->workers) {
    if (w.project) pool->binding->EN_deleteproject(w.project);
    releaseScenarioTrace(w.trace);
  }
  // The caller's report file ends as a one-at-a-time run leaves it: with the
  // report of the last scenario that ran.
  const char* callerReport = pool->context->inputs.reportFile;
  if (pool->lastReportSlot >= 0 && callerReport && *callerReport)
    copyFile(pool->slots[static_cast<std::size_t>(pool->lastReportSlot)].report, callerReport);
  for (const Slot& s : pool->slots)
    if (!s.report.empty()) std::remove(s.report.c_str());
  delete pool;
}

}  // namespace

std::unique_ptr<ParallelScenarios, void (*)(ParallelScenarios*)> startParallelScenarios(
    const ToolkitBinding& binding, const ScenarioStepContext& context, int stepCapacity,
    int nodeCount, int flagCount, int threads) {
  std::unique_ptr<ParallelScenarios, void (*)(ParallelScenarios*)> pool(new ParallelScenarios,
                                                                        &stopParallel);
  pool->binding = &binding;
  pool->context = &context;
  if (installedDistributor &&
      installedDistributor->start(binding, context, stepCapacity, nodeCount, flagCount)) {
    pool->distributor = installedDistributor;
    return pool;
  }
  pool->workers.resize(static_cast<std::size_t>(std::max(threads, 1)));
  for (Worker& w : pool->workers) {
    if (binding.EN_createproject(&w.project) != 0 || !w.project) {
      w.project = nullptr;
      return {nullptr, &stopParallel};  // the deleter of `pool` tidies up
    }
    allocateScenarioTrace(w.trace, stepCapacity, nodeCount);
  }
  // Two scenarios per worker in flight, so that a worker need not wait for
  // the commit of a slow scenario before it starts another; one slot more
  // keeps the last committed scenario's report until the next commit.
  pool->slots.resize(pool->workers.size() * 2 + 1);
  for (std::size_t i = 0; i < pool->slots.size(); ++i) {
    Slot& s = pool->slots[i];
    s.flags.assign(static_cast<std::size_t>(std::max(flagCount, 0)), 0);
    s.report = slotReportName(context.inputs.reportFile, static_cast<int>(i));
    s.inputs = context.inputs;
    s.inputs.reportFile = s.report.c_str();
  }
  for (Worker& w : pool->workers) {
    Worker* worker = &w;
    ParallelScenarios* p = pool.get();
    w.thread = std::thread([p, worker] { workerLoop(*p, *worker); });
  }
  return pool;
}

bool runScenarioBatch(ParallelScenarios& pool, int count, const BuildScenario& build,
                      const CommitScenario& commit) {
  if (pool.distributor) return pool.distributor->runBatch(count, build, commit);
  const int window = static_cast<int>(pool.slots.size());
  int built = 0;
  for (int i = 0; i < count; ++i) {
    while (built < count && built - i < window - 1) {
      Slot& s = pool.slots[static_cast<std::size_t>(built % window)];
      s.randomBefore = randomGeneratorState();
      build(built, s.flags.data());
      // A resumed analysis's scenario already on disk is not simulated again.
      if (takeReplayedOutcome(s.outcome)) {
        s.done = s.completed = true;
        s.notes = ToolkitCallNotes{};
        s.messages.clear();
        ++built;
        continue;
      }
      {
        std::lock_guard<std::mutex> lock(pool.mutex);
        s.done = false;
        pool.queue.push_back(built % window);
      }
      pool.changed.notify_one();
      ++built;
    }
    Slot& slot = pool.slots[static_cast<std::size_t>(i % window)];
    {
      std::unique_lock<std::mutex> lock(pool.mutex);
      pool.changed.wait(lock, [&] { return slot.done; });
    }
    if (slot.notes.fileError != 0) simulateAlone(pool, slot);
    const CommittedScenario scenario{slot.flags.data(), slot.completed, &slot.outcome,
                                     &slot.messages};
    const CommitVerdict verdict = commit(i, scenario);
    if (verdict != CommitVerdict::StopBeforeRun) pool.lastReportSlot = i % window;
    if (verdict == CommitVerdict::GoOn) continue;

    // The analysis ends here: what was built ahead is dropped, and the
    // generator stands where it would after building scenario i alone.
    {
      std::lock_guard<std::mutex> lock(pool.mutex);
      pool.queue.clear();
    }
    quiesce(pool, false);
    if (built > i + 1)
      restoreRandomGeneratorState(
          pool.slots[static_cast<std::size_t>((i + 1) % window)].randomBefore);
    return false;
  }
  return true;
}

}  // namespace velmo
