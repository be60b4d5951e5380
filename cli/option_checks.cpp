/*
 * Builds the range validators for single options and checks the failure window, which needs
 * several values together. Each validator parses the whole text, tests the range and returns an
 * empty string to accept or a message to refuse. Messages and range descriptions share one number
 * format.
 */
#include "cli/option_checks.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velmo::cli {
namespace {

std::string withUnit(double value, const std::string& unit) {
  return plainNumber(value) + (unit.empty() ? "" : " " + unit);
}

}  // namespace

// Ten significant digits without trailing zeros: 20.0 prints as 20, and 2147483647 still prints in
// full, not with an exponent.
std::string plainNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

CLI::Validator realIn(double low, double high, bool lowOpen, const std::string& unit) {
  // Captures by value, because the validator runs during parsing, after this function has
  // returned.
  auto check = [=](std::string& text) -> std::string {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value must be
    // removed first.
    errno = 0;
    double value = std::strtod(begin, &end);
    // The first test catches text with no number at all, the second anything left over, as in
    // "12abc".
    if (end == begin || *end != '\0') return "'" + text + "' is not a number";
    // strtod accepts "inf" and "nan" as numbers, and 1e999 overflows; all three are refused here.
    if (!std::isfinite(value) || errno == ERANGE) return "'" + text + "' is not a finite number";
    bool tooLow = lowOpen ? value <= low : value < low;
    if (tooLow || value > high) {
      std::string range = lowOpen ? "above " + withUnit(low, unit) + " and at most "
                                  : "from " + withUnit(low, unit) + " to ";
      return text + " is out of range: give a value " + range + withUnit(high, unit);
    }
    return "";
  };
  std::string description = lowOpen ? "(" + plainNumber(low) + ", " + plainNumber(high) + "]"
                                    : "[" + plainNumber(low) + ", " + plainNumber(high) + "]";
  return CLI::Validator(check, description);
}

CLI::Validator wholeIn(long long low, long long high, const std::string& unit) {
  auto check = [=](std::string& text) -> std::string {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(begin, &end, 10);
    // For "1.5" parsing stops at the point, so a fraction is refused instead of being cut to 1.
    if (end == begin || *end != '\0') return "'" + text + "' is not a whole number";
    // On overflow strtoll returns the nearest limit of long long, which could pass a wide range,
    // hence the errno test.
    if (errno == ERANGE || value < low || value > high)
      return text + " is out of range: give a whole number from " +
             withUnit(static_cast<double>(low), unit) + " to " +
             withUnit(static_cast<double>(high), unit);
    return "";
  };
  return CLI::Validator(check, "[" + plainNumber(static_cast<double>(low)) + ", " +
                                   plainNumber(static_cast<double>(high)) + "]");
}

// In a 24 h run a start at hour 23 is accepted and one at hour 24 is refused.
std::string checkFailureWindow(int durationHours, int failStartHours, int failDurationHours,
                               double hydraulicStepSec) {
  if (failStartHours >= durationHours)
    return "--fail-start: the failure starts at hour " + std::to_string(failStartHours) +
           ", not inside the " + std::to_string(durationHours) +
           " h run: give an hour from 0 to " + std::to_string(durationHours - 1);
  // Multiplies as double, so a long failure cannot overflow int. With a 7200 s step, 1 h gives
  // 3600 < 7200 and is refused, the message naming 2 h.
  if (static_cast<double>(failDurationHours) * 3600.0 < hydraulicStepSec)
    return "--fail-duration: " + std::to_string(failDurationHours) +
           " h is shorter than the network's hydraulic time step of " +
           plainNumber(hydraulicStepSec / 3600.0) + " h";
  return "";
}

}  // namespace velmo::cli
