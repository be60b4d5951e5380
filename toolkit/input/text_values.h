// Lexical helpers of the input reader: splitting a line into tokens,
// keyword matching, strict numbers and the input format's time notations.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Splits a line (comment already removed) into whitespace-separated tokens;
// a token in double quotes may hold blanks.
std::vector<std::string> splitTokens(std::string_view line);
// The same into `tokens`, reusing its strings (the reader's inner loop).
void splitTokens(std::string_view line, std::vector<std::string>& tokens);

// Keywords are case-insensitive and may be abbreviated the way the input
// format allows: `token` matches when it begins with `keyword`.
bool matchesKeyword(std::string_view token, std::string_view keyword);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
std::string toUpper(std::string_view s);

// A whole token as a finite number; false when any character is left over.
bool parseNumber(const std::string& token, double& value);

// Decimal hours of a time token with optional units: plain "5.5" or
// "hh:mm[:ss[:...]]" (fields after the third ignored), with units SEC, MIN,
// HOURS, DAYS or AM/PM clock times.
// Returns a negative value for an invalid time.
double parseHours(const std::string& time, const std::string& units);

// Whole seconds of a time in hours, rounded to the nearest second.
long hoursToSeconds(double hours);

}  // namespace engine
