// The text of a Scala file: line ends, byte order marks, UTF-16, Latin-1,
// binary data, and text as messages show it.
#include "core/scala_text.h"
#include "core/text.h"

#include "core/scala_error.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace harmovik {
namespace {

using Lines = std::vector<std::pair<int, std::string>>;

Lines Decode(const std::string &bytes) {
    const ScalaText file{"t.scl", bytes};
    ScalaLines lines(file);
    Lines all;
    while (const std::optional<ScalaLine> line = lines.next())
        all.emplace_back(line->number, line->text);
    return all;
}

std::string Bytes(std::initializer_list<unsigned char> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(ScalaLines, SplitsAtEveryKindOfLineEnd) {
    const struct {
        const char *name;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"LF", "a\nb\n", {{1, "a"}, {2, "b"}}},
        {"CR LF", "a\r\nb\r\n", {{1, "a"}, {2, "b"}}},
        {"CR alone", "a\rb\r", {{1, "a"}, {2, "b"}}},
        {"mixed, last line without an end",
         "a\rb\r\nc\nd",
         {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}},
        {"empty lines kept", "a\n\n\r\r\nb", {{1, "a"}, {2, ""}, {3, ""}, {4, ""}, {5, "b"}}},
        {"empty file", "", {}},
        {"one line end", "\n", {{1, ""}}},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF! x\n12", {{1, "! x"}, {2, "12"}}},
        {"UTF-8 and Latin-1 lines",
         "\xC3\xA6\n\xE6\n\x93x\x94",
         {{1, "\xC3\xA6"}, {2, "\xC3\xA6"}, {3, "\xE2\x80\x9Cx\xE2\x80\x9D"}}},
        {"UTF-16 little endian",
         Bytes({0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0, 0xE6, 0, '\r', 0}),
         {{1, "a"}, {2, "\xC3\xA6"}}},
        // U+1D11E as a surrogate pair, U+2013 and a lone high surrogate.
        {"UTF-16 big endian",
         Bytes({0xFE, 0xFF, 0xD8, 0x34, 0xDD, 0x1E, 0, '\n', 0x20, 0x13, 0xD8, 0x00, 0, 'x'}),
         {{1, "\xF0\x9D\x84\x9E"}, {2, "\xE2\x80\x93\xEF\xBF\xBDx"}}},
        {"UTF-16 with a lone last byte", Bytes({0xFF, 0xFE, 'a', 0, 'b'}), {{1, "a\xEF\xBF\xBD"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(c.bytes), c.lines);
    }
}

TEST(ScalaLines, RefusesWhatIsNoText) {
    const struct {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"a NUL byte", std::string("Name\n12\0\n", 9)},
        {"UTF-16 without a byte order mark", Bytes({'1', 0, '2', 0, '\n', 0})},
        {"UTF-16 big endian without a mark", Bytes({0, '1', 0, '2', 0, '\n'})},
        {"a NUL character in UTF-16", Bytes({0xFF, 0xFE, 'a', 0, 0, 0})},
        {"UTF-32, whose mark starts like UTF-16's", Bytes({0xFF, 0xFE, 0, 0, '1', 0, 0, 0})},
        {"the start of a PNG picture", Bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Decode(c.bytes);
            ADD_FAILURE() << "taken";
        } catch (const ScalaError &e) {
            EXPECT_EQ(e.reason(), ScalaReason::NotText);
            EXPECT_EQ(e.fileName(), "t.scl");
        }
    }
}

TEST(ShownText, IsReadableAndShort) {
    const struct {
        std::string text;
        const char *shown;
    } cases[] = {
        {"5/0", "5/0"},
        {"a\tb\x01\x7f", "a?b??"},
        {std::string(40, '9'), "9999999999999999999999999999999999999999"},
        {std::string(41, '9'), "9999999999999999999999999999999999999999..."},
        // Forty characters of two bytes each are not cut.
        {[] {
             std::string s;
             for (int i = 0; i < 40; ++i)
                 s += "\xC3\xA6";
             return s;
         }(),
         "\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6"
         "\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6"
         "\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6"
         "\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6\xC3\xA6"},
        {"bad\xFF", "bad\xEF\xBF\xBD"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShownText(c.text), c.shown) << c.text;
}

} // namespace
} // namespace harmovik
