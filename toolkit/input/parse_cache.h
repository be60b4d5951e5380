// Networks parsed earlier in the process, kept so that opening the same
// unchanged input file again copies the network instead of parsing it.
// Velmocode opens one file once or twice per scenario, on many threads.
#pragma once

#include <string>

#include "toolkit/input/input_reader.h"

namespace engine {

// As readInputFile. A file whose path, size, modification time and bytes
// match an earlier successful parse gives a copy of that parse's network
// and its report lines; anything else is parsed, and kept when it parses
// without error. Safe to call from several threads at once; each caller
// gets its own copy. The environment variable VELMO_ENGINE_PARSE_CACHE=0
// (or "off") turns the cache off, read at every call. `text` receives the
// file's bytes the network was made from, and is left as it was when the
// file is read another way (the cache off, a file that cannot be read
// whole); a caller that keeps it from one open to the next lets the read
// reuse its storage.
InputResult readInputFileCached(const std::string& path, Network& network, std::string& text);

// Forgets every kept network (tests).
void clearParseCache();

}  // namespace engine
