// The parts of the platform layer that are the same everywhere: the toolkit
// path override, the message capture sink, the progress redirect, the clock
// and the exports' lock. The platform files call into these.
//
// The settings here are process-wide and may be read by several threads at
// once (the exports run one at a time, but their scenarios may run on worker
// threads): each is guarded by its own lock or is atomic.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>

#include "interface/platform/platform.h"
#include "interface/platform/platform_internal.h"

namespace velmo {
namespace {

// Every override ever set is kept, so that a text handed out by
// toolkitPathOverride stays valid while another thread sets a new one.
struct OverrideSlot {
  std::mutex mutex;
  std::deque<std::string> texts;
  std::atomic<const char*> current{nullptr};
};
OverrideSlot& overrideSlot() {
  static OverrideSlot slot;
  return slot;
}

// Messages are handed to the sink (or shown) under this lock, one at a
// time; recursive, so that a sink may show a message itself.
struct SinkSlot {
  std::recursive_mutex mutex;
  MessageSink sink = nullptr;
  void* context = nullptr;
};
SinkSlot& sinkSlot() {
  static SinkSlot slot;
  return slot;
}

thread_local std::vector<HeldMessage>* heldOnThisThread = nullptr;

std::atomic<std::FILE*>& redirect() {
  static std::atomic<std::FILE*> stream{nullptr};
  return stream;
}

std::recursive_mutex& exportMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

}  // namespace

void setToolkitPathOverride(const char* path) {
  OverrideSlot& slot = overrideSlot();
  std::lock_guard<std::mutex> guard(slot.mutex);
  if (!path || !*path) {
    slot.current.store(nullptr);
    return;
  }
  const char* current = slot.current.load();
  if (current && std::string(current) == path) return;
  slot.texts.emplace_back(path);
  slot.current.store(slot.texts.back().c_str());
}

const char* toolkitPathOverride() { return overrideSlot().current.load(); }

void setMessageSink(MessageSink sink, void* context) {
  SinkSlot& slot = sinkSlot();
  std::lock_guard<std::recursive_mutex> guard(slot.mutex);
  slot.sink = sink;
  slot.context = context;
}

void holdMessagesOnThisThread(std::vector<HeldMessage>* held) { heldOnThisThread = held; }

void showMessage(const char* text, const char* caption) {
  if (!text) text = "";
  if (!caption) caption = "";
  if (heldOnThisThread) {
    heldOnThisThread->push_back({caption, text});
    return;
  }
  SinkSlot& slot = sinkSlot();
  std::lock_guard<std::recursive_mutex> guard(slot.mutex);
  if (slot.sink) {
    slot.sink(slot.context, caption, text);
    return;
  }
  showPlatformMessage(text, caption);
}

std::FILE* progressStream() {
  std::FILE* stream = redirect().load();
  return stream ? stream : stdout;
}

void setProgressRedirect(std::FILE* stream) { redirect().store(stream); }

void lockExports() { exportMutex().lock(); }

void unlockExports() { exportMutex().unlock(); }

double elapsedMilliseconds() {
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point origin = Clock::now();
  return std::chrono::duration<double, std::milli>(Clock::now() - origin).count();
}

bool lockFilePath(const char* folder, char separator, std::string& path, int& errorCode) {
  errorCode = 0;
  if (!folder || !*folder) {
    errorCode = ENOENT;
    return false;
  }
  path = std::string(folder) + separator + "Velmocode.lock";
  if (path.size() + 1 > static_cast<std::size_t>(kPathBufferSize)) {
    errorCode = ENAMETOOLONG;
    return false;
  }
  return true;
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
