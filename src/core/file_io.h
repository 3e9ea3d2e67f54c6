// Reading and writing whole files the safe way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace harmovik {

// Reasons of a FileError that the system has no error number for.
enum class FileErrc {
    kIsASocket = 1, // a socket is neither written into nor replaced
    kTooLarge,      // a file read is larger than the caller's limit
};

// The category of FileErrc; its messages are the English ones what() uses.
const std::error_category &FileErrorCategory();
std::error_code make_error_code(FileErrc reason);

// A file that could not be read or written; what() gives the path and the
// system's reason ("out.wav: Permission denied", "out.wav: No space left on
// device"). path() and code() hold the same two parts, so that the window
// can say it in its own language: code() is a std::errc value in the
// generic category, or a FileErrc.
class FileError : public std::runtime_error {
public:
    FileError(std::filesystem::path path, std::error_code code);
    // A file read that passed `limit` bytes: code() is FileErrc::kTooLarge.
    FileError(std::filesystem::path path, std::uintmax_t limit);

    // The path as the caller gave it, not where its links lead.
    const std::filesystem::path &path() const { return path_; }
    std::error_code code() const { return code_; }
    // The size limit a FileErrc::kTooLarge was measured against, else 0.
    std::uintmax_t sizeLimit() const { return sizeLimit_; }

private:
    std::filesystem::path path_;
    std::error_code code_;
    std::uintmax_t sizeLimit_ = 0;
};

// Writes `bytes` as the whole content of `path`, or throws FileError and
// leaves `path` as it was.
//
// - A new or regular file is written to a temporary file in its folder (on
//   Linux an unnamed one), flushed to the disk and renamed over it, so that
//   `path` is either the old file or the whole new one. The new file keeps
//   the old one's mode, and its owner and group where the process may set
//   them. A symbolic link stays a link: the file at the end of its chain is
//   replaced.
// - A regular file with other hard links is written in place, so that every
//   link sees the new content: the space is reserved first, so that a full
//   disk fails before the old content is touched, but a crash while writing
//   leaves it part old, part new.
// - A file whose owner may not write it is refused ("Permission denied"),
//   even for root.
// - A character or block device or a FIFO is opened and written into, never
//   replaced ("/dev/stdout", a FIFO with a reader). A socket is refused with
//   FileErrc::kIsASocket, a folder with "Is a directory".
void WriteFileReplacing(const std::filesystem::path &path, std::span<const std::uint8_t> bytes);
void WriteFileReplacing(const std::filesystem::path &path, std::string_view text);

// Makes SIGTERM and SIGINT remove the named temporary file of a write in
// progress, if any, and end the process with status 128 + the signal's
// number. For programs with no other use for these signals: the display-free
// modes and the window (the window toolkit sets no handler of its own for
// them). Does nothing on systems without POSIX signals.
void RemoveTemporaryFilesOnTermination();

// The whole file, or FileError. Reads any readable stream, such as a pipe,
// a FIFO or standard input, to its end; one larger than `maxSize` bytes is
// refused with FileErrc::kTooLarge, a regular file before it is read.
std::string ReadWholeFile(const std::filesystem::path &path, std::size_t maxSize);

// Whether `a` and `b` name the same file (same device and inode), whatever
// links or spellings lead there; false when either does not exist.
bool IsSameFile(const std::filesystem::path &a, const std::filesystem::path &b);

// For tests only: the writer's own data writes go through `write` (same
// contract as POSIX write(): bytes written, or -1 with errno set), so that a
// test can make a write fail part-way or stop in the middle; and with
// `unnamedTemporaries` false the writer uses a named temporary file even
// where the system offers unnamed ones. Not thread-safe; the default
// (an empty function, true) restores the normal writer.
struct WriteSeamForTesting {
    std::function<std::ptrdiff_t(int fd, const void *data, std::size_t size)> write;
    bool unnamedTemporaries = true;
};
void SetWriteSeamForTesting(WriteSeamForTesting seam);

} // namespace harmovik

// Lets a FileErrc compare equal to a std::error_code.
template <> struct std::is_error_code_enum<harmovik::FileErrc> : std::true_type {};
