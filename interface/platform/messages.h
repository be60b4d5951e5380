// Messages shown to the user: printf-style text formatted with a bounded
// call into a buffer of the routine's size (a longer text is cut at the
// buffer's end, never written past it), then shown with its caption.
#pragma once

#include <cstddef>

namespace velmo {

constexpr const char* kCaptionError = "Error";
constexpr const char* kCaptionWarning = "Warning";
constexpr const char* kCaptionReport = "Initialisation report";

// Formats into a buffer of bufferSize characters (terminator included) and
// shows the text with the caption.
void showFormatted(std::size_t bufferSize, const char* caption, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// The one rule for every export that takes a stress mode: a value outside
// 1 to 4 shows one message (caption "Error") and returns false. Exports call
// it first, before any file is written.
bool checkStressMode(int stressMode);

constexpr const char* kStressModeMessage =
    "Invalid stress mode %d: use 1 (pipe failure), 2 (pump failure), "
    "3 (demand increase) or 4 (contaminant intrusion).";
constexpr std::size_t kStressModeMessageSize = 160;

// A file in the results folder that could not be created: its whole path.
constexpr const char* kCreateFailedMessage = "Error creating %s";

// Shows kCreateFailedMessage for fileName in folder, caption "Error"; a path
// too long for the path buffer shows "Path too long: <path>" instead.
void showCreateFailed(const char* folder, const char* fileName);

}  // namespace velmo
