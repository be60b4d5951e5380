// Scenarios on worker threads against one scenario at a time: the whole
// results folder (result files, status files, summary files, the toolkit's
// report), the console and the messages must be byte for byte the same, for
// every stress mode, the single and the multiple analysis, any thread count
// (more threads than scenarios too), an error stop, a toolkit file error and
// a toolkit without the project API.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/random_generator.h"
#include "interface/velmocode.h"
#include "velmo_test_support.h"

namespace velmo_test {
namespace {

namespace fs = std::filesystem;

// What one analysis leaves behind.
struct Outcome {
  std::map<std::string, std::string> files;  // every file of the folder, bytes
  std::string console;
  std::vector<Message> messages;
  unsigned int generatorAfter = 0;
};

const std::string kSerialLine = "The toolkit has no project API: scenarios run one at a time\n";

// What differs between two outcomes, "" when nothing does. A console that
// says the toolkit has no project API is taken without that line (on a
// toolkit without it both runs are one at a time; the line has its own test).
std::string differences(const Outcome& serial, const Outcome& other) {
  std::string console = other.console;
  const std::size_t at = console.find(kSerialLine);
  if (at != std::string::npos) console.erase(at, kSerialLine.size());
  std::string out;
  for (const auto& [name, bytes] : serial.files) {
    const auto it = other.files.find(name);
    if (it == other.files.end()) out += " missing " + name;
    else if (it->second != bytes) out += " differs " + name;
  }
  for (const auto& [name, bytes] : other.files)
    if (!serial.files.count(name)) out += " extra " + name;
  if (console != serial.console) out += "\nconsole:\n" + console + "\nserial console:\n" + serial.console;
  if (!(other.messages == serial.messages)) {
    out += "\nmessages:";
    for (const Message& m : other.messages) out += " [" + m.caption + ": " + m.text + "]";
    out += "\nserial messages:";
    for (const Message& m : serial.messages) out += " [" + m.caption + ": " + m.text + "]";
  }
  if (other.generatorAfter != serial.generatorAfter) out += " generator state";
  return out;
}

std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A toolkit report with its clock readings ("Sat Dec 26 03:21:21 2026")
// blanked: two runs a second apart differ there and nowhere else.
std::string withoutClock(const std::string& report) {
  static const std::regex stamp("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9:]{8} [0-9]{4}");
  return std::regex_replace(report, stamp, "<clock>");
}

enum class Analysis { Single, MultipleAll, MultipleUpTo };

struct Case {
  const char* name;
  int stressMode;
  Analysis analysis;
  int simDuration = 6;
  int failStart = 1;
  int failDur = 3;
  int numRandom = 3;
  int maxMag = 3;
};

// Runs the analysis and the summary in a fresh folder with `threads`.
Outcome analyse(const std::string& network, const Case& c, const std::string& threads) {
  ThreadsScope scope(threads);
  const std::string folder = makeTempFolder();
  const std::string report = pathIn(folder, "report.txt");
  std::FILE* progress = std::tmpfile();
  velmo::setProgressRedirect(progress);
  Outcome out;
  {
    MessageCapture capture;
    Velmo_SaveInputs(1, 7, c.numRandom, 0.5f, 20.0f, 100, 50.0f, c.failDur, c.failStart,
                     c.stressMode, c.analysis == Analysis::Single ? 1 : 2, 0, folder.c_str(), 0,
                     c.simDuration, "Net", "Run", c.maxMag);
    velmo::seedRandom(5);  // the single analysis must not draw
    if (c.analysis == Analysis::Single) {
      Velmo_RunSingle(c.stressMode, 1, network.c_str(), folder.c_str(), report.c_str(),
                      c.simDuration, 20.0f, c.failStart, c.failDur, 0.5f, 50.0f, 100);
    } else {
      Velmo_RunMultiple(1, 7, 0, c.stressMode, c.analysis == Analysis::MultipleAll ? 2 : 3,
                        network.c_str(), folder.c_str(), report.c_str(), c.simDuration,
                        c.numRandom, 20.0f, c.failStart, c.failDur, 0.5f, 50.0f, 100, c.maxMag);
    }
    out.generatorAfter = velmo::randomGeneratorState();
    Velmo_ExtractSummary("Run", folder.c_str(), c.stressMode, c.numRandom);
    out.messages = capture.messages();
  }
  velmo::setProgressRedirect(nullptr);
  std::rewind(progress);
  char piece[512];
  while (std::fgets(piece, sizeof piece, progress)) out.console += piece;
  std::fclose(progress);
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    out.files[e.path().filename().string()] = bytesOf(e.path());
  out.files["report.txt"] = withoutClock(out.files["report.txt"]);
  fs::remove_all(folder);
  return out;
}

const char* const kThreadCounts[] = {"2", "3", "8", "40"};

// Serial first, then every thread count against it.
void expectSameAsSerial(const std::string& network, const Case& c,
                        const std::vector<std::string>& threads) {
  const Outcome serial = analyse(network, c, "1");
  ASSERT_GT(serial.files.size(), 20u);
  for (const std::string& t : threads)
    EXPECT_EQ(differences(serial, analyse(network, c, t)), "")
        << network << ", " << c.name << ", threads " << (t.empty() ? "all" : t);
}

const Case kFakeCases[] = {
    {"pipes_single", 1, Analysis::Single},
    {"pipes_all", 1, Analysis::MultipleAll},
    {"pipes_up_to", 1, Analysis::MultipleUpTo, 6, 1, 3, 4, 4},
    {"pumps_single", 2, Analysis::Single},
    {"pumps_all", 2, Analysis::MultipleAll},
    {"demand_single", 3, Analysis::Single},
    {"demand_all", 3, Analysis::MultipleAll},
    {"demand_up_to", 3, Analysis::MultipleUpTo, 6, 0, 2, 2, 2},
    {"contaminant_single", 4, Analysis::Single},
    {"contaminant_all", 4, Analysis::MultipleAll},
    {"contaminant_up_to", 4, Analysis::MultipleUpTo, 6, 2, 2, 3, 3},
};

class ParallelOnFake : public ::testing::TestWithParam<Case> {
 protected:
  FakeToolkitScope fake_{FAKE_TOOLKIT_PATH};
};

TEST_P(ParallelOnFake, SameFolderAsOneAtATime) {
  // Ten pipes give the pipe cases many scenarios per magnitude.
  if (GetParam().stressMode == 1) FakeToolkit_setVariant(FAKE_TOOLKIT_TEN_PIPES);
  expectSameAsSerial(FAKE_TOOLKIT_NETWORK, GetParam(),
                     {std::begin(kThreadCounts), std::end(kThreadCounts)});
  EXPECT_GT(FakeToolkit_projectsCreated(), 0) << "the parallel path did not run";
  EXPECT_EQ(FakeToolkit_projectsLive(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ParallelOnFake, ::testing::ValuesIn(kFakeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An error in the fourth scenario (the third pipe's: its probe closes link
// 5, the scenario run's ENopen fails), whichever worker runs it; or, on ten
// pipes, in the first combination of magnitude 2 with link 5 closed, after
// the random draws of that magnitude were made ahead. Codes 302 and 303 are
// file errors: the scenario is run once more alone first.
struct StopCase {
  const char* name;
  Analysis analysis;
  const char* call;
  int code;
  int closedAtLeast = 1;
};

class ParallelErrorStop : public ::testing::TestWithParam<StopCase> {
 protected:
  FakeToolkitScope fake_{FAKE_TOOLKIT_PATH};
};

TEST_P(ParallelErrorStop, SameFilesAndOneMessage) {
  const StopCase& s = GetParam();
  FakeToolkit_failAfterClosing(s.call, 5, s.closedAtLeast, s.code);
  if (s.closedAtLeast > 1) FakeToolkit_setVariant(FAKE_TOOLKIT_TEN_PIPES);
  Case c{s.name, 1, s.analysis};
  const Outcome serial = analyse(FAKE_TOOLKIT_NETWORK, c, "1");
  ASSERT_EQ(serial.messages.size(), 1u);
  for (const char* t : kThreadCounts)
    EXPECT_EQ(differences(serial, analyse(FAKE_TOOLKIT_NETWORK, c, t)), "") << t << " threads";
  EXPECT_GT(FakeToolkit_projectsCreated(), 0);
}

const StopCase kStops[] = {
    {"single_open", Analysis::Single, "ENopen", 200},
    {"single_open_file_error", Analysis::Single, "ENopen", 302},
    {"single_init", Analysis::Single, "ENinitH", 110},
    {"multiple_open", Analysis::MultipleAll, "ENopen", 200},
    {"multiple_open_file_error", Analysis::MultipleAll, "ENopen", 303},
    {"multiple_pairs_open", Analysis::MultipleAll, "ENopen", 200, 2},
    {"multiple_pairs_file_error", Analysis::MultipleAll, "ENopenH", 304, 2},
};
INSTANTIATE_TEST_SUITE_P(Stops, ParallelErrorStop, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

// A toolkit that lacks one function of the project API runs one scenario
// at a time, says so once on the console, and leaves the same files.
TEST(ParallelWithoutProjectApi, RunsOneAtATime) {
  for (const char* missing : {"EN_createproject", "EN_deleteproject", "EN_setcontrol"}) {
    Outcome reference, lacking;
    {
      FakeToolkitScope fake(FAKE_TOOLKIT_PATH);
      reference = analyse(FAKE_TOOLKIT_NETWORK, kFakeCases[1], "1");
    }
    {
      FakeToolkitScope fake(fakeToolkitWithout(missing));
      lacking = analyse(FAKE_TOOLKIT_NETWORK, kFakeCases[1], "4");
      EXPECT_EQ(FakeToolkit_projectsCreated(), 0) << missing;
    }
    const std::size_t at = lacking.console.find(kSerialLine);
    ASSERT_NE(at, std::string::npos) << missing;
    EXPECT_EQ(lacking.console.find(kSerialLine, at + 1), std::string::npos) << "said twice";
    EXPECT_EQ(differences(reference, lacking), "") << missing;
  }
}

#ifdef VELMO_ENGINE_LIBRARY
// Our engine, on our fixtures and, when they are there, on Net3 and ky4.
class ParallelOnEngine : public ::testing::TestWithParam<Case> {
 protected:
  ToolkitPathScope engine_{VELMO_ENGINE_LIBRARY};
};

TEST_P(ParallelOnEngine, FixtureNetworks) {
  for (const char* network : {"three_pipes_cv.inp", "pump_controls.inp"})
    expectSameAsSerial(std::string(VELMO_ANALYSIS_FIXTURES) + "/" + network, GetParam(),
                       {"2", "3", "8", "40"});
}

bool sharedNetworksThere() {
  const fs::path folder = VELMO_NETWORKS_DIR;
  return fs::exists(folder / "Net3.inp") && fs::exists(folder / "ky4.inp");
}

TEST_P(ParallelOnEngine, Net3) {
  if (!sharedNetworksThere()) GTEST_SKIP() << "no shared networks at " << VELMO_NETWORKS_DIR;
  Case c = GetParam();
  c.simDuration = 24;
  c.failStart = 6;
  c.failDur = 12;
  expectSameAsSerial(std::string(VELMO_NETWORKS_DIR) + "/Net3.inp", c, {"3", "8"});
}

// ky4 is large: the single analysis of every mode, over 6 hours, on all
// hardware threads.
class ParallelOnKy4 : public ParallelOnEngine {};

TEST_P(ParallelOnKy4, SingleAnalysis) {
  if (!sharedNetworksThere()) GTEST_SKIP() << "no shared networks at " << VELMO_NETWORKS_DIR;
#if defined(_WIN32)
  GTEST_SKIP() << "ky4 one scenario at a time takes too long under emulation; Net3 runs";
#elif defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ky4 one scenario at a time takes too long under ThreadSanitizer; Net3 runs";
#endif
  Case c = GetParam();
  c.simDuration = 6;
  c.failStart = 1;
  c.failDur = 3;
  expectSameAsSerial(std::string(VELMO_NETWORKS_DIR) + "/ky4.inp", c, {""});
}

const Case kKy4Cases[] = {
    {"pipes", 1, Analysis::Single},
    {"pumps", 2, Analysis::Single},
    {"demand", 3, Analysis::Single},
    {"contaminant", 4, Analysis::Single},
};
INSTANTIATE_TEST_SUITE_P(Modes, ParallelOnKy4, ::testing::ValuesIn(kKy4Cases),
                         [](const auto& info) { return std::string(info.param.name); });

const Case kEngineCases[] = {
    {"pipes_single", 1, Analysis::Single},
    {"pipes_up_to", 1, Analysis::MultipleUpTo, 6, 1, 3, 3, 2},
    {"pumps_single", 2, Analysis::Single},
    {"pumps_all", 2, Analysis::MultipleAll},
    {"demand_single", 3, Analysis::Single},
    {"demand_up_to", 3, Analysis::MultipleUpTo, 6, 1, 3, 3, 2},
    {"contaminant_single", 4, Analysis::Single},
    {"contaminant_up_to", 4, Analysis::MultipleUpTo, 6, 1, 3, 2, 2},
};
INSTANTIATE_TEST_SUITE_P(Modes, ParallelOnEngine, ::testing::ValuesIn(kEngineCases),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
}  // namespace velmo_test
