// Time notations and numbers of the input format.
#include <gtest/gtest.h>

#include <ostream>

#include "toolkit/input/text_values.h"

namespace engine {
namespace {

// Checks the parsing of times, tokens and numbers against fixed inputs. Time cases pair a notation
// and a unit word with the expected decimal hours and run through parseHours in one parameterized
// test; the plain tests cover rounding to seconds, splitting and number parsing.
struct TimeCase {
  const char* time;
  const char* units;
  double hours;  // negative: invalid
};

// Test names show the case, not its bytes.
inline void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.time << " " << c.units; }

class TimeFormat : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeFormat, GivesDecimalHours) {
  const TimeCase& c = GetParam();
  EXPECT_NEAR(parseHours(c.time, c.units), c.hours, 1e-12) << c.time << " " << c.units;
}

// 1:30:36 is 1 + 30/60 + 36/3600 = 1.51 hours. Parts after the third are ignored even when not
// numeric, an empty part counts as zero, and 12 AM is hour 0 while 12 PM stays 12.
INSTANTIATE_TEST_SUITE_P(Notations, TimeFormat,
                         ::testing::Values(TimeCase{"5.5", "", 5.5}, TimeCase{"1:30", "", 1.5},
                                           TimeCase{"1:30:36", "", 1.51}, TimeCase{"90", "MIN", 1.5},
                                           TimeCase{"5400", "seconds", 1.5}, TimeCase{"2", "DAYS", 48.0},
                                           TimeCase{"3", "HOURS", 3.0}, TimeCase{"12", "AM", 0.0},
                                           TimeCase{"12:30", "am", 0.5}, TimeCase{"12", "PM", 12.0},
                                           TimeCase{"1:30", "PM", 13.5}, TimeCase{"13", "PM", -1.0},
                                           TimeCase{"x", "", -1.0}, TimeCase{"1:2:3:4", "", 1.0 + 2.0 / 60.0 + 3.0 / 3600.0},
                                           TimeCase{"1:2:3:x:y", "", 1.0 + 2.0 / 60.0 + 3.0 / 3600.0},
                                           TimeCase{"1::", "", 1.0}, TimeCase{"1::30", "", 1.5},
                                           TimeCase{"2", "WEEKS", -1.0}, TimeCase{"3", "HR", -1.0}));

TEST(TimeFormat, SecondsRoundToNearest) {
  // 5/60 hour has no exact binary form, so truncating its product with 3600 could give 299.
  EXPECT_EQ(hoursToSeconds(parseHours("0:05", "")), 300);
  EXPECT_EQ(hoursToSeconds(1.0 / 3.0), 1200);
  EXPECT_EQ(hoursToSeconds(1.0e12), 2147483647L);  // held at what a 32-bit long can carry
}

TEST(Tokens, SplitsOnBlanksAndKeepsQuotedText) {
  // The blank inside the quotes does not split, and the quotes themselves are dropped.
  std::vector<std::string> t = splitTokens("  A\tB  \"C D\"  E");
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[2], "C D");
  EXPECT_EQ(t[3], "E");
  EXPECT_TRUE(splitTokens(" \t ").empty());
}

TEST(Numbers, WholeTokenOnly) {
  double v = 0.0;
  EXPECT_TRUE(parseNumber("1e3", v));
  EXPECT_EQ(v, 1000.0);
  // strtod would read the 1 of 1x0 and accept nan and inf; parseNumber must refuse them.
  EXPECT_FALSE(parseNumber("1x0", v));
  EXPECT_FALSE(parseNumber("", v));
  EXPECT_FALSE(parseNumber("nan", v));
  EXPECT_FALSE(parseNumber("inf", v));
}

}  // namespace
}  // namespace engine
