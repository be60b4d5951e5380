// The installation test behind Velmo_TestRun: the toolkit loads, offers the
// whole analysis set, and runs the network through a full hydraulic and
// water-quality simulation.
#pragma once

namespace velmo {

constexpr int kTestRunPassed = 0;
constexpr int kTestRunLoadFailed = 1;     // no library, or an entry point missing
constexpr int kTestRunToolkitFailed = 2;  // a toolkit call failed (its message shown)

// Shows only the failing toolkit call's message; the installation message
// for kTestRunLoadFailed is the export's.
int runInstallationTest(const char* networkFile, const char* reportFile);

}  // namespace velmo
