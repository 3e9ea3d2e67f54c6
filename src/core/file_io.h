// Reading and writing whole files the safe way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>

namespace harmovik {

// A file that could not be read or written; what() gives the path and the
// system's reason ("Permission denied", "No space left on device").
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes `bytes` to a temporary file beside `path` and renames it over
// `path`, so that `path` is either the old file or the whole new one. On any
// failure the temporary file is removed and FileError thrown.
void WriteFileReplacing(const std::filesystem::path &path, std::span<const std::uint8_t> bytes);
void WriteFileReplacing(const std::filesystem::path &path, std::string_view text);

// The whole file, or FileError; one larger than `maxSize` bytes is refused
// with FileError before it is read.
std::string ReadWholeFile(const std::filesystem::path &path, std::size_t maxSize);

} // namespace harmovik
