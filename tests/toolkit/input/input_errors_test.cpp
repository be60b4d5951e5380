// Faulty input: the code and the report lines, worded as EPANET 2.3.5
// writes them ("Error 203: undefined node J9 in [PIPES] section:", the
// line, a blank line), for a small network with one fault each.
#include <gtest/gtest.h>

#include <ostream>

#include <random>
#include <string>

#include "toolkit/input/input_reader.h"
#include "toolkit/network/validate.h"

namespace engine {
namespace {

// Feeds network text with a known fault to parseInput and compares the result code and the report
// lines with the expected wording. The cases stand in tables of structs, and a parameterized test
// runs once per row; many texts are this base network plus a few lines that open a section a
// second time. A second table takes texts that parse without error and hands the filled Network to
// validateNetwork, which finds faults that show only in the network as a whole. The remaining
// tests cover the layout of the report, lines that are tolerated, and arbitrary bytes.
const char* kBase =
    "[JUNCTIONS]\nJ1 10 5\nJ2 12 3 PAT\n[RESERVOIRS]\nR1 100\n"
    "[PIPES]\nP1 R1 J1 1000 12 100\nP2 J1 J2 1000 10 100\n[PATTERNS]\nPAT 1 1.2 0.8\n";

struct ErrorCase {
  const char* name;
  const char* extra;       // appended to the base network
  // Outside rules, a message without a word to name keeps the blanks on both sides of the gap,
  // hence the two blanks in "syntax error  in [OPTIONS]".
  const char* firstLine;   // first report line
  // For a fault in a rule this is the clause itself, not the RULE line above it.
  const char* echoedLine;  // second report line (the faulty input line)
};

// Test names show the case, not its bytes.
inline void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// Holds no state; it only ties ErrorCase to TEST_P. The rows run under the suite name
// Faults/InputError, so the plain TEST(InputError, ...) tests below form a separate suite and do
// not use this class.
class InputError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(InputError, ReportsCodeTextAndLine) {
  const ErrorCase& c = GetParam();
  Network net;
  // The base ends with a line end, so the extra text starts on a fresh line. J1, J2, P1 and P2
  // exist by then, so a row can refer to them or repeat them.
  InputResult r = parseInput(std::string(kBase) + c.extra, net);
  // The code is 200 whatever the fault; the specific number, such as 203 or 215, stands only in
  // the text of the first report line.
  EXPECT_EQ(r.code, 200) << c.name;
  // Ends the row here when fewer than two lines came back, since the checks below index both.
  ASSERT_GE(r.reportLines.size(), 2u) << c.name;
  EXPECT_EQ(r.reportLines[0], c.firstLine) << c.name;
  EXPECT_EQ(r.reportLines[1], c.echoedLine) << c.name;
}

// Nodes and links must be defined before they are used: R9 and P9 follow later in their own text
// and still count as undefined. Patterns are freer, as J2 in the base uses PAT ahead of
// [PATTERNS]. The word named is not always the wrong one: "DURATION 1:xx" names DURATION, and
// "TIME 4 DISAB" names 4. The long ID has 32 characters, one more than EPANET allows. A rule's
// value is its last word, so "> 6 X" fails on X.
INSTANTIATE_TEST_SUITE_P(
    Faults, InputError,
    ::testing::Values(
        ErrorCase{"undefined node", "[PIPES]\nP3 J1 J9 100 10 100\n", "Error 203: undefined node J9 in [PIPES] section:", "P3 J1 J9 100 10 100"},
        ErrorCase{"bad number", "[JUNCTIONS]\nJ3 1x0 5\n", "Error 202: illegal numeric value 1x0 in [JUNCTIONS] section:", "J3 1x0 5"},
        ErrorCase{"duplicate ID", "[PIPES]\nP1 J1 J2 100 10 100\n", "Error 215: duplicate ID label P1 in [PIPES] section:", "P1 J1 J2 100 10 100"},
        ErrorCase{"bad units", "[OPTIONS]\nUNITS FOO\n", "Error 213: invalid option value FOO in [OPTIONS] section:", "UNITS FOO"},
        ErrorCase{"unknown option", "[OPTIONS]\nFOO 3\n", "Error 201: syntax error  in [OPTIONS] section:", "FOO 3"},
        ErrorCase{"zero accuracy", "[OPTIONS]\nACCURACY 0\n", "Error 213: invalid option value 0 in [OPTIONS] section:", "ACCURACY 0"},
        ErrorCase{"zero check frequency", "[OPTIONS]\nCHECKFREQ 0\n", "Error 213: invalid option value 0 in [OPTIONS] section:", "CHECKFREQ 0"},
        ErrorCase{"negative max check", "[OPTIONS]\nMAXCHECK -2\n", "Error 213: invalid option value -2 in [OPTIONS] section:", "MAXCHECK -2"},
        ErrorCase{"zero viscosity", "[OPTIONS]\nVISCOSITY 0\n", "Error 213: invalid option value 0 in [OPTIONS] section:", "VISCOSITY 0"},
        ErrorCase{"emitter option without a number", "[OPTIONS]\nEMITTER BACKFLOW NO\n",
                  "Error 202: illegal numeric value NO in [OPTIONS] section:", "EMITTER BACKFLOW NO"},
        ErrorCase{"undefined pattern", "[JUNCTIONS]\nJ3 1 1 NOPAT\n", "Error 205: undefined time pattern NOPAT in [JUNCTIONS] section:", "J3 1 1 NOPAT"},
        ErrorCase{"bad time", "[TIMES]\nDURATION 1:xx\n", "Error 213: invalid option value DURATION in [TIMES] section:", "DURATION 1:xx"},
        ErrorCase{"short control", "[CONTROLS]\nLINK P2 FOO\n", "Error 201: syntax error  in [CONTROLS] section:", "LINK P2 FOO"},
        ErrorCase{"control node", "[CONTROLS]\nLINK P2 OPEN IF NODE J9 ABOVE 3\n", "Error 203: undefined node J9 in [CONTROLS] section:", "LINK P2 OPEN IF NODE J9 ABOVE 3"},
        ErrorCase{"same end nodes", "[PIPES]\nP3 J1 J1 100 10 100\n", "Error 222: same start and end nodes for link P3 in [PIPES] section:", "P3 J1 J1 100 10 100"},
        ErrorCase{"valve on reservoir", "[VALVES]\nV1 R1 J1 12 PRV 50\n", "Error 219: illegal valve connection to tank node R1 in [VALVES] section:", "V1 R1 J1 12 PRV 50"},
        ErrorCase{"long ID", "[JUNCTIONS]\nJ2345678901234567890123456789012 1\n", "Error 252: invalid ID name J2345678901234567890123456789012 in [JUNCTIONS] section:", "J2345678901234567890123456789012 1"},
        ErrorCase{"empty pattern", "[PATTERNS]\nP3\n", "Error 201: syntax error  in [PATTERNS] section:", "P3"},
        ErrorCase{"source node", "[SOURCES]\nJ9 MASS 3\n", "Error 203: undefined node J9 in [SOURCES] section:", "J9 MASS 3"},
        ErrorCase{"valve type", "[VALVES]\nV1 J1 J2 8 FOO 40\n", "Error 213: invalid option value FOO in [VALVES] section:",
                  "V1 J1 J2 8 FOO 40"},
        ErrorCase{"pump keyword", "[PUMPS]\nU1 J1 J2 FOO 3\n", "Error 201: syntax error FOO in [PUMPS] section:", "U1 J1 J2 FOO 3"},
        ErrorCase{"status word", "[STATUS]\nP1 ACTIVE\n", "Error 202: illegal numeric value ACTIVE in [STATUS] section:", "P1 ACTIVE"},
        ErrorCase{"source type", "[SOURCES]\nJ1 CON 2\n", "Error 213: invalid option value CON in [SOURCES] section:", "J1 CON 2"},
        ErrorCase{"report field", "[REPORT]\nPRESS YES\n", "Error 201: syntax error  in [REPORT] section:", "PRESS YES"},
        ErrorCase{"report node", "[REPORT]\nNODES J1 J9\n", "Error 203: undefined node J9 in [REPORT] section:", "NODES J1 J9"},
        ErrorCase{"time units", "[TIMES]\nDURATION 6 FOO\n", "Error 213: invalid option value 6 in [TIMES] section:", "DURATION 6 FOO"},
        ErrorCase{"section keyword", "[FOO]\nx y\n", "Error 299: invalid section keyword [FOO]: section contents ignored.", "[FOO]"},
        ErrorCase{"node used before its section", "[PIPES]\nP3 J1 R9 100 10 100\n[RESERVOIRS]\nR9 50\n",
                  "Error 203: undefined node R9 in [PIPES] section:", "P3 J1 R9 100 10 100"},
        ErrorCase{"link used before its section", "[STATUS]\nP9 CLOSED\n[PIPES]\nP9 J1 J2 100 10 100\n",
                  "Error 204: undefined link P9 in [STATUS] section:", "P9 CLOSED"},
        ErrorCase{"zero pipe length", "[PIPES]\nP3 J1 J2 0 10 100\n", "Error 202: illegal numeric value 0 in [PIPES] section:",
                  "P3 J1 J2 0 10 100"},
        ErrorCase{"PDA limits", "[OPTIONS]\nMINIMUM PRESSURE 10\nREQUIRED PRESSURE 10.05\n",
                  "Error 208: illegal PDA pressure limits 10.05 in [OPTIONS] section:", "REQUIRED PRESSURE 10.05"},
        ErrorCase{"rule node", "[RULES]\nRULE 1\nIF TANK J9 LEVEL > 3\nTHEN PIPE P2 STATUS IS OPEN\n",
                  "Input Error 203: undefined node in following line of Rule 1:", "IF TANK J9 LEVEL > 3"},
        ErrorCase{"rule clause order", "[RULES]\nRULE 2\nTHEN PIPE P2 STATUS IS OPEN\n",
                  "Input Error 221: mis-placed clause in following line of Rule 2:", "THEN PIPE P2 STATUS IS OPEN"},
        ErrorCase{"rule switched off before its actions", "[RULES]\nRULE 3\nIF SYSTEM TIME > 1\nDISABLED\n",
                  "Input Error 221: mis-placed clause in following line of Rule 3:", "DISABLED"},
        ErrorCase{"rule on a link's power", "[RULES]\nRULE 1\nIF LINK P1 POWER > 6\nTHEN PIPE P2 STATUS IS OPEN\n",
                  "Input Error 201: syntax error in following line of Rule 1:", "IF LINK P1 POWER > 6"},
        ErrorCase{"rule on a junction's filling time", "[RULES]\nRULE 1\nIF NODE J1 FILLTIME > 6\nTHEN PIPE P2 STATUS IS OPEN\n",
                  "Input Error 201: syntax error in following line of Rule 1:", "IF NODE J1 FILLTIME > 6"},
        ErrorCase{"rule premise of seven words", "[RULES]\nRULE 1\nIF LINK P2 STATUS IS NOT CLOSED\nTHEN PIPE P2 STATUS IS OPEN\n",
                  "Input Error 201: syntax error in following line of Rule 1:", "IF LINK P2 STATUS IS NOT CLOSED"},
        ErrorCase{"rule value is the last word", "[RULES]\nRULE 1\nIF SYSTEM DEMAND > 6 X\nTHEN PIPE P2 STATUS IS OPEN\n",
                  "Input Error 202: illegal numeric value in following line of Rule 1:", "IF SYSTEM DEMAND > 6 X"},
        ErrorCase{"control switch-off word cut short", "[CONTROLS]\nLINK P2 OPEN AT TIME 4 DISAB\n",
                  "Error 213: invalid option value 4 in [CONTROLS] section:", "LINK P2 OPEN AT TIME 4 DISAB"}));

TEST(InputError, EachFaultyLineIsReportedWithABlankLineAfterIt) {
  Network net;
  InputResult r = parseInput(std::string(kBase) + "[OPTIONS]\nUNITS FOO\nHEADLOSS XX\n", net);
  // Three lines for each fault: 0 to 2 belong to UNITS FOO and 3 to 5 to HEADLOSS XX, so reading
  // goes on after the first fault.
  ASSERT_EQ(r.reportLines.size(), 6u);
  EXPECT_EQ(r.reportLines[2], "");
  EXPECT_EQ(r.reportLines[3], "Error 213: invalid option value XX in [OPTIONS] section:");
  EXPECT_EQ(r.reportLines[5], "");
}

TEST(InputError, LastLineWithoutLineEndHasNoBlankAfterIt) {
  Network net;
  InputResult r = parseInput(std::string(kBase) + "[JUNCTIONS]\nJ3 1x0", net);
  // Only the message and the echoed line; the same text with a line end would give a third, blank
  // line.
  ASSERT_EQ(r.reportLines.size(), 2u);
  EXPECT_EQ(r.reportLines[1], "J3 1x0");
}

TEST(InputError, RuleErrorEndsTheRulesSection) {
  Network net;
  // Both rules are faulty. Rule 2 opens with THEN, which gives error 221 when it stands alone, so
  // its absence from the report shows that reading stopped at rule 1.
  InputResult r = parseInput(std::string(kBase) + "[RULES]\nRULE 1\nIF TANK J9 LEVEL > 3\nRULE 2\nTHEN PIPE P2 STATUS IS OPEN\n", net);
  ASSERT_EQ(r.reportLines.size(), 5u);  // one rule error block only, as EPANET
  // Index 2 comes straight after the echoed clause: the rule message has no blank line behind it,
  // and the section's own error block takes the last three lines.
  EXPECT_EQ(r.reportLines[2], "Error 200: one or more errors in input file  in [RULES] section:");
}

TEST(InputError, EveryFaultyLineIsReported) {
  std::string text = kBase;
  text += "[JUNCTIONS]\n";
  // The word "bad" stands where a number is expected, so each of the 15 lines is a fault.
  for (int i = 0; i < 15; ++i) text += "X" + std::to_string(i) + " bad\n";
  Network net;
  InputResult r = parseInput(text, net);
  EXPECT_EQ(r.code, 200);
  EXPECT_EQ(r.reportLines.size(), 45u);  // as EPANET 2.3.5: no limit on the number reported
  // The echo of line i is at 3 * i + 1, which for i = 14 is 43.
  EXPECT_EQ(r.reportLines[43], "X14 bad");
}

// Lines EPANET 2.3.5 accepts although they look faulty: an option without its
// value, any BACK... keyword, and two-word options whose second word is not
// checked.
TEST(InputError, LenientOptionLinesAreAccepted) {
  // The member pointer lets one loop check different options, as long as the option is a double.
  struct Case { const char* line; double Options::*field; double expected; };
  // Only the first two rows change a value. The others expect the default, which shows that the
  // line was passed over: in "SPECIFIC 0.9" the number stands in the place of the second keyword,
  // so the gravity stays 1.0. FOOBAR alone passes, whereas "FOO 3" in the table above is a syntax
  // error.
  const Case cases[] = {{"EMITTER FOO 0.7", &Options::emitterExponent, 0.7},
                        {"DEMAND FOO 2", &Options::demandMultiplier, 2.0},
                        {"TRIALS", &Options::accuracy, 0.001},
                        {"SPECIFIC 0.9", &Options::specificGravity, 1.0},
                        {"FOOBAR", &Options::accuracy, 0.001},
                        {"BACKFLOW NO", &Options::emitterExponent, 0.5}};
  for (const Case& c : cases) {
    // A new network for each row, or a value set by an earlier line could be taken for the
    // default.
    Network net;
    InputResult r = parseInput(std::string(kBase) + "[OPTIONS]\n" + c.line + "\n", net);
    EXPECT_EQ(r.code, 0) << c.line;
    EXPECT_DOUBLE_EQ(net.options.*c.field, c.expected) << c.line;
  }
}

// Link lines too short to name their end nodes (a valve's, also its
// diameter and type) are passed over: no link, no error, as EPANET 2.3.5.
TEST(InputError, ShortLinkLinesArePassedOver) {
  Network net;
  InputResult r = parseInput(std::string(kBase) + "[PIPES]\nP3 J1\n[VALVES]\nV1 J1 J2 8\n[PUMPS]\nU1 J1\n", net);
  EXPECT_EQ(r.code, 0);
  // The two links are P1 and P2 of the base.
  EXPECT_EQ(net.links.size(), 2u);
  EXPECT_FALSE(net.linkIndex.contains("P3") || net.linkIndex.contains("V1") || net.linkIndex.contains("U1"));
}

// Water-quality ID ranges: numeric when both ends start with a positive
// integer, else by sorting order of the IDs.
TEST(InputError, QualityRangesFollowNumbersOrSortingOrder) {
  Network net;
  // The ranges apply to nodes already read, so the junctions come first. "J1 J2" does not start
  // with numbers and goes by sorting order; "5 10" is numeric.
  const std::string text = std::string(kBase) + "[JUNCTIONS]\nJ10 1\n7 1\n12 1\n[QUALITY]\nJ1 J2 1.5\n5 10 2\n";
  ASSERT_EQ(parseInput(text, net).code, 0);
  EXPECT_EQ(net.nodes[net.nodeIndex.at("J1")].initialQuality, 1.5);
  EXPECT_EQ(net.nodes[net.nodeIndex.at("J10")].initialQuality, 1.5);  // "J1" <= "J10" <= "J2"
  // As text "7" sorts after "10", so only the numeric comparison 5 <= 7 <= 10 finds it.
  EXPECT_EQ(net.nodes[net.nodeIndex.at("7")].initialQuality, 2.0);
  // 12 lies outside 5 to 10 and keeps the default 0.
  EXPECT_EQ(net.nodes[net.nodeIndex.at("12")].initialQuality, 0.0);
}

TEST(InputError, FileThatCannotBeOpened) {
  Network net;
  // The directory does not exist, so opening fails before there is any text to parse; that has its
  // own code, apart from the 200 for faulty contents.
  EXPECT_EQ(readInputFile("/nonexistent/dir/net.inp", net).code, 302);
}

TEST(InputError, ArbitraryBytesNeverCrash) {
  // The fixed seed gives the same 300 texts in each run, so a failing round can be repeated.
  std::mt19937 random(12345);
  const std::string alphabet = "[]JUNCTIONSPIPESVALVES;\n\t \"0123456789.:-eE*ABCDEFxyz\r";
  for (int round = 0; round < 300; ++round) {
    // Odd rounds start from the valid base, even ones from nothing. Together with the choice by
    // round % 3 below, both starts meet both kinds of bytes.
    std::string text = round % 2 ? std::string(kBase) : std::string();
    size_t n = random() % 400;
    for (size_t i = 0; i < n; ++i) {
      // Every third round uses raw bytes, zero bytes included; the others draw from characters of
      // section names, numbers and separators, which get further into the parser.
      text += round % 3 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
    }
    Network net;
    InputResult r = parseInput(text, net);
    EXPECT_TRUE(r.code == 0 || r.code == 200);
    // Only a network that was read without error goes on to validation. Its result is not checked,
    // because random text may well give an invalid network; the call just has to return.
    if (r.code == 0) {
      std::vector<std::string> lines;
      validateNetwork(net, lines);
    }
  }
}

// Checks before a hydraulic analysis, as EPANET makes them in ENopenH.
struct CheckCase {
  const char* name;
  const char* text;
  // The value validateNetwork returns. It can differ from the number in the element line: an
  // unconnected node returns 233 but is reported as Error 234.
  int code;
  const char* firstLine;  // nullptr: no element lines
};

// Test names show the case, not its bytes.
inline void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class NetworkCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(NetworkCheck, ReportsFaultyElements) {
  const CheckCase& c = GetParam();
  Network net;
  // These texts must parse cleanly, even the empty one, so that the code checked next comes from
  // validation alone.
  ASSERT_EQ(parseInput(c.text, net).code, 0) << c.name;
  std::vector<std::string> lines;
  EXPECT_EQ(validateNetwork(net, lines), c.code) << c.name;
  // A null firstLine must not reach the string comparison; it asks for an empty list instead.
  if (c.firstLine) {
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines[0], c.firstLine) << c.name;
  } else {
    EXPECT_TRUE(lines.empty()) << c.name;
  }
}

// Each text has one fault, with the rest in order: "unconnected" includes a reservoir so that 224
// does not come first. In "tank levels" the minimum level 6 lies above the maximum 4. In the last
// row the head of C1 goes up from 50 to 60 between its points. Codes 223 and 224 concern the whole
// network and so name no element.
INSTANTIATE_TEST_SUITE_P(
    Checks, NetworkCheck,
    ::testing::Values(
        CheckCase{"valid", kBase, 0, nullptr},
        CheckCase{"empty", "", 223, nullptr},
        CheckCase{"no tank", "[JUNCTIONS]\nJ1 0\nJ2 0\n[PIPES]\nP1 J1 J2 1 1 1\n", 224, nullptr},
        CheckCase{"unconnected", "[JUNCTIONS]\nJ1 0\nJ2 0\n[RESERVOIRS]\nR1 5\n[PIPES]\nP1 R1 J1 1 1 1\n", 233,
                  "Error 234: network has an unconnected node with ID:  J2"},
        CheckCase{"tank levels", "[JUNCTIONS]\nJ1 0\n[TANKS]\nT1 10 5 6 4 20\n[PIPES]\nP1 T1 J1 1 1 1\n", 110,
                  "Error 225: invalid lower/upper levels for tank node T1"},
        CheckCase{"pump without curve", "[JUNCTIONS]\nJ1 0\n[RESERVOIRS]\nR1 5\n[PUMPS]\nPU1 R1 J1\n", 110,
                  "Error 226: no head curve or power rating for pump PU1"},
        CheckCase{"rising pump curve", "[JUNCTIONS]\nJ1 0\n[RESERVOIRS]\nR1 5\n[PUMPS]\nPU1 R1 J1 HEAD C1\n[CURVES]\nC1 100 50\nC1 50 60\n",
                  110, "Error 227: invalid head curve for pump PU1"}));

}  // namespace
}  // namespace engine
