// A project's own scratch file for the saved hydraulic periods that do not
// fit in memory. It is made with a unique name in the temporary folder and
// the system removes it once it is closed (unlinked at once on POSIX,
// delete-on-close on Windows), so concurrent projects never share one and
// nothing is left behind. The only platform-specific code of the engine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

class SpillFile {
 public:
  SpillFile() = default;
  // A copy is a file of its own holding the same bytes; if that cannot be
  // made, the copy fails every later write and read.
  SpillFile(const SpillFile& other);
  SpillFile& operator=(const SpillFile& other);
  SpillFile(SpillFile&& other) noexcept;
  SpillFile& operator=(SpillFile&& other) noexcept;
  ~SpillFile();

  // Writes at an offset, making the file on first use; false on failure.
  bool write(std::uint64_t offset, const void* data, std::size_t bytes);
  // Reads bytes written before; false if they are not all there.
  bool read(std::uint64_t offset, void* data, std::size_t bytes) const;
  // Closes (and so removes) the file; the next write makes a new one.
  void close();
  bool isOpen() const { return handle_ != kNoHandle; }
  std::uint64_t size() const { return size_; }

 private:
  static constexpr std::intptr_t kNoHandle = -1;  // also Windows' INVALID_HANDLE_VALUE
  bool copyFrom(const SpillFile& other);

  std::intptr_t handle_ = kNoHandle;  // file descriptor or HANDLE
  std::uint64_t size_ = 0;            // bytes up to the end of the furthest write
  bool failed_ = false;               // a copy that could not be made
};

}  // namespace engine
