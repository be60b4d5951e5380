// The index from an object's ID to its 0-based position (nodes, links,
// patterns, curves). Open addressing over three flat arrays, so that copying
// a network (the parse cache does so at every open) copies a few vectors
// instead of allocating one heap node per ID.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// IDs compare byte for byte: "J1" and "j1" are two objects, as in EPANET.
class IdIndex {
 public:
  // The position kept for `id`, or -1.
  int find(std::string_view id) const;
  bool contains(std::string_view id) const { return find(id) >= 0; }
  // The position kept for `id`; throws std::out_of_range when there is none.
  int at(std::string_view id) const;
  // Keeps `position` for a new `id`; false, changing nothing, when `id` is
  // there already.
  bool insert(std::string_view id, int position);
  // Keeps `position` for `id`, in place of any position kept before.
  void assign(std::string_view id, int position);
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::uint32_t hash;
    std::uint32_t offset;  // into text_
    std::uint32_t length;
    int position;
  };
  // The slot holding `id`'s entry, or the empty slot where it would go.
  std::size_t slotOf(std::string_view id, std::uint32_t hash) const;
  void grow();

  std::string text_;                // every ID's bytes, back to back
  std::vector<Entry> entries_;      // in insertion order
  std::vector<std::int32_t> slots_; // entry number or -1; a power of two long, at most half full
};

}  // namespace engine
