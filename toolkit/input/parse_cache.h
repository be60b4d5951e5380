// Networks parsed earlier in the process, kept so that opening the same
// unchanged input file again copies the network instead of parsing it.
// Velmocode opens one file once or twice per scenario, on many threads.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/input/input_reader.h"

namespace engine {

// As readInputFile. A file whose path, size, modification time and bytes
// match an earlier successful parse gives a copy of that parse's network
// and its report lines; anything else is parsed, and kept when it parses
// without error. Safe to call from several threads at once; each caller
// gets its own copy. The environment variable VELMO_ENGINE_PARSE_CACHE=0
// (or "off") turns the cache off, read at every call. `text` is the buffer
// the file is read into; a caller that keeps it from one open to the next
// lets the read reuse its storage. `source` receives the serial number of
// the kept parse the network is a copy of (one number per kept parse, never
// given twice in the process, so the same number means the same bytes), or
// 0 when the network was read another way or is not kept.
InputResult readInputFileCached(const std::string& path, Network& network, std::string& text,
                                std::uint64_t& source);

// Forgets every kept network (tests).
void clearParseCache();

}  // namespace engine
