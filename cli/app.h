// The whole command line as a function, so that tests can run it in process.
#pragma once

namespace velmo::cli {

// Parses argv and runs the command; returns the process exit code
// (0 success, 2 bad arguments, 3 toolkit or file error, 4 failed simulations).
int runVelmo(int argc, const char* const* argv);

}  // namespace velmo::cli
