// The process-wide cache of parsed input files.
#include "toolkit/input/parse_cache.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>
#include <vector>

#include "toolkit/report/error_table.h"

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
  std::uint64_t hash = 0;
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

// FNV-1a, 64 bits.
std::uint64_t hashOf(const std::string& text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::shared_ptr<const Entry> find(const std::string& path, std::uintmax_t size,
                                  std::filesystem::file_time_type modified, std::uint64_t hash,
                                  const std::string& text) {
  Cache& c = cache();
  std::lock_guard<std::mutex> guard(c.lock);
  for (size_t i = 0; i < c.entries.size(); ++i) {
    const std::shared_ptr<const Entry> e = c.entries[i];
    if (e->path != path) continue;
    if (e->size != size || e->modified != modified || e->hash != hash || e->text != text) return nullptr;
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

}  // namespace

InputResult readInputFileCached(const std::string& path, Network& network) {
  if (!cacheEnabled()) return readInputFile(path, network);
  std::error_code error;
  const std::filesystem::path file(path);
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return readInputFile(path, network);
  const std::filesystem::file_time_type modified = std::filesystem::last_write_time(file, error);
  if (error) return readInputFile(path, network);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    InputResult r;
    r.code = kErrInputOpen;
    return r;
  }
  std::ostringstream read;
  read << in.rdbuf();
  auto entry = std::make_shared<Entry>();
  entry->text = read.str();
  entry->hash = hashOf(entry->text);
  // The size and time seen before the read: a file written meanwhile differs
  // from the kept one in one of them or in its bytes.
  if (auto hit = find(path, size, modified, entry->hash, entry->text)) {
    network = hit->network;
    InputResult r;
    r.reportLines = hit->reportLines;
    return r;
  }
  InputResult result = parseInput(entry->text, network);
  if (result.code != 0 || entry->text.size() != size) return result;
  entry->path = path;
  entry->size = size;
  entry->modified = modified;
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
