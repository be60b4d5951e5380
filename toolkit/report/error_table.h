// The toolkit's published error and warning codes with their texts, kept in
// one table (error_table.cpp) from which every message is made.
#pragma once

#include <string>

namespace engine {

// Codes the engine itself refers to by name.
enum ErrorCode {
  kOk = 0,
  kWarnUnbalanced = 1,
  kWarnUnstable = 2,
  kWarnDisconnected = 3,
  kWarnPumps = 4,
  kWarnValves = 5,
  kWarnNegativePressure = 6,
  kErrMemory = 101,
  kErrNoNetwork = 102,
  kErrHydNotOpen = 103,
  kErrNoHydraulics = 104,
  kErrQualNotOpen = 105,
  kErrNoResults = 106,
  kErrHydSolve = 110,
  kErrQualSolve = 120,
  kErrInputFile = 200,
  kErrSyntax = 201,
  kErrNumber = 202,
  kErrUndefNode = 203,
  kErrUndefLink = 204,
  kErrUndefPattern = 205,
  kErrUndefCurve = 206,
  kErrControlCv = 207,
  kErrPdaLimits = 208,
  kErrNodeValue = 209,
  kErrLinkValue = 211,
  kErrTraceNode = 212,
  kErrOptionValue = 213,
  kErrLineTooLong = 214,
  kErrDuplicateId = 215,
  kErrUndefPump = 216,
  kErrPumpEnergy = 217,
  kErrValveTank = 219,
  kErrValveValve = 220,
  kErrRuleClause = 221,
  kErrSameNodes = 222,
  kErrTooFewNodes = 223,
  kErrNoTanks = 224,
  kErrTankLevels = 225,
  kErrPumpNoCurve = 226,
  kErrPumpCurve = 227,
  kErrCurveX = 230,
  kErrCurveNoData = 231,
  kErrPatternNoData = 232,
  kErrUnconnected = 233,
  kErrUnconnectedNode = 234,
  kErrNoSource = 240,
  kErrNoControl = 241,
  kErrFormat = 250,
  kErrParameter = 251,
  kErrIdName = 252,
  kErrNoDemand = 253,
  kErrNoCoords = 254,
  kErrBadVertex = 255,
  kErrNoRule = 257,
  kErrNoRuleClause = 258,
  kErrSolverActive = 262,
  kErrNotTank = 263,
  kErrNotValve = 264,
  kErrSectionKeyword = 299,
  kErrSameFiles = 301,
  kErrInputOpen = 302,
  kErrReportOpen = 303,
  kErrOutputOpen = 304,
  kErrSaveResults = 308,
  kErrSaveReport = 309,
  // Not a published code: the engine was built without the solver that the
  // call needs. Only for partial builds.
  kErrSolverMissing = 199
};

// The bare text of a code ("cannot solve network hydraulic equations"),
// empty for a code the table does not hold.
const char* errorText(int code);

// The text as the report file shows it: "Error 110: cannot solve network
// hydraulic equations", or the warning sentence for codes 1 to 6.
std::string reportMessage(int code);

// The text ENgeterror gives: as reportMessage, but the codes about bad
// function arguments read "Error 203: function call contains undefined node".
std::string apiMessage(int code);

}  // namespace engine
