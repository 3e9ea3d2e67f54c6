#include "core/scala_text.h"

#include "core/scala_error.h"
#include "core/text.h"

#include <array>
#include <cstdint>

namespace harmovik {

namespace {

[[noreturn]] void RefuseNotText(const ScalaText &file) {
    ScalaProblem problem;
    problem.reason = ScalaReason::NotText;
    problem.fileName = file.fileName;
    throw ScalaError(problem);
}

// UTF-16 after its byte order mark, as UTF-8. An unpaired surrogate or a
// lone last byte becomes U+FFFD; a NUL character means it is no text.
std::string DecodeUtf16(const ScalaText &file, std::string_view bytes, bool bigEndian) {
    const auto unit = [&](std::size_t i) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<std::uint32_t>(bigEndian ? (first << 8) | second
                                                    : (second << 8) | first);
    };
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i + 1 < bytes.size()) {
        const std::uint32_t u = unit(i);
        i += 2;
        std::uint32_t cp = u;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < bytes.size() && unit(i) >= 0xDC00 && unit(i) <= 0xDFFF) {
                cp = 0x10000 + ((u - 0xD800) << 10) + (unit(i) - 0xDC00);
                i += 2;
            } else {
                cp = kReplacementCharacter;
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            cp = kReplacementCharacter;
        }
        if (cp == 0)
            RefuseNotText(file);
        AppendUtf8(out, cp);
    }
    if (i < bytes.size())
        AppendUtf8(out, kReplacementCharacter);
    return out;
}

} // namespace

ScalaLines::ScalaLines(const ScalaText &file) {
    if (file.text.size() > kMaxScalaFileSize) {
        ScalaProblem problem;
        problem.reason = ScalaReason::FileTooLarge;
        problem.fileName = file.fileName;
        problem.bytes = static_cast<std::int64_t>(file.text.size());
        throw ScalaError(problem);
    }
    std::string_view bytes = file.text;
    const auto startsWith = [&](std::string_view prefix) {
        return bytes.substr(0, prefix.size()) == prefix;
    };
    const bool littleEndian = startsWith("\xFF\xFE");
    if (littleEndian || startsWith("\xFE\xFF")) {
        decoded_ = DecodeUtf16(file, bytes.substr(2), !littleEndian);
        rest_ = decoded_;
        utf16_ = true;
        return;
    }
    if (startsWith("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    if (bytes.find('\0') != std::string_view::npos)
        RefuseNotText(file);
    rest_ = bytes;
}

std::optional<ScalaLine> ScalaLines::next() {
    if (rest_.empty())
        return std::nullopt; // a line end at the very end starts no line
    std::string_view line = rest_;
    if (const std::size_t end = rest_.find_first_of("\r\n"); end == std::string_view::npos) {
        rest_ = {};
    } else {
        line = rest_.substr(0, end);
        const bool crlf = rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n';
        rest_.remove_prefix(end + (crlf ? 2 : 1));
    }
    return ScalaLine{++number_, utf16_ ? std::string(line) : Utf8OrLatin1(line)};
}

} // namespace harmovik
