// Binding the toolkit by name: every set binds from a full library, a
// missing entry point of a set names itself and releases the library, and a
// library that does not load says so.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interface/platform/toolkit_binding.h"
#include "interface/velmocode.h"
#include "velmo_test_support.h"

namespace {

using velmo::BindResult;
using velmo::ToolkitBinding;
using velmo::ToolkitSet;
using velmo_test::FakeToolkitScope;
using velmo_test::Message;
using velmo_test::MessageCapture;

// Published lookup order of each set.
const std::vector<std::string> kAnalysisSet = {
    "ENopen",  "ENclose",  "ENgetcount", "ENgetlinkid", "ENgetlinktype", "ENgetnodeid",    "ENsettimeparam",
    "ENgetflowunits", "ENgetcontrol", "ENgettimeparam", "ENgetnodevalue", "ENopenH", "ENinitH", "ENrunH",
    "ENnextH", "ENcloseH", "ENopenQ", "ENinitQ", "ENrunQ", "ENnextQ", "ENcloseQ"};

// One toolkit set with the entry points it must bind. The names stand in lookup order, and the
// first one matters: it is the name reported when a library has none of them.
struct SetCase {
  const char* label;
  ToolkitSet set;
  std::vector<std::string> names;
};

// The table is built on the first call and lives to the end of the program, so references into it
// stay valid. MissingCase refers to its rows by index, so the order here decides which set an
// index means.
const std::vector<SetCase>& setCases() {
  static const std::vector<SetCase> cases = {
      {"Analysis", ToolkitSet::Analysis, kAnalysisSet},
      {"PipeFailure", ToolkitSet::PipeFailure, {"ENsetlinkvalue", "ENclose"}},
      {"PumpFailure", ToolkitSet::PumpFailure, {"ENsetlinkvalue", "ENclose", "ENsetcontrol"}},
      {"Demand", ToolkitSet::Demand, {"ENsetnodevalue", "ENclose"}},
      {"Contaminant",
       ToolkitSet::Contaminant,
       {"ENsetnodevalue", "ENclose", "ENaddpattern", "ENsetpattern", "ENgetpatternindex", "ENsetqualtype"}},
  };
  return cases;
}

// The table's slot for a published name.
const void* slot(const ToolkitBinding& b, const std::string& name) {
  const void* p = nullptr;
  // The slots have different function types, so a generic lambda takes each one and copies its
  // bits into a plain pointer, where a direct cast is not guaranteed by the language. It relies on
  // function and data pointers having the same size. An unbound slot comes out as null.
  auto take = [&](auto fn) { std::memcpy(&p, &fn, sizeof p); };
  if (name == "ENopen") take(b.ENopen);
  else if (name == "ENclose") take(b.ENclose);
  else if (name == "ENgetcount") take(b.ENgetcount);
  else if (name == "ENgetlinkid") take(b.ENgetlinkid);
  else if (name == "ENgetlinktype") take(b.ENgetlinktype);
  else if (name == "ENgetnodeid") take(b.ENgetnodeid);
  else if (name == "ENsettimeparam") take(b.ENsettimeparam);
  else if (name == "ENgetflowunits") take(b.ENgetflowunits);
  else if (name == "ENgetcontrol") take(b.ENgetcontrol);
  else if (name == "ENgettimeparam") take(b.ENgettimeparam);
  else if (name == "ENgetnodevalue") take(b.ENgetnodevalue);
  else if (name == "ENopenH") take(b.ENopenH);
  else if (name == "ENinitH") take(b.ENinitH);
  else if (name == "ENrunH") take(b.ENrunH);
  else if (name == "ENnextH") take(b.ENnextH);
  else if (name == "ENcloseH") take(b.ENcloseH);
  else if (name == "ENopenQ") take(b.ENopenQ);
  else if (name == "ENinitQ") take(b.ENinitQ);
  else if (name == "ENrunQ") take(b.ENrunQ);
  else if (name == "ENnextQ") take(b.ENnextQ);
  else if (name == "ENcloseQ") take(b.ENcloseQ);
  else if (name == "ENsetlinkvalue") take(b.ENsetlinkvalue);
  else if (name == "ENsetcontrol") take(b.ENsetcontrol);
  else if (name == "ENsetnodevalue") take(b.ENsetnodevalue);
  else if (name == "ENaddpattern") take(b.ENaddpattern);
  else if (name == "ENsetpattern") take(b.ENsetpattern);
  else if (name == "ENgetpatternindex") take(b.ENgetpatternindex);
  else if (name == "ENsetqualtype") take(b.ENsetqualtype);
  else ADD_FAILURE() << "unknown name " << name;
  // A name missing from the chain fails the test and returns null, so it cannot pass unnoticed as
  // an unbound slot.
  return p;
}

// The 21 analysis names and the seven used only by the stress sets, 28 in all. A new entry point
// has to be added here and in slot(), otherwise the tests cannot notice it being bound in the
// wrong set.
const std::vector<std::string> kAllNames = {
    "ENopen",  "ENclose",  "ENgetcount", "ENgetlinkid", "ENgetlinktype", "ENgetnodeid", "ENsettimeparam",
    "ENgetflowunits", "ENgetcontrol", "ENgettimeparam", "ENgetnodevalue", "ENopenH", "ENinitH", "ENrunH",
    "ENnextH", "ENcloseH", "ENopenQ", "ENinitQ", "ENrunQ", "ENnextQ", "ENcloseQ", "ENsetlinkvalue",
    "ENsetcontrol", "ENsetnodevalue", "ENaddpattern", "ENsetpattern", "ENgetpatternindex", "ENsetqualtype"};

bool inSet(const SetCase& c, const std::string& name) {
  for (const std::string& n : c.names)
    if (n == name) return true;
  return false;
}

TEST(BindToolkit, EverySetBindsExactlyItsEntryPoints) {
  FakeToolkitScope fake;
  for (const SetCase& c : setCases()) {
    MessageCapture capture;
    // A fresh binding for each set, so no pointer from the set before can be mistaken for a bound
    // one.
    ToolkitBinding b;
    ASSERT_EQ(velmo::bindToolkit(b, c.set, true), BindResult::Bound) << c.label;
    EXPECT_NE(b.library, nullptr);
    for (const std::string& name : kAllNames) {
      // Checks both directions at once: names of the set must be bound and the others must stay
      // null. For Demand that means two bound slots and 26 null ones.
      EXPECT_EQ(slot(b, name) != nullptr, inSet(c, name)) << c.label << " " << name;
    }
    EXPECT_TRUE(capture.messages().empty());
    velmo::releaseToolkit(b);
    EXPECT_EQ(b.library, nullptr);
    // Release must clear the pointers as well as the handle, since a pointer kept after it would
    // lead into a library no longer held.
    EXPECT_EQ(slot(b, c.names[0]), nullptr);
  }
}

TEST(BindToolkit, BoundPointersReachTheLibrary) {
  FakeToolkitScope fake;
  ToolkitBinding b;
  ASSERT_EQ(velmo::bindToolkit(b, ToolkitSet::Analysis, true), BindResult::Bound);
  int count = -1;
  EXPECT_EQ(b.ENopen(FAKE_TOOLKIT_NETWORK, "", ""), 0);
  EXPECT_EQ(b.ENgetcount(velmo::kNodeCount, &count), 0);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(b.ENclose(), 0);
  // The scope reset the counts at the start, so 1 is the call made above. It is read through the
  // control functions and not the binding, which shows that both reach the same loaded library.
  EXPECT_EQ(FakeToolkit_callCount("ENgetcount"), 1);
  velmo::releaseToolkit(b);
}

TEST(BindToolkit, LibraryThatDoesNotLoad) {
  FakeToolkitScope fake("/no/such/folder/libepanet2.so");
  // The result is the same either way; the flag decides only whether the message is shown.
  for (bool show : {true, false}) {
    MessageCapture capture;
    ToolkitBinding b;
    EXPECT_EQ(velmo::bindToolkit(b, ToolkitSet::Analysis, show), BindResult::LoadFailed);
    EXPECT_EQ(b.library, nullptr);
    if (show) {
      ASSERT_EQ(capture.messages().size(), 1u);
      EXPECT_EQ(capture.messages()[0], (Message{"Error", "LoadLibrary failed"}));
    } else {
      EXPECT_TRUE(capture.messages().empty());
    }
  }
}

#ifdef UNRESOLVED_TOOLKIT_PATH
// A library that is there but does not load: besides the installation
// message, the loader's own reason goes to standard error and the progress
// text.
TEST(BindToolkit, LoadersReasonIsShownBesideTheMessage) {
  velmo_test::ToolkitPathScope unresolved(UNRESOLVED_TOOLKIT_PATH);
  MessageCapture capture;
  std::FILE* progress = std::tmpfile();
  ASSERT_NE(progress, nullptr);
  // Progress goes to a temporary file so that the text can be read back below.
  velmo::setProgressRedirect(progress);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Velmo_TestRun(FAKE_TOOLKIT_NETWORK, nullptr, "/dev/null"), 1);
  const std::string standardError = testing::internal::GetCapturedStderr();
  velmo::setProgressRedirect(nullptr);
  // A stream that was written must be repositioned before it is read, and the text starts at the
  // beginning.
  std::rewind(progress);
  std::string progressText;
  for (int c = std::fgetc(progress); c != EOF; c = std::fgetc(progress)) progressText.push_back(static_cast<char>(c));
  std::fclose(progress);

  // Exactly one message: the loader's reason goes to the two text streams and does not become a
  // second message.
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0],
            (Message{"Error", "epanet2.dll load failed: Please check programme installation."}));
  // This is the wording of the system's loader, followed by the symbol the library leaves
  // undefined.
  const std::string reason = "undefined symbol: velmo_test_function_nobody_defines";
  EXPECT_NE(standardError.find("epanet2.dll could not be loaded: "), std::string::npos) << standardError;
  EXPECT_NE(standardError.find(reason), std::string::npos) << standardError;
  EXPECT_NE(progressText.find(reason), std::string::npos) << progressText;
}
#endif

// One row per set and entry point: the fake variant without that name.
struct MissingCase {
  // Row in setCases(), which gives the set and its label.
  std::size_t setIndex;
  std::string name;
};

// Gives 21 + 2 + 3 + 2 + 6 = 34 rows. ENclose is in all five sets and so has five rows, because
// each set must report it by itself.
std::vector<MissingCase> missingCases() {
  std::vector<MissingCase> cases;
  for (std::size_t s = 0; s < setCases().size(); ++s)
    for (const std::string& name : setCases()[s].names) cases.push_back({s, name});
  return cases;
}

// Prints a failing row as, for example, "Demand without ENclose" in place of its raw bytes.
void PrintTo(const MissingCase& c, std::ostream* os) { *os << setCases()[c.setIndex].label << " without " << c.name; }

class MissingEntryPoint : public testing::TestWithParam<MissingCase> {};

TEST_P(MissingEntryPoint, NamesItAndReleasesTheLibrary) {
  const SetCase& c = setCases()[GetParam().setIndex];
  const std::string& name = GetParam().name;
  // The scope loads a variant of the fake that lacks just this one entry point.
  FakeToolkitScope fake(velmo_test::fakeToolkitWithout(name));
  MessageCapture capture;
  ToolkitBinding b;
  EXPECT_EQ(velmo::bindToolkit(b, c.set, true), BindResult::SymbolMissing);
  EXPECT_EQ(b.library, nullptr);
  // Pointers found before the missing name must be cleared too: without ENcloseQ, the last
  // analysis name, the 20 found earlier may not remain.
  for (const std::string& n : kAllNames) EXPECT_EQ(slot(b, n), nullptr) << n;
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0], (Message{"Error", "GetProcAddress for " + name + " failed"}));

  // Emptied so that the check below sees only the second, silent attempt. That attempt uses the
  // same binding again, so a failed bind must leave it fit for another try.
  capture.clear();
  EXPECT_EQ(velmo::bindToolkit(b, c.set, false), BindResult::SymbolMissing);
  EXPECT_TRUE(capture.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(EverySet, MissingEntryPoint, testing::ValuesIn(missingCases()),
                         [](const testing::TestParamInfo<MissingCase>& info) {
                           // Test names must be unique and use only letters, digits and
                           // underscores. The set label is needed because a name can occur in
                           // several sets, as in Demand_ENclose and PumpFailure_ENclose.
                           return std::string(setCases()[info.param.setIndex].label) + "_" + info.param.name;
                         });

TEST(BindToolkit, EntryPointsOutsideTheSetAreNotNeeded) {
  // A stress routine binds from a library that lacks analysis functions.
  FakeToolkitScope fake(velmo_test::fakeToolkitWithout("ENopen"));
  ToolkitBinding b;
  // PumpFailure looks up only ENsetlinkvalue, ENclose and ENsetcontrol, so the missing ENopen does
  // not matter.
  EXPECT_EQ(velmo::bindToolkit(b, ToolkitSet::PumpFailure, true), BindResult::Bound);
  velmo::releaseToolkit(b);
}

TEST(BindToolkit, FirstMissingInLookupOrderIsNamed) {
  // The C runtime has none of the toolkit's functions: the first of each set is named.
#ifdef _WIN32
  const char* const runtimeLibrary = "msvcrt.dll";
#else
  const char* const runtimeLibrary = "libc.so.6";
#endif
  for (const SetCase& c : setCases()) {
    // Built anew for each set, so the override is set and lifted once per round.
    FakeToolkitScope fake(runtimeLibrary);
    MessageCapture capture;
    ToolkitBinding b;
    EXPECT_EQ(velmo::bindToolkit(b, c.set, true), BindResult::SymbolMissing);
    ASSERT_EQ(capture.messages().size(), 1u);
    // With none of the names present, the lookup has to stop at the first: ENopen for Analysis,
    // ENsetnodevalue for Contaminant. Reordering a set in the binding changes which name users see
    // and fails here.
    EXPECT_EQ(capture.messages()[0].text, "GetProcAddress for " + c.names[0] + " failed") << c.label;
  }
}

}  // namespace
