// The scratch file of toolkit/hydraulics/spill_file.h: the three system
// calls it needs (make, write and read at an offset, close) for POSIX and
// for Windows, and the copy built on them.
#include "toolkit/hydraulics/spill_file.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace engine {
namespace {

#if defined(_WIN32)

// Any failure returns -1, the same value as kNoHandle, so write() sees no file and a later write
// tries again.
std::intptr_t makeTemporaryFile() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  // A length above MAX_PATH means the path did not fit, and folder then holds nothing usable.
  if (length == 0 || length > MAX_PATH) return -1;
  wchar_t name[MAX_PATH + 1];
  // A unique name, made as an empty file; it is opened again to be removed
  // when the handle closes.
  if (GetTempFileNameW(folder, L"vhy", 0, name) == 0) return -1;
  // CREATE_ALWAYS reopens the empty file that already bears this name. With no read or write
  // sharing, other processes cannot open its contents while the handle lives.
  HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  // Delete-on-close never took effect here, so the empty file has to be deleted by name.
  if (h == INVALID_HANDLE_VALUE) {
    DeleteFileW(name);
    return -1;
  }
  return reinterpret_cast<std::intptr_t>(h);
}

// Splits the offset into two 32-bit halves: 5 GiB (0x140000000) gives Offset 0x40000000 and
// OffsetHigh 1. The handle is not opened for overlapped use, so the calls still wait until done.
OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

// Pieces of at most 1 GiB, the most one call is asked to move.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;

// Repeats until the whole range is written, moving on by what each call reports. A call that moves
// nothing counts as failure, since the loop would otherwise never end.
bool writeAt(std::intptr_t handle, std::uint64_t offset, const char* data, std::size_t bytes) {
  while (bytes > 0) {
    OVERLAPPED o = at(offset);
    DWORD done = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(handle), data, static_cast<DWORD>(std::min(bytes, kMaxPiece)), &done, &o) ||
        done == 0)
      return false;
    data += done;
    offset += done;
    bytes -= done;
  }
  return true;
}

// Reaching the end of the file early gives false, with data possibly part-filled.
bool readAt(std::intptr_t handle, std::uint64_t offset, char* data, std::size_t bytes) {
  while (bytes > 0) {
    OVERLAPPED o = at(offset);
    DWORD done = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle), data, static_cast<DWORD>(std::min(bytes, kMaxPiece)), &done, &o) ||
        done == 0)
      return false;
    data += done;
    offset += done;
    bytes -= done;
  }
  return true;
}

void closeFile(std::intptr_t handle) { CloseHandle(reinterpret_cast<HANDLE>(handle)); }

#else

std::intptr_t makeTemporaryFile() {
  // An unset or empty TMPDIR falls back to /tmp.
  const char* folder = std::getenv("TMPDIR");
  std::string name = std::string(folder && *folder ? folder : "/tmp") + "/velmo-hydraulics-XXXXXX";
  // mkstemp overwrites the X's in place, so it needs the string's own writable buffer, and unlink
  // then sees the final name.
  const int fd = mkstemp(name.data());
  if (fd < 0) return -1;
  // Gone from the folder at once: only this descriptor reaches it, and the
  // system frees it when the descriptor closes, even after a crash.
  unlink(name.c_str());
  // Without this, a program started by exec would inherit the descriptor and keep the unlinked
  // file's space in use.
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

bool writeAt(std::intptr_t handle, std::uint64_t offset, const char* data, std::size_t bytes) {
  while (bytes > 0) {
    const ssize_t done = pwrite(static_cast<int>(handle), data, bytes, static_cast<off_t>(offset));
    // An interrupted call moved nothing, so the same piece is tried again at the same offset.
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data += done;
    offset += static_cast<std::uint64_t>(done);
    bytes -= static_cast<std::size_t>(done);
  }
  return true;
}

bool readAt(std::intptr_t handle, std::uint64_t offset, char* data, std::size_t bytes) {
  while (bytes > 0) {
    const ssize_t done = pread(static_cast<int>(handle), data, bytes, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    // Zero means the end of the file came before all the bytes were read.
    if (done <= 0) return false;
    data += done;
    offset += static_cast<std::uint64_t>(done);
    bytes -= static_cast<std::size_t>(done);
  }
  return true;
}

void closeFile(std::intptr_t handle) { ::close(static_cast<int>(handle)); }

#endif

}  // namespace

SpillFile::SpillFile(const SpillFile& other) { failed_ = !copyFrom(other); }

// close() comes first because it clears failed_, which would make every write in copyFrom fail.
// The self-assignment test matters for the same call: it would discard the bytes to be copied.
SpillFile& SpillFile::operator=(const SpillFile& other) {
  if (this != &other) {
    close();
    failed_ = !copyFrom(other);
  }
  return *this;
}

// The source is left without a handle, so its destructor cannot close the file that now belongs
// here, and it can start a new file of its own.
SpillFile::SpillFile(SpillFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)),
      size_(std::exchange(other.size_, 0)),
      failed_(std::exchange(other.failed_, false)) {}

SpillFile& SpillFile::operator=(SpillFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, kNoHandle);
    size_ = std::exchange(other.size_, 0);
    failed_ = std::exchange(other.failed_, false);
  }
  return *this;
}

SpillFile::~SpillFile() { close(); }

bool SpillFile::write(std::uint64_t offset, const void* data, std::size_t bytes) {
  if (failed_) return false;
  if (handle_ == kNoHandle) handle_ = makeTemporaryFile();
  if (handle_ == kNoHandle) return false;
  if (!writeAt(handle_, offset, static_cast<const char*>(data), bytes)) return false;
  // Rewriting earlier bytes does not shrink the size: 100 bytes at 0, then 10 at 20, leaves 100. A
  // failed write leaves it unchanged.
  size_ = std::max(size_, offset + bytes);
  return true;
}

bool SpillFile::read(std::uint64_t offset, void* data, std::size_t bytes) const {
  if (failed_ || handle_ == kNoHandle || offset + bytes > size_) return false;
  return readAt(handle_, offset, static_cast<char*>(data), bytes);
}

// Also clears a failed copy's mark, so the object can be written again.
void SpillFile::close() {
  if (handle_ != kNoHandle) closeFile(handle_);
  handle_ = kNoHandle;
  size_ = 0;
  failed_ = false;
}

bool SpillFile::copyFrom(const SpillFile& other) {
  if (other.failed_) return false;
  // At most 1 MiB is held in memory: a 2.5 MiB file is copied as 1, 1 and 0.5 MiB. An empty source
  // gives an empty buffer, skips the loop and makes no file.
  std::vector<char> piece(std::min<std::uint64_t>(other.size_, 1u << 20));
  for (std::uint64_t offset = 0; offset < other.size_; offset += piece.size()) {
    const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), other.size_ - offset));
    if (!other.read(offset, piece.data(), bytes) || !write(offset, piece.data(), bytes)) return false;
  }
  return true;
}

}  // namespace engine
