// One table of the published toolkit codes and texts; all error and warning
// messages of the engine are made from it.
#include "toolkit/report/error_table.h"

#include <cstdio>

namespace engine {
namespace {

// Turns a numeric code into its text, either bare or as a finished message. A linear search of one
// constant array serves every request, and the two message functions share a formatter that
// differs only in the words put before the text. Codes below 100 that are in the table come out as
// they stand, while other codes get an "Error NNN: " head. A code the table lacks is no failure:
// its text is simply empty. Nothing here changes after start-up, so the functions need no set-up
// or call order.
struct ErrorEntry {
  int code;
  bool argumentError;  // about a function argument as well as an input line
  const char* text;
};

// Warnings (1-6) are whole sentences; errors are phrases after "Error NNN: ".
constexpr ErrorEntry kErrors[] = {
    {1, false, "WARNING: System hydraulically unbalanced."},
    {2, false, "WARNING: System may be hydraulically unstable."},
    {3, false, "WARNING: System disconnected."},
    {4, false, "WARNING: Pumps cannot deliver enough flow or head."},
    {5, false, "WARNING: Valves cannot deliver enough flow."},
    {6, false, "WARNING: System has negative pressures."},
    {101, false, "insufficient memory available"},
    {102, false, "no network data available"},
    {103, false, "hydraulic solver not opened"},
    {104, false, "no hydraulics for water quality analysis"},
    {105, false, "water quality solver not opened"},
    {106, false, "no results saved to report on"},
    {107, false, "hydraulics supplied from external file"},
    {108, false, "cannot use external file while hydraulics solver is active"},
    {110, false, "cannot solve network hydraulic equations"},
    {120, false, "cannot solve water quality transport equations"},
    {199, false, "solver not available in this build of the engine"},
    {200, false, "one or more errors in input file"},
    {201, false, "syntax error"},
    {202, true, "illegal numeric value"},
    {203, true, "undefined node"},
    {204, true, "undefined link"},
    {205, true, "undefined time pattern"},
    {206, true, "undefined curve"},
    {207, true, "attempt to control CV/GPV link"},
    {208, true, "illegal PDA pressure limits"},
    {209, true, "illegal node property value"},
    {211, true, "illegal link property value"},
    {212, true, "undefined trace node"},
    {213, true, "invalid option value"},
    {214, true, "too many characters in input line"},
    {215, true, "duplicate ID label"},
    {216, true, "reference to undefined pump"},
    {217, true, "invalid pump energy data"},
    {219, true, "illegal valve connection to tank node"},
    {220, true, "illegal valve connection to another valve"},
    {221, true, "mis-placed rule clause in rule-based control"},
    {222, true, "same start and end nodes for link"},
    {223, false, "not enough nodes in network"},
    {224, false, "no tanks or reservoirs in network"},
    {225, false, "invalid lower/upper levels for tank"},
    {226, false, "no head curve or power rating for pump"},
    {227, false, "invalid head curve for pump"},
    {230, false, "nonincreasing x-values for curve"},
    {231, false, "no data provided for curve"},
    {232, false, "no data provided for pattern"},
    {233, false, "network has unconnected nodes"},
    {234, false, "network has an unconnected node with ID: "},
    {240, true, "nonexistent source"},
    {241, true, "nonexistent control"},
    {250, true, "invalid format"},
    {251, true, "invalid parameter code"},
    {252, true, "invalid ID name"},
    {253, true, "nonexistent demand category"},
    {254, true, "node with no coordinates"},
    {255, true, "invalid link vertex"},
    {257, true, "nonexistent rule"},
    {258, true, "nonexistent rule clause"},
    {259, true, "attempt to delete a node that still has links connected to it"},
    {260, true, "attempt to delete node assigned as a Trace Node"},
    {261, true, "attempt to delete a node or link contained in a control"},
    {262, false, "attempt to modify network structure while solver is active"},
    {263, false, "node is not a tank"},
    {264, false, "link is not a valve"},
    {299, false, "invalid section keyword"},
    {301, false, "identical file names"},
    {302, false, "cannot open input file"},
    {303, false, "cannot open report file"},
    {304, false, "cannot open binary output file"},
    {305, false, "cannot open hydraulics file"},
    {306, false, "hydraulics file does not match network data"},
    {307, false, "cannot read hydraulics file"},
    {308, false, "cannot save results to file"},
    {309, false, "cannot save results to report file"},
};

// Scans from the top and returns the first match, so the entries need no sorted order, but a code
// entered twice would only ever show its first text. The pointer leads into the constant array and
// stays valid for the whole run.
const ErrorEntry* findEntry(int code) {
  for (const ErrorEntry& e : kErrors)
    if (e.code == code) return &e;
  // Null marks an unknown code, and each caller has to test for it before reading the entry.
  return nullptr;
}

// Builds the message for both public functions. The prefix goes between the head and the text, so
// format(203, "") gives "Error 203: undefined node".
std::string format(int code, const char* prefix) {
  const ErrorEntry* e = findEntry(code);
  // Warnings are complete sentences, so they skip both head and prefix. The test for an entry
  // comes first: a low code without one, such as 0, falls through and becomes "Error 0: ".
  if (e && code < 100) return e->text;
  // Room for the longest int: 6 characters of "Error ", up to 11 for the number with its sign, 2
  // for ": " and the terminator make 20.
  char head[32];
  std::snprintf(head, sizeof head, "Error %d: ", code);
  // The head is made a std::string first because two char pointers cannot be joined with +.
  return std::string(head) + prefix + (e ? e->text : "");
}

}  // namespace

// Returns a string literal or "", never null, so callers can print the result directly and must
// not free it.
const char* errorText(int code) {
  const ErrorEntry* e = findEntry(code);
  return e ? e->text : "";
}

std::string reportMessage(int code) { return format(code, ""); }

std::string apiMessage(int code) {
  // Looked up here only for the argumentError flag; format() searches again for the text.
  const ErrorEntry* e = findEntry(code);
  // The flag is read only when an entry exists, so an unknown code gets no prefix. Code 203 is
  // flagged and reads "Error 203: function call contains undefined node", whereas 110 is not and
  // reads the same as in reportMessage().
  return format(code, e && e->argumentError ? "function call contains " : "");
}

}  // namespace engine
