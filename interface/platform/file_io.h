// The file functions of the platform layer. Every file that Velmocode writes
// in a results folder is opened, written, flushed and closed through these,
// so that every failure is seen (with the system's reason) and reported the
// same way, and so that tests can make any one of them fail.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

namespace velmo {

enum class FileOperation { Open = 0, Write = 1, Flush = 2, Close = 3 };

// fopen; nullptr with errno set on failure.
std::FILE* openFile(const char* path, const char* mode);
// Writes all size bytes; false (errno set) when not all of them were written.
bool writeFile(std::FILE* file, const void* data, std::size_t size);
// Appends vprintf-style text to a string; the characters the format made,
// or a negative number (nothing appended) for a format that cannot be made.
int appendFormattedV(std::string& text, const char* format, va_list args);
// printf-style write; false when it fails.
bool writeFormatted(std::FILE* file, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// fflush; false (errno set) when the buffered data could not be written.
bool flushFile(std::FILE* file);
// fclose; the stream is released in every case, false when it failed.
bool closeFile(std::FILE* file);

// The byte offset of an unbuffered stream, and cutting it back to an
// earlier offset (the stream is left positioned there). Platform files.
long long filePosition(std::FILE* file);
bool truncateFile(std::FILE* file, long long size);

// The system's text for an errno value ("No space left on device").
const char* systemReason(int errorCode);

// The one message of each kind of file failure (caption "Error"):
//   "Path too long: <path>"          a path that does not fit its buffer
//   "Error creating <path>"          a file that cannot be created
//   "Error writing <path>: <reason>" a write, flush or close that failed
void showPathTooLong(const char* path);
void showWriteFailed(const char* path, int errorCode);
// The message for a failed open for writing: "Path too long" when the
// system says so, else "Error creating".
void showOpenFailed(const char* path, int errorCode);

// "Out of memory in <step>", caption "Error".
void showOutOfMemory(const char* step);

// How many file-write and out-of-memory failures have been reported in this
// process so far. An export compares it before and after its body: a change
// means that the call's work was not all written, whatever the body returned.
int reportedFailureCount();

// ---- Fault injection (tests) ------------------------------------------
// From now on, the nth call (1-based) of the operation fails with
// errorCode as its errno, once. nth 0 removes the fault.
void injectFileFault(FileOperation operation, int nth, int errorCode);
// The nth allocationSeam() call from now on throws std::bad_alloc, once.
void injectAllocationFault(int nth);
void clearInjectedFaults();

// Marks a place where a large table is allocated: tests make it throw
// std::bad_alloc there, as a real allocation would when memory runs out.
void allocationSeam();

}  // namespace velmo
