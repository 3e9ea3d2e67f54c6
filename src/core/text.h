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

} // namespace harmovik
