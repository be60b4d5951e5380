// Windows stream helpers: the console check, and no observed stream (front
// ends fall back to showing the progress lines as they come).
#include "interface/platform/stream_tools.h"

#include <io.h>

namespace velmo {

bool isTerminal(std::FILE* stream) { return stream != nullptr && _isatty(_fileno(stream)) != 0; }

std::FILE* openLineObserverStream(LineObserver, void*) { return nullptr; }

}  // namespace velmo
