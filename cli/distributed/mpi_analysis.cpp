// The analysis shared among MPI ranks (see mpi_analysis.h).
//
// Messages: the analysis set-up (network bytes and the scenario context) is
// broadcast to every rank; then each rank asks rank 0 for work (a request
// with its thread count), gets a block of scenarios, simulates it on its
// own workers and sends the records back, and asks again. Rank 0 hands out
// blocks as ranks ask, so a slow rank takes fewer. Rank 0 simulates too:
// a thread of its own serves it exactly as a remote rank does.
#include "cli/distributed/mpi_analysis.h"

#include <mpi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "analysis/analysis_session.h"
#include "analysis/parallel_scenarios.h"
#include "analysis/random_generator.h"
#include "cli/distributed/scenario_record.h"
#include "interface/platform/analysis_threads.h"
#include "interface/platform/platform.h"

namespace velmo::distributed {

bool mpiBuilt() { return true; }

namespace {

enum Tag { kRequestTag = 1, kResultsTag = 2, kFaultTag = 3, kWorkTag = 4 };

int worldRank = 0;
int worldSize = 1;
MPI_Comm toRoot = MPI_COMM_NULL;     // requests, records and faults for rank 0
MPI_Comm toRanks = MPI_COMM_NULL;    // blocks of work from rank 0
bool threadsFromUser = false;        // VELMO_THREADS chose the threads
std::string threadShare;             // the threads set here when it did not

// Every rank's own scenario-serving thread on rank 0 must not be offered to
// the distributor again when it starts its workers.
thread_local bool servingHere = false;

[[noreturn]] void endJob(const std::string& why) {
  std::FILE* progress = progressStream();
  std::fprintf(progress, "\nThe distributed analysis stopped here: %s\n", why.c_str());
  std::fflush(progress);
  // The progress log is written by the front end's line observer on a
  // thread of its own: it gets a moment before MPI_Abort ends the process.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::fprintf(stderr,
               "Error: %s. The analysis did not finish: its results folder is incomplete.\n",
               why.c_str());
  std::fflush(stderr);
  MPI_Abort(MPI_COMM_WORLD, 3);
  std::_Exit(3);
}

void check(int code, const char* what) {
  if (code == MPI_SUCCESS) return;
  char text[MPI_MAX_ERROR_STRING] = {};
  int length = 0;
  MPI_Error_string(code, text, &length);
  if (worldRank == 0) endJob(std::string("MPI ") + what + " failed: " + text);
  std::fprintf(stderr, "velmo rank %d: MPI %s failed: %s\n", worldRank, what, text);
  MPI_Abort(MPI_COMM_WORLD, 3);
  std::_Exit(3);
}

void sendBytes(const std::vector<char>& bytes, int to, int tag, MPI_Comm comm) {
  check(MPI_Send(bytes.data(), static_cast<int>(bytes.size()), MPI_BYTE, to, tag, comm),
        "send");
}

std::vector<char> receiveBytes(const MPI_Status& probed, MPI_Comm comm) {
  int size = 0;
  check(MPI_Get_count(&probed, MPI_BYTE, &size), "get_count");
  std::vector<char> bytes(static_cast<std::size_t>(size));
  check(MPI_Recv(bytes.data(), size, MPI_BYTE, probed.MPI_SOURCE, probed.MPI_TAG, comm,
                 MPI_STATUS_IGNORE),
        "receive");
  return bytes;
}

// Waits for a message by polling, so that a waiting rank leaves its cores
// to its workers (a blocking probe spins).
MPI_Status awaitMessage(int source, int tag, MPI_Comm comm) {
  MPI_Status probed;
  int arrived = 0;
  for (;;) {
    check(MPI_Iprobe(source, tag, comm, &arrived, &probed), "probe");
    if (arrived) return probed;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

void sendFault(const std::string& text) {
  Packer out;
  out.putText(text);
  sendBytes(out.bytes, 0, kFaultTag, toRoot);
}

// ---- Set-up -------------------------------------------------------------

// What a rank needs to simulate the analysis's scenarios as rank 0 would.
struct AnalysisSetup {
  int command = 0;  // 1: an analysis follows; 0: the job is over
  int stressMode = 0, simDuration = 0, systemFailStart = 0, systemFailDur = 0;
  int contamRate = 0, stepCapacity = 0, nodeCount = 0, flagCount = 0;
  int messageBufferSize = 0, threads = 0;
  float limPressure = 0, limContam = 0, demIncrease = 0;
  std::string toolkitPath;
  std::string network;  // the network file's bytes
};

void broadcastSetup(AnalysisSetup& s) {
  std::vector<char> bytes;
  if (worldRank == 0) {
    Packer out;
    for (int v : {s.command, s.stressMode, s.simDuration, s.systemFailStart, s.systemFailDur,
                  s.contamRate, s.stepCapacity, s.nodeCount, s.flagCount,
                  s.messageBufferSize, s.threads})
      out.putInt(v);
    for (float v : {s.limPressure, s.limContam, s.demIncrease}) out.putRaw(&v, sizeof v);
    out.putText(s.toolkitPath);
    out.putText(s.network);
    bytes = std::move(out.bytes);
  }
  long long size = static_cast<long long>(bytes.size());
  check(MPI_Bcast(&size, 1, MPI_LONG_LONG, 0, MPI_COMM_WORLD), "broadcast");
  bytes.resize(static_cast<std::size_t>(size));
  check(MPI_Bcast(bytes.data(), static_cast<int>(size), MPI_BYTE, 0, MPI_COMM_WORLD),
        "broadcast");
  if (worldRank == 0) return;
  Unpacker in{bytes.data(), bytes.data() + bytes.size()};
  for (int* v : {&s.command, &s.stressMode, &s.simDuration, &s.systemFailStart,
                 &s.systemFailDur, &s.contamRate, &s.stepCapacity, &s.nodeCount,
                 &s.flagCount, &s.messageBufferSize, &s.threads})
    *v = in.getInt();
  for (float* v : {&s.limPressure, &s.limContam, &s.demIncrease}) in.getRaw(v, sizeof *v);
  s.toolkitPath = in.getText();
  s.network = in.getText();
}

// ---- Serving scenarios (every rank) ---------------------------------------

// Asks rank 0 for blocks and simulates them on `threads` workers until rank
// 0 answers with an empty block.
void serveScenarios(const ToolkitBinding& binding, const ScenarioStepContext& context,
                    int stepCapacity, int nodeCount, int flagCount, int threads) {
  servingHere = true;
  auto pool =
      startParallelScenarios(binding, context, stepCapacity, nodeCount, flagCount, threads);
  servingHere = false;
  if (!pool) {
    sendFault("cannot create a toolkit project");
    return;
  }
  for (;;) {
    check(MPI_Send(&threads, 1, MPI_INT, 0, kRequestTag, toRoot), "send");
    const MPI_Status probed = awaitMessage(0, kWorkTag, toRanks);
    const std::vector<char> work = receiveBytes(probed, toRanks);
    Unpacker in{work.data(), work.data() + work.size()};
    const int batch = in.getInt();
    const int count = in.getInt();
    if (count <= 0) return;
    std::vector<ScenarioOrder> orders;
    for (int k = 0; k < count; ++k) orders.push_back(unpackOrder(in));

    Packer out;
    out.putInt(batch);
    out.putInt(count);
    const BuildScenario build = [&](int k, int* flags) {
      flagsFromOrder(orders[static_cast<std::size_t>(k)], flags, flagCount);
    };
    const CommitScenario keep = [&](int k, const CommittedScenario& scenario) {
      ScenarioRecord record;
      record.index = orders[static_cast<std::size_t>(k)].index;
      record.completed = scenario.completed;
      if (scenario.completed) record.outcome = *scenario.outcome;
      record.messages = *scenario.messages;
      packRecord(out, record);
      return CommitVerdict::GoOn;
    };
    runScenarioBatch(*pool, count, build, keep);
    sendBytes(out.bytes, 0, kResultsTag, toRoot);
  }
}

// ---- Rank 0: the distributor ----------------------------------------------

std::vector<char> readFileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

class MpiDistributor final : public ScenarioDistributor {
 public:
  bool start(const ToolkitBinding& binding, const ScenarioStepContext& context,
             int stepCapacity, int nodeCount, int flagCount) override {
    if (servingHere || !binding.projectApi || !context.inputs.networkFile) return false;
    std::ifstream probe(context.inputs.networkFile, std::ios::binary);
    if (!probe) return false;
    probe.close();
    const ScenarioInputs& in = context.inputs;
    AnalysisSetup s;
    s.command = 1;
    s.stressMode = in.stressMode;
    s.simDuration = in.simDuration;
    s.systemFailStart = in.systemFailStart;
    s.systemFailDur = in.systemFailDur;
    s.contamRate = in.contamRate;
    s.stepCapacity = stepCapacity;
    s.nodeCount = nodeCount;
    s.flagCount = flagCount;
    s.messageBufferSize = static_cast<int>(in.messageBufferSize);
    // Threads chosen by the user (also with --jobs) hold for every rank;
    // else each rank takes its share of its own machine.
    const char* chosen = std::getenv("VELMO_THREADS");
    s.threads = threadsFromUser || (chosen && threadShare != chosen) ? analysisThreadCount() : 0;
    s.limPressure = context.limPressure;
    s.limContam = context.limContam;
    s.demIncrease = in.demIncrease;
    if (const char* path = toolkitPathOverride()) s.toolkitPath = path;
    const std::vector<char> network = readFileBytes(in.networkFile);
    s.network.assign(network.begin(), network.end());
    broadcastSetup(s);

    binding_ = &binding;
    context_ = &context;
    stepCapacity_ = stepCapacity;
    nodeCount_ = nodeCount;
    flagCount_ = flagCount;
    lastRan_.reset();
    parked_.clear();
    outstanding_.assign(static_cast<std::size_t>(worldSize), 0);
    const int threads = analysisThreadCount();
    local_ = std::thread([this, threads] {
      serveScenarios(*binding_, *context_, stepCapacity_, nodeCount_, flagCount_, threads);
    });
    return true;
  }

  bool runBatch(int count, const BuildScenario& build, const CommitScenario& commit) override {
    ++batch_;
    count_ = count;
    built_ = 0;
    build_ = &build;
    orders_.clear();
    records_.clear();
    randomBefore_.assign(static_cast<std::size_t>(count), 0u);
    std::vector<std::pair<int, int>> waiting;
    waiting.swap(parked_);
    for (const auto& [rank, threads] : waiting) answerRequest(rank, threads);

    std::vector<int> flags(static_cast<std::size_t>(flagCount_), 0);
    for (int next = 0; next < count;) {
      auto ready = records_.find(next);
      if (ready == records_.end()) {
        handleNextMessage();
        continue;
      }
      const ScenarioRecord& record = ready->second;
      const ScenarioOrder& order = orders_.at(next);
      flagsFromOrder(order, flags.data(), flagCount_);
      const CommittedScenario scenario{flags.data(), record.completed, &record.outcome,
                                       &record.messages};
      const CommitVerdict verdict = commit(next, scenario);
      std::fflush(progressStream());  // the log says how far the analysis went
      if (verdict != CommitVerdict::StopBeforeRun) lastRan_ = order;
      if (verdict != CommitVerdict::GoOn) {
        if (built_ > next + 1)
          restoreRandomGeneratorState(randomBefore_[static_cast<std::size_t>(next + 1)]);
        build_ = nullptr;
        count_ = 0;
        return false;
      }
      records_.erase(ready);
      orders_.erase(next);
      ++next;
    }
    build_ = nullptr;
    count_ = 0;
    return true;
  }

  void stop() override {
    // Every rank ends with its request waiting and no block out.
    build_ = nullptr;
    count_ = 0;
    while (static_cast<int>(parked_.size()) < worldSize ||
           std::any_of(outstanding_.begin(), outstanding_.end(), [](int n) { return n > 0; }))
      handleNextMessage();
    for (const auto& waiting : parked_) sendBlock(waiting.first, {});
    parked_.clear();
    if (local_.joinable()) local_.join();
    writeCallerReport();
    orders_.clear();
    records_.clear();
  }

 private:
  // The caller's report file as a one-at-a-time run leaves it: the last
  // scenario that ran is simulated once more here, into that file.
  void writeCallerReport() {
    const char* report = context_->inputs.reportFile;
    if (!lastRan_ || !report || !*report) return;
    ToolkitProject project = nullptr;
    if (binding_->EN_createproject(&project) != 0 || !project) return;
    ScenarioTrace trace;
    allocateScenarioTrace(trace, stepCapacity_, nodeCount_);
    std::vector<int> flags(static_cast<std::size_t>(flagCount_), 0);
    flagsFromOrder(*lastRan_, flags.data(), flagCount_);
    std::vector<HeldMessage> shownBefore;  // shown already, at the commit
    holdMessagesOnThisThread(&shownBefore);
    ToolkitCallNotes notes;
    const ToolkitView view(*binding_, project, &notes);
    ScenarioOutcome outcome;
    evaluateScenario(view, context_->inputs, *context_, flags.data(), trace, outcome);
    holdMessagesOnThisThread(nullptr);
    binding_->EN_deleteproject(project);
    releaseScenarioTrace(trace);
  }

  void handleNextMessage() {
    const MPI_Status probed = awaitMessage(MPI_ANY_SOURCE, MPI_ANY_TAG, toRoot);
    const std::vector<char> bytes = receiveBytes(probed, toRoot);
    Unpacker in{bytes.data(), bytes.data() + bytes.size()};
    const int from = probed.MPI_SOURCE;
    if (probed.MPI_TAG == kFaultTag) endJob("rank " + std::to_string(from) + ": " + in.getText());
    if (probed.MPI_TAG == kRequestTag) {
      answerRequest(from, in.getInt());
      return;
    }
    const int batch = in.getInt();
    const int count = in.getInt();
    --outstanding_[static_cast<std::size_t>(from)];
    for (int k = 0; k < count; ++k) {
      ScenarioRecord record = unpackRecord(in);
      if (!in.ok) endJob("rank " + std::to_string(from) + " sent a damaged record");
      if (batch == batch_ && build_) records_[record.index] = std::move(record);
    }
  }

  // A block for a rank that asked, sized so that the batch's last blocks
  // are small (every rank finishes at about the same time); a rank that
  // asks when all is handed out waits for the next batch or the end.
  void answerRequest(int rank, int threads) {
    const int remaining = count_ - built_;
    if (!build_ || remaining <= 0) {
      parked_.emplace_back(rank, threads);
      return;
    }
    threads = std::max(threads, 1);
    const int share = remaining / (2 * worldSize);
    const int size = std::min(remaining, std::max(std::min(threads, remaining),
                                                  std::min(16 * threads, share)));
    std::vector<int> flags(static_cast<std::size_t>(flagCount_), 0);
    std::vector<ScenarioOrder> block;
    for (int k = 0; k < size; ++k, ++built_) {
      randomBefore_[static_cast<std::size_t>(built_)] = randomGeneratorState();
      (*build_)(built_, flags.data());
      block.push_back(orderFromFlags(built_, flags.data(), flagCount_));
      orders_[built_] = block.back();
    }
    ++outstanding_[static_cast<std::size_t>(rank)];
    sendBlock(rank, block);
  }

  void sendBlock(int rank, const std::vector<ScenarioOrder>& block) {
    Packer out;
    out.putInt(batch_);
    out.putInt(static_cast<int>(block.size()));
    for (const ScenarioOrder& order : block) packOrder(out, order);
    sendBytes(out.bytes, rank, kWorkTag, toRanks);
  }

  const ToolkitBinding* binding_ = nullptr;
  const ScenarioStepContext* context_ = nullptr;
  int stepCapacity_ = 0, nodeCount_ = 0, flagCount_ = 0;
  std::thread local_;
  int batch_ = 0;
  int count_ = 0;
  int built_ = 0;
  const BuildScenario* build_ = nullptr;  // set while a batch runs
  std::vector<unsigned int> randomBefore_;
  std::map<int, ScenarioOrder> orders_;    // built, not yet committed
  std::map<int, ScenarioRecord> records_;  // simulated, not yet committed
  std::vector<std::pair<int, int>> parked_;  // (rank, threads) waiting for work
  std::vector<int> outstanding_;             // blocks out per rank
  std::optional<ScenarioOrder> lastRan_;
};

// ---- Ranks other than 0 -------------------------------------------------

// A private folder for the rank's copy of the network and its report files.
std::string makePrivateFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmo-rank-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) return {};
  return name.data();
}

void serveAnalysis(const AnalysisSetup& s, const std::string& folder) {
  const std::string network = folder + "/network.inp";
  const std::string report = folder + "/report.txt";
  {
    std::ofstream out(network, std::ios::binary);
    out.write(s.network.data(), static_cast<std::streamsize>(s.network.size()));
    if (!out) {
      sendFault("cannot write " + network);
      return;
    }
  }
  setToolkitPathOverride(s.toolkitPath.empty() ? nullptr : s.toolkitPath.c_str());
  AnalysisParameters p;
  p.stressMode = s.stressMode;
  p.networkFile = network.c_str();
  p.resultsFolder = folder.c_str();
  p.reportFile = report.c_str();
  p.simDuration = s.simDuration;
  p.limPressure = 1.0f;  // rank 0 sends the converted limit
  p.systemFailStart = s.systemFailStart;
  p.systemFailDur = s.systemFailDur;
  p.limContam = s.limContam;
  p.demIncrease = s.demIncrease;
  p.contamRate = s.contamRate;
  std::vector<HeldMessage> held;
  holdMessagesOnThisThread(&held);
  AnalysisSession session;
  const bool prepared =
      prepareAnalysis(session, p, static_cast<std::size_t>(s.messageBufferSize));
  holdMessagesOnThisThread(nullptr);
  if (!prepared) {
    sendFault("could not prepare the network" +
              (held.empty() ? std::string() : ": " + held.front().text));
  } else {
    session.step.limPressure = s.limPressure;
    const int threads = s.threads > 0 ? s.threads : analysisThreadCount();
    serveScenarios(session.toolkit, session.step, s.stepCapacity, s.nodeCount, s.flagCount,
                   threads);
  }
  endAnalysis(session);
}

int runWorkerRank() {
  const std::string folder = makePrivateFolder();
  std::FILE* quiet = std::fopen("/dev/null", "w");
  setProgressRedirect(quiet);
  for (;;) {
    AnalysisSetup s;
    broadcastSetup(s);
    if (s.command != 1) break;
    if (folder.empty())
      sendFault("cannot create a private folder");
    else
      serveAnalysis(s, folder);
  }
  setProgressRedirect(nullptr);
  if (quiet) std::fclose(quiet);
  std::error_code ec;
  if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  return 0;
}

// Without a choice of threads, the ranks on one machine share its
// hardware threads.
void shareThreadsOnThisMachine() {
  threadsFromUser = std::getenv("VELMO_THREADS") != nullptr;
  MPI_Comm machine = MPI_COMM_NULL;
  MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, worldRank, MPI_INFO_NULL,
                      &machine);
  int ranksHere = 1;
  if (machine != MPI_COMM_NULL) {
    MPI_Comm_size(machine, &ranksHere);
    MPI_Comm_free(&machine);
  }
  if (threadsFromUser) return;
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  const unsigned share = std::max(1u, hardware / static_cast<unsigned>(ranksHere));
  threadShare = std::to_string(share);
  setenv("VELMO_THREADS", threadShare.c_str(), 1);
}

// mpirun ends every rank when one of them dies: rank 0 then says why.
const char kEndedMessage[] =
    "Error: the MPI job was ended before the analysis finished (a rank stopped, or the job "
    "was cancelled). The results folder is incomplete.\n";

void onJobEnded(int) {
  ssize_t written = write(STDERR_FILENO, kEndedMessage, sizeof kEndedMessage - 1);
  (void)written;
  _exit(3);
}

}  // namespace

int runUnderMpi(int argc, char** argv, const std::function<int()>& front) {
  int provided = 0;
  if (MPI_Init_thread(&argc, &argv, MPI_THREAD_MULTIPLE, &provided) != MPI_SUCCESS) {
    std::fprintf(stderr, "Error: MPI could not start\n");
    return 3;
  }
  MPI_Comm_rank(MPI_COMM_WORLD, &worldRank);
  MPI_Comm_size(MPI_COMM_WORLD, &worldSize);
  if (provided < MPI_THREAD_MULTIPLE) {
    if (worldRank == 0)
      std::fprintf(stderr, "Error: --mpi needs an MPI library with MPI_THREAD_MULTIPLE\n");
    MPI_Finalize();
    return 3;
  }
  MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
  MPI_Comm_dup(MPI_COMM_WORLD, &toRoot);
  MPI_Comm_dup(MPI_COMM_WORLD, &toRanks);
  shareThreadsOnThisMachine();

  int code = 0;
  if (worldRank == 0) {
    std::signal(SIGTERM, onJobEnded);
    std::signal(SIGINT, onJobEnded);
    MpiDistributor distributor;
    setScenarioDistributor(&distributor);
    code = front();
    setScenarioDistributor(nullptr);
    AnalysisSetup done;  // command 0: the job is over
    broadcastSetup(done);
  } else {
    code = runWorkerRank();
  }
  MPI_Comm_free(&toRoot);
  MPI_Comm_free(&toRanks);
  MPI_Finalize();
  return code;
}

}  // namespace velmo::distributed
