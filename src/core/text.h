// Small pieces of reading text that the box conversions, the key names and
// the file readers share. All work on bytes: only ASCII digits and blanks
// count, whatever the locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace harmovik {

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A blank between the words of a line in a file: space, tab, or the carriage
// return a line of a Windows file ends in. A box's text knows only spaces.
constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// True for one or more digits and nothing else.
bool IsAllDigits(std::string_view text);

// `text` without the spaces at either end (tabs stay).
std::string_view TrimSpaces(std::string_view text);

// `text` without the blanks at either end.
std::string_view TrimBlanks(std::string_view text);

// The first word of a line: what follows its leading blanks, up to the next
// blank; empty when the line holds none.
std::string_view FirstWord(std::string_view line);

enum class DigitsResult { Ok, NotDigits, TooLarge };

// Reads one or more digits (no sign, no blanks) as a number of at most
// `limit` into `value`. `value` is set only on Ok; TooLarge is told apart from
// NotDigits however many digits there are.
DigitsResult ParseDigits(std::string_view digits, std::uint64_t limit, std::uint64_t &value);

// `value` with `decimals` digits after a point, never "-0.000": a value
// that rounds to zero is shown without a sign.
std::string FixedDecimals(double value, int decimals);

// The rows of a table for a terminal: each column as wide as its widest
// field, two blanks between columns, the first `leftColumns` columns
// aligned left (names) and the rest right (numbers), no trailing blanks,
// each line ending in "\n". Rows may have different numbers of fields.
std::string AlignedColumns(const std::vector<std::vector<std::string>> &rows,
                           std::size_t leftColumns);

// ---- UTF-8 ----------------------------------------------------------------

// U+FFFD, what an ill-formed sequence or an unpaired surrogate is shown as.
inline constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

// Appends the code point `cp` (at most U+10FFFF) to `out` in UTF-8.
void AppendUtf8(std::string &out, std::uint32_t cp);

bool IsUtf8(std::string_view s);

// `s` in UTF-8 as it is, or else read as Latin-1 with 0x80 to 0x9F as the Windows variant has them
// (the quotes, dashes and euro sign old files hold).
std::string Utf8OrLatin1(std::string_view s);

// `s` with every ill-formed UTF-8 sequence replaced by U+FFFD, as file
// names are shown.
std::string Utf8OrReplacement(std::string_view s);

// Control characters (tabs, stray carriage returns) as blanks, so that a
// name shows on one line.
std::string BlankControls(std::string s);

// Text from a file as a message shows it: control characters as ?, cut
// after 40 characters (at a character boundary) with "..." added. `s` is
// UTF-8.
std::string ShownText(std::string_view s);

} // namespace harmovik
