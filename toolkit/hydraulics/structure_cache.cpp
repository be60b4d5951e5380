// The process-wide store of matrix structures, most recently used last.
#include "toolkit/hydraulics/structure_cache.h"

#include <memory>
#include <mutex>

namespace engine {
namespace hydraulics {
namespace {

constexpr size_t kMaxKept = 4;
constexpr size_t kMaxKeptBytes = 128u * 1024u * 1024u;  // all kept structures together

// Never changed once kept: readers copy from it without the lock.
struct Kept {
  int size = 0;
  std::vector<std::pair<int, int>> pairs;
  SparseSystem system;
  size_t bytes = 0;
};

struct Store {
  std::mutex lock;
  std::vector<std::shared_ptr<const Kept>> kept;
};

Store& store() {
  static Store s;
  return s;
}

template <typename T>
size_t bytesOf(const std::vector<T>& v) {
  return v.size() * sizeof(T);
}

size_t bytesOf(const Kept& k) {
  const SparseSystem& s = k.system;
  return bytesOf(k.pairs) + bytesOf(s.position) + bytesOf(s.unknownAt) + bytesOf(s.diagonalSlot) +
         bytesOf(s.values) + bytesOf(s.columnStart) + bytesOf(s.rowOf) + bytesOf(s.rhs) + bytesOf(s.updateStart) +
         bytesOf(s.updates) + bytesOf(s.update) + bytesOf(s.rowStart) + bytesOf(s.rowEntries) + bytesOf(s.columnOrder);
}

std::shared_ptr<const Kept> find(int size, const std::vector<std::pair<int, int>>& pairs) {
  Store& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  for (size_t i = 0; i < s.kept.size(); ++i) {
    std::shared_ptr<const Kept> k = s.kept[i];
    if (k->size != size || k->pairs != pairs) continue;
    s.kept.erase(s.kept.begin() + static_cast<long>(i));
    s.kept.push_back(k);
    return k;
  }
  return nullptr;
}

void keep(std::shared_ptr<const Kept> k) {
  Store& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  // Threads that open the same network at once each build its structure;
  // one copy is enough, and more would push other networks' out.
  for (const auto& e : s.kept)
    if (e->size == k->size && e->pairs == k->pairs) return;
  s.kept.push_back(std::move(k));
  size_t bytes = 0;
  for (const auto& e : s.kept) bytes += e->bytes;
  while (s.kept.size() > kMaxKept || (bytes > kMaxKeptBytes && s.kept.size() > 1)) {
    bytes -= s.kept.front()->bytes;
    s.kept.erase(s.kept.begin());
  }
}

}  // namespace

void buildSparseSystemKept(SparseSystem& system, int size, const std::vector<std::pair<int, int>>& pairs) {
  if (auto k = find(size, pairs)) {
    system = k->system;
    return;
  }
  auto k = std::make_shared<Kept>();
  k->size = size;
  k->pairs = pairs;
  buildSparseSystem(k->system, size, pairs);
  k->bytes = bytesOf(*k);
  system = k->system;
  keep(std::move(k));
}

void clearKeptSparseSystems() {
  Store& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  s.kept.clear();
}

}  // namespace hydraulics
}  // namespace engine
