// POSIX stream helpers: isatty, and glibc's fopencookie for the observed stream.
#include "interface/platform/stream_tools.h"

#include <unistd.h>

#include <string>

namespace velmo {
namespace {

// Turns a written stream into one callback per line. stdio passes its bytes to observedWrite,
// which gathers them in pending until a newline and then calls the observer. The stream owns this
// cookie once fopencookie succeeds, and fclose frees it through observedClose.
struct ObservedStream {
  LineObserver observer;
  void* context;
  std::string pending;
};

ssize_t observedWrite(void* cookie, const char* data, size_t size) {
  auto* stream = static_cast<ObservedStream*>(cookie);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      stream->observer(stream->context, stream->pending.c_str());
      stream->pending.clear();
    } else {
      // A line may arrive in pieces: "ab", then "c" and a newline, gives one call with "abc".
      stream->pending.push_back(data[i]);
    }
  }
  return static_cast<ssize_t>(size);
}

int observedClose(void* cookie) {
  auto* stream = static_cast<ObservedStream*>(cookie);
  if (!stream->pending.empty()) stream->observer(stream->context, stream->pending.c_str());
  delete stream;
  return 0;
}

}  // namespace

bool isTerminal(std::FILE* stream) { return stream != nullptr && isatty(fileno(stream)) == 1; }

std::FILE* openLineObserverStream(LineObserver observer, void* context) {
  if (observer == nullptr) return nullptr;
  auto* stream = new ObservedStream{observer, context, {}};
  cookie_io_functions_t functions{};
  functions.write = observedWrite;
  functions.close = observedClose;
  std::FILE* file = fopencookie(stream, "w", functions);
  if (file == nullptr) {
    // Without a stream, observedClose will not run, so the cookie is freed here.
    delete stream;
    return nullptr;
  }
  setvbuf(file, nullptr, _IOLBF, 0);  // lines reach the observer as they are written
  return file;
}

}  // namespace velmo
