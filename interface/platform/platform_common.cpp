// The parts of the platform layer that are the same everywhere: the toolkit
// path override, the message capture sink, the progress redirect and the
// clock. The platform files call into these.
#include <chrono>
#include <string>

#include "interface/platform/platform.h"
#include "interface/platform/platform_internal.h"

namespace velmo {
namespace {

std::string& overridePath() {
  static std::string path;
  return path;
}

struct SinkSlot {
  MessageSink sink = nullptr;
  void* context = nullptr;
};
SinkSlot& sinkSlot() {
  static SinkSlot slot;
  return slot;
}

thread_local std::vector<HeldMessage>* heldOnThisThread = nullptr;

std::FILE*& redirect() {
  static std::FILE* stream = nullptr;
  return stream;
}

}  // namespace

void setToolkitPathOverride(const char* path) { overridePath() = path ? path : ""; }

const char* toolkitPathOverride() {
  return overridePath().empty() ? nullptr : overridePath().c_str();
}

void setMessageSink(MessageSink sink, void* context) {
  sinkSlot().sink = sink;
  sinkSlot().context = context;
}

void holdMessagesOnThisThread(std::vector<HeldMessage>* held) { heldOnThisThread = held; }

void showMessage(const char* text, const char* caption) {
  if (!text) text = "";
  if (!caption) caption = "";
  if (heldOnThisThread) {
    heldOnThisThread->push_back({caption, text});
    return;
  }
  if (sinkSlot().sink) {
    sinkSlot().sink(sinkSlot().context, caption, text);
    return;
  }
  showPlatformMessage(text, caption);
}

std::FILE* progressStream() { return redirect() ? redirect() : stdout; }

void setProgressRedirect(std::FILE* stream) { redirect() = stream; }

double elapsedMilliseconds() {
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point origin = Clock::now();
  return std::chrono::duration<double, std::milli>(Clock::now() - origin).count();
}

bool isToolkitFileName(const char* fileName) {
  // Windows file names compare without regard to case.
  const char* expected = "epanet2.dll";
  for (; *fileName && *expected; ++fileName, ++expected) {
    char c = *fileName;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != *expected) return false;
  }
  return *fileName == '\0' && *expected == '\0';
}

}  // namespace velmo
