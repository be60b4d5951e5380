// Stream helpers for front ends: whether a stream is a terminal, and a
// write-only stream that hands every complete line written to it to an
// observer (the command line counts scenarios from the progress lines this
// way). POSIX and Windows implementations beside the platform layer.
#pragma once

#include <cstdio>

namespace velmo {

bool isTerminal(std::FILE* stream);

using LineObserver = void (*)(void* context, const char* line);

// A stream whose lines go to the observer (without their line end). Returns
// nullptr where the platform offers no such stream; close it with fclose,
// which hands over a last unterminated line first.
std::FILE* openLineObserverStream(LineObserver observer, void* context);

}  // namespace velmo
