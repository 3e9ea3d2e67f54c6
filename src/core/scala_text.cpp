#include "core/scala_text.h"

#include "core/scala_error.h"

#include <array>
#include <cstdint>

namespace harmovik {

namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0 when there is none
// (overlong forms, surrogates and values above U+10FFFF are not well formed).
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (s.size() - i < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char c = byte(i + k);
        const unsigned char min = k == 1 ? low : 0x80;
        const unsigned char max = k == 1 ? high : 0xBF;
        if (c < min || c > max)
            return 0;
    }
    return length;
}

constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

void AppendCodePoint(std::string &out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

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
        AppendCodePoint(out, cp);
    }
    if (i < bytes.size())
        AppendCodePoint(out, kReplacementCharacter);
    return out;
}

} // namespace

bool IsUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t length = Utf8SequenceLength(s, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string Utf8OrLatin1(std::string_view s) {
    if (IsUtf8(s))
        return std::string(s);
    static constexpr std::array<std::uint16_t, 32> kWindows = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(s.size() * 2);
    for (const char c : s) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte <= 0x9F)
            AppendCodePoint(out, kWindows[static_cast<std::size_t>(byte - 0x80)]);
        else
            AppendCodePoint(out, byte);
    }
    return out;
}

std::string Utf8OrReplacement(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t length = Utf8SequenceLength(s, i);
        if (length == 0) {
            AppendCodePoint(out, kReplacementCharacter);
            ++i;
        } else {
            out.append(s, i, length);
            i += length;
        }
    }
    return out;
}

std::string BlankControls(std::string s) {
    for (char &c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return s;
}

std::string ShownText(std::string_view s) {
    constexpr std::size_t kMaxShown = 40;
    std::string text = Utf8OrReplacement(s);
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    std::size_t cut = 0;
    for (std::size_t characters = 0; cut < text.size() && characters < kMaxShown; ++characters) {
        const std::size_t length = Utf8SequenceLength(text, cut);
        cut += length == 0 ? 1 : length;
    }
    const bool shortened = cut < text.size();
    text.resize(cut);
    if (shortened)
        text += "...";
    return text;
}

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
