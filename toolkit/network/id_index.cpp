#include "toolkit/network/id_index.h"

#include <cstring>
#include <stdexcept>

namespace engine {
namespace {

constexpr std::int32_t kEmpty = -1;
constexpr std::size_t kFirstSlots = 16;

// FNV-1a over the bytes, then a final mix so that the low bits, which pick
// the slot, depend on every byte (IDs often differ only in their last digit).
std::uint32_t hashOf(std::string_view id) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : id) h = (h ^ c) * 1099511628211ull;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return static_cast<std::uint32_t>(h);
}

}  // namespace

std::size_t IdIndex::slotOf(std::string_view id, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
    const std::int32_t e = slots_[s];
    if (e == kEmpty) return s;
    const Entry& entry = entries_[static_cast<std::size_t>(e)];
    if (entry.hash == hash && entry.length == id.size() &&
        std::memcmp(text_.data() + entry.offset, id.data(), id.size()) == 0)
      return s;
  }
}

int IdIndex::find(std::string_view id) const {
  if (slots_.empty()) return -1;
  const std::int32_t e = slots_[slotOf(id, hashOf(id))];
  return e == kEmpty ? -1 : entries_[static_cast<std::size_t>(e)].position;
}

int IdIndex::at(std::string_view id) const {
  const int position = find(id);
  if (position < 0) throw std::out_of_range("no object with ID " + std::string(id));
  return position;
}

bool IdIndex::insert(std::string_view id, int position) {
  if ((entries_.size() + 1) * 2 > slots_.size()) grow();
  const std::uint32_t hash = hashOf(id);
  const std::size_t s = slotOf(id, hash);
  if (slots_[s] != kEmpty) return false;
  slots_[s] = static_cast<std::int32_t>(entries_.size());
  entries_.push_back(Entry{hash, static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(id.size()), position});
  text_.append(id.data(), id.size());
  return true;
}

void IdIndex::assign(std::string_view id, int position) {
  if (insert(id, position)) return;
  entries_[static_cast<std::size_t>(slots_[slotOf(id, hashOf(id))])].position = position;
}

void IdIndex::grow() {
  std::vector<std::int32_t> slots(slots_.empty() ? kFirstSlots : slots_.size() * 2, kEmpty);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t e = 0; e < entries_.size(); ++e) {
    std::size_t s = entries_[e].hash & mask;
    while (slots[s] != kEmpty) s = (s + 1) & mask;
    slots[s] = static_cast<std::int32_t>(e);
  }
  slots_.swap(slots);
}

}  // namespace engine
