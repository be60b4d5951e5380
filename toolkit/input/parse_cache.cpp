// The process-wide cache of parsed input files.
#include "toolkit/input/parse_cache.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>


namespace engine {
namespace {

// A few networks at a time: an analysis opens one file over and over.
constexpr size_t kMaxEntries = 8;
constexpr size_t kMaxTextBytes = 256u * 1024u * 1024u;  // all kept file texts together

// One parse, never changed once kept: readers copy from it without a lock.
struct Entry {
  std::string path;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified;
  std::uint64_t serial = 0;  // given once, when kept
  std::string text;  // the file's bytes, compared on a hit
  Network network;
  std::vector<std::string> reportLines;
};

struct Cache {
  std::mutex lock;
  std::vector<std::shared_ptr<const Entry>> entries;  // most recently used last
};

Cache& cache() {
  static Cache c;
  return c;
}

bool cacheEnabled() {
  const char* v = std::getenv("VELMO_ENGINE_PARSE_CACHE");
  return !(v && (std::strcmp(v, "0") == 0 || std::strcmp(v, "off") == 0));
}

std::shared_ptr<const Entry> find(const std::string& path, std::uintmax_t size,
                                  std::filesystem::file_time_type modified, const std::string& text) {
  Cache& c = cache();
  std::lock_guard<std::mutex> guard(c.lock);
  for (size_t i = 0; i < c.entries.size(); ++i) {
    const std::shared_ptr<const Entry> e = c.entries[i];
    if (e->path != path) continue;
    // The bytes themselves are compared: no hash could tell more, and
    // hashing a large file byte by byte costs more than comparing it.
    if (e->size != size || e->modified != modified || e->text != text) return nullptr;
    c.entries.erase(c.entries.begin() + static_cast<long>(i));
    c.entries.push_back(e);
    return e;
  }
  return nullptr;
}

void keep(std::shared_ptr<const Entry> entry) {
  Cache& c = cache();
  std::lock_guard<std::mutex> guard(c.lock);
  for (size_t i = 0; i < c.entries.size(); ++i) {
    if (c.entries[i]->path == entry->path) {
      c.entries.erase(c.entries.begin() + static_cast<long>(i));
      break;
    }
  }
  c.entries.push_back(std::move(entry));
  size_t bytes = 0;
  for (const auto& e : c.entries) bytes += e->text.size();
  while (c.entries.size() > kMaxEntries || (bytes > kMaxTextBytes && c.entries.size() > 1)) {
    bytes -= c.entries.front()->text.size();
    c.entries.erase(c.entries.begin());
  }
}


// Reads the whole file into `text`, reusing its storage. False when the
// file cannot be read.
bool readWhole(const std::string& path, std::uintmax_t size, std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  text.resize(static_cast<size_t>(size));
  size_t got = size > 0 ? std::fread(&text[0], 1, text.size(), f) : 0;
  text.resize(got);
  // A file grown since its size was taken: read the rest too.
  char more[4096];
  for (size_t n; (n = std::fread(more, 1, sizeof more, f)) > 0;) text.append(more, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

InputResult readInputFileCached(const std::string& path, Network& network, std::string& text,
                                std::uint64_t& source) {
  source = 0;
  if (!cacheEnabled()) return readInputFile(path, network);
  std::error_code error;
  const std::filesystem::path file(path);
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return readInputFile(path, network);
  const std::filesystem::file_time_type modified = std::filesystem::last_write_time(file, error);
  if (error) return readInputFile(path, network);
  if (!readWhole(path, size, text)) return readInputFile(path, network);
  // The size and time seen before the read: a file written meanwhile differs
  // from the kept one in one of them or in its bytes.
  if (auto hit = find(path, size, modified, text)) {
    network = hit->network;
    source = hit->serial;
    InputResult r;
    r.reportLines = hit->reportLines;
    return r;
  }
  InputResult result = parseInput(text, network);
  if (result.code != 0 || text.size() != size) return result;
  auto entry = std::make_shared<Entry>();
  entry->path = path;
  entry->size = size;
  entry->modified = modified;
  static std::atomic<std::uint64_t> lastSerial{0};
  entry->serial = ++lastSerial;
  source = entry->serial;
  entry->text = text;
  entry->network = network;
  entry->reportLines = result.reportLines;
  keep(std::move(entry));
  return result;
}

void clearParseCache() {
  Cache& c = cache();
  std::lock_guard<std::mutex> guard(c.lock);
  c.entries.clear();
}

}  // namespace engine
