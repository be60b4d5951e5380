// Checks of the command line's values that CLI11 runs while it parses, so
// that a bad value stops the command with one line naming the option before
// any file is written: finite numbers in sensible ranges, integers that fit,
// and a failure window that lies inside the run.
#pragma once

#include <string>

namespace CLI {
class Validator;
}

namespace velmo::cli {

// A finite real number between low and high; with lowOpen, above low
// (not equal). unit is appended to the numbers in the message ("m", "%").
CLI::Validator realIn(double low, double high, bool lowOpen, const std::string& unit);

// A whole number from low to high (no overflow, no fraction).
CLI::Validator wholeIn(long long low, long long high, const std::string& unit);

// A number as an engineer writes it in a message: 20, 0.1, 1e+06.
std::string plainNumber(double value);

// The failure window against the run: it starts inside the run and lasts at
// least one hydraulic time step. Returns "" when sound, else the message
// (naming the option at fault).
std::string checkFailureWindow(int durationHours, int failStartHours, int failDurationHours,
                               double hydraulicStepSec);

}  // namespace velmo::cli
