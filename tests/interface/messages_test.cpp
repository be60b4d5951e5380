// Bounded message formatting and the one stress-mode rule.
#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <string>

#include "interface/platform/messages.h"
#include "velmo_test_support.h"

namespace {

using velmo_test::Message;
using velmo_test::MessageCapture;

// Checks message texts by catching them in a MessageCapture instead of showing them. Formatting is
// tried at several buffer sizes, the stress mode check on both sides of its range, and the
// failed-creation message for its path. Each test has its own capture, so the message counts start
// from zero.
TEST(ShowFormatted, CutsAtTheBufferEndWithoutOverrun) {
  MessageCapture capture;
  // The full text would be 0123456789123; a size of 10 leaves nine characters and the terminator,
  // 012345678.
  velmo::showFormatted(10, "Error", "%s%d", "0123456", 789123);
  velmo::showFormatted(100, "Error", "Error %d in ENgetcount", 202);
  // Size 0 leaves no room even for the terminator, yet an empty message is still shown.
  velmo::showFormatted(0, "Error", "%s", "anything");
  ASSERT_EQ(capture.messages().size(), 3u);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(capture.messages()[0], (Message{"Error", "012345678"}));
  EXPECT_EQ(capture.messages()[1], (Message{"Error", "Error 202 in ENgetcount"}));
  EXPECT_EQ(capture.messages()[2], (Message{"Error", ""}));
}

struct StressModeCase {
  int mode;
  bool valid;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of StressModeCase.
void PrintTo(const StressModeCase& c, std::ostream* os) { *os << "stress mode " << c.mode; }

class StressModeRule : public testing::TestWithParam<StressModeCase> {};

TEST_P(StressModeRule, OutsideOneToFourIsOneErrorMessage) {
  MessageCapture capture;
  const StressModeCase c = GetParam();
  EXPECT_EQ(velmo::checkStressMode(c.mode), c.valid);
  if (c.valid) {
    EXPECT_TRUE(capture.messages().empty());
  } else {
    ASSERT_EQ(capture.messages().size(), 1u);
    const std::string expected = "Invalid stress mode " + std::to_string(c.mode) +
                                 ": use 1 (pipe failure), 2 (pump failure), 3 (demand increase) or "
                                 "4 (contaminant intrusion).";
    EXPECT_EQ(capture.messages()[0], (Message{"Error", expected}));
  }
}

// 1 and 4 are the edges with 0 and 5 just outside; the integer limits would expose a check that
// overflows.
INSTANTIATE_TEST_SUITE_P(Modes, StressModeRule,
                         testing::Values(StressModeCase{1, true}, StressModeCase{2, true}, StressModeCase{3, true},
                                         StressModeCase{4, true}, StressModeCase{0, false},
                                         StressModeCase{5, false}, StressModeCase{-1, false},
                                         StressModeCase{INT_MIN, false}, StressModeCase{INT_MAX, false}));

TEST(CreateFailed, NamesTheWholePath) {
  MessageCapture capture;
  velmo::showCreateFailed("/no/such/folder", "MaxMag.txt");
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0], (Message{"Error", "Error creating " + velmo_test::pathIn("/no/such/folder", "MaxMag.txt")}));
}

}  // namespace
