// Reading files and the little-endian fields of binary formats, and bytes
// written out to compare, for tests.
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

// "4D 54 68 64": the bytes in hex, so that a failed comparison shows where
// two files part.
inline std::string Hex(const Bytes &bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        if (!text.empty())
            text += ' ';
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

} // namespace harmovik::testing
