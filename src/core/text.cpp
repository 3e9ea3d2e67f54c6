#include "core/text.h"

namespace harmovik {

bool IsAllDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text)
        if (!IsDigit(c))
            return false;
    return true;
}

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view FirstWord(std::string_view line) {
    std::size_t begin = 0;
    while (begin < line.size() && IsBlank(line[begin]))
        ++begin;
    std::size_t end = begin;
    while (end < line.size() && !IsBlank(line[end]))
        ++end;
    return line.substr(begin, end - begin);
}

DigitsResult ParseDigits(std::string_view digits, std::uint64_t limit, std::uint64_t &value) {
    if (!IsAllDigits(digits))
        return DigitsResult::NotDigits;
    std::uint64_t result = 0;
    for (const char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Checked before multiplying, so that no digit count can overflow.
        if (digit > limit || result > (limit - digit) / 10)
            return DigitsResult::TooLarge;
        result = result * 10 + digit;
    }
    value = result;
    return DigitsResult::Ok;
}

} // namespace harmovik
