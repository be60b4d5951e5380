// The POSIX platform layer: library lookup (the Windows file name mapped to
// lib<stem>.so beside our own code), the toolkit override, message capture,
// progress redirect and the console session.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "interface/platform/platform.h"
#include "velmo_test_support.h"

namespace {

using velmo_test::MessageCapture;

// Exercises the platform layer directly: finding and loading a library, messages, progress output,
// the console and the clock. The path override, message sink and progress redirect are state of
// the whole process, so the tests that set them also put them back. The loading tests clear or set
// the override first, because it decides which file the toolkit name leads to.
TEST(LibraryLoading, WindowsFileNameFindsLibBesideOurCode) {
  velmo::setToolkitPathOverride(nullptr);
  // The fake toolkit is built into the folder of this program, which holds
  // the Velmocode code linked in statically.
  velmo::LibraryHandle lib = velmo::loadLibrary("fake_toolkit.dll");
  ASSERT_NE(lib, nullptr);
  EXPECT_NE(velmo::findSymbol(lib, "ENopen"), nullptr);
  EXPECT_EQ(velmo::findSymbol(lib, "ENnoSuchFunction"), nullptr);
  velmo::freeLibrary(lib);
}

TEST(LibraryLoading, MissingOrEmptyNamesGiveNoLibrary) {
  velmo::setToolkitPathOverride(nullptr);
  EXPECT_EQ(velmo::loadLibrary("no_such_library_anywhere.dll"), nullptr);
  EXPECT_EQ(velmo::loadLibrary(""), nullptr);
  EXPECT_EQ(velmo::loadLibrary(nullptr), nullptr);
  // A failed load can be passed straight on: looking up a name in no library gives null.
  EXPECT_EQ(velmo::findSymbol(nullptr, "ENopen"), nullptr);
}

TEST(LibraryLoading, OverrideStandsForTheToolkitOnly) {
  velmo::setToolkitPathOverride(FAKE_TOOLKIT_PATH);
  ASSERT_STREQ(velmo::toolkitPathOverride(), FAKE_TOOLKIT_PATH);
  // The toolkit name is matched without regard to case.
  for (const char* name : {"epanet2.dll", "EPANET2.DLL"}) {
    velmo::LibraryHandle lib = velmo::loadLibrary(name);
    ASSERT_NE(lib, nullptr) << name;
    // Only the fake has this function, so finding it proves that the override was used and not
    // some installed toolkit.
    EXPECT_NE(velmo::findSymbol(lib, "FakeToolkit_reset"), nullptr);
    velmo::freeLibrary(lib);
  }
  EXPECT_EQ(velmo::loadLibrary("no_such_library_anywhere.dll"), nullptr);

  velmo::setToolkitPathOverride("/no/such/folder/libepanet2.so");
  // A bad override is not replaced by a search elsewhere.
  EXPECT_EQ(velmo::loadLibrary("epanet2.dll"), nullptr);
  // An empty path clears the override just as null does.
  velmo::setToolkitPathOverride("");
  EXPECT_EQ(velmo::toolkitPathOverride(), nullptr);
  velmo::setToolkitPathOverride(nullptr);
  EXPECT_EQ(velmo::toolkitPathOverride(), nullptr);
}

TEST(Messages, SinkReceivesCaptionAndTextInsteadOfStandardError) {
  testing::internal::CaptureStderr();
  {
    // The inner block removes the sink before the captured standard error is read.
    MessageCapture capture;
    velmo::showMessage("text one", "Error");
    velmo::showMessage("text two", "Warning");
    ASSERT_EQ(capture.messages().size(), 2u);
    EXPECT_EQ(capture.messages()[0], (velmo_test::Message{"Error", "text one"}));
    EXPECT_EQ(capture.messages()[1], (velmo_test::Message{"Warning", "text two"}));
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Messages, WithoutSinkOneLineOnStandardError) {
#ifdef _WIN32
  // The skip returns from the test, so the POSIX checks below do not run on Windows.
  GTEST_SKIP() << "POSIX behaviour: Windows shows a message box";
#endif
  testing::internal::CaptureStderr();
  velmo::showMessage("LoadLibrary failed", "Error");
  // The caption is the second argument but comes first in the line.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: LoadLibrary failed\n");
}

TEST(Progress, RedirectAndRestore) {
  EXPECT_EQ(velmo::progressStream(), stdout);
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  velmo::setProgressRedirect(f);
  EXPECT_EQ(velmo::progressStream(), f);
  // Restored before the close, so that no later progress text goes to a closed stream.
  velmo::setProgressRedirect(nullptr);
  EXPECT_EQ(velmo::progressStream(), stdout);
  std::fclose(f);
}

TEST(Progress, PosixConsoleIsTheProcessOwnAndLeavesStdoutUsable) {
  velmo::ConsoleSession session = velmo::openConsole();
  EXPECT_FALSE(session.allocated);
  velmo::closeConsole(session);
  EXPECT_FALSE(session.allocated);
  // Writing an empty text tests the stream without adding to the output.
  EXPECT_GE(std::fprintf(stdout, "%s", ""), 0);
  EXPECT_EQ(std::ferror(stdout), 0);
}

TEST(Platform, SeparatorAndClock) {
#ifdef _WIN32
  EXPECT_EQ(velmo::pathSeparator(), '\\');
#else
  EXPECT_EQ(velmo::pathSeparator(), '/');
#endif
  const double a = velmo::elapsedMilliseconds();
  const double b = velmo::elapsedMilliseconds();
  // Two quick readings may be equal, so only a clock running backwards fails.
  EXPECT_LE(a, b);
}

}  // namespace
