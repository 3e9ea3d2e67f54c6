// Reading files and the little-endian fields of binary formats, for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace harmovik::testing {

using Bytes = std::vector<std::uint8_t>;

// The whole file; empty when it cannot be read.
inline std::string ReadFileText(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline Bytes ReadFileBytes(const std::filesystem::path &path) {
    const std::string text = ReadFileText(path);
    return {text.begin(), text.end()};
}

inline void WriteFileText(const std::filesystem::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Fields stored lowest byte first, read with bounds checks (std::out_of_range).
inline std::uint16_t Le16(const Bytes &b, std::size_t at) {
    return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

inline std::uint32_t Le32(const Bytes &b, std::size_t at) {
    return std::uint32_t{b.at(at)} | std::uint32_t{b.at(at + 1)} << 8 |
           std::uint32_t{b.at(at + 2)} << 16 | std::uint32_t{b.at(at + 3)} << 24;
}

} // namespace harmovik::testing
