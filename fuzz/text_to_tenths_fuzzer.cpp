// libFuzzer target for harmovik::TextToTenths, the conversion behind every
// frequency box.
//
// Input: the first byte picks the decimal separator (',' itself or any odd
// byte: ','; otherwise '.'), the rest is the box text. Checked on every input:
//  - the conversion returns or throws ConversionError, nothing else, and
//    never crashes or hangs (sanitizers and libFuzzer's timeout watch that);
//  - it accepts the text exactly when a regular expression for the accepted
//    form, written here independently of the parser, matches it;
//  - a rejected form carries the message "'<text>' is not a valid floating
//    point value"; an accepted form that is too large for 32-bit tenths
//    carries "Invalid floating point operation", and the value, worked out
//    here with long double, really is outside the range;
//  - an accepted value is the typed number in tenths, rounded (within half a
//    tenth), and its text form converts back to the same value.
#include "core/tuning.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char *what, const std::string &text, char separator) {
    std::fprintf(stderr, "property violated: %s\n  separator '%c', text (%zu bytes): '", what,
                 separator, text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f)
            std::fputc(c, stderr);
        else
            std::fprintf(stderr, "\\x%02x", u);
    }
    std::fputs("'\n", stderr);
    std::abort();
}

// Blanks (spaces only) around, an optional sign, digits with at most one
// separator and at least one digit or the separator, an optional exponent
// whose digits may be missing.
const std::regex &AcceptedForm(char separator) {
    static const std::regex point(R"( *[+-]?([0-9]+|[0-9]*\.[0-9]*)([eE][+-]?[0-9]*)? *)");
    static const std::regex comma(R"( *[+-]?([0-9]+|[0-9]*,[0-9]*)([eE][+-]?[0-9]*)? *)");
    return separator == ',' ? comma : point;
}

// The value of a text of the accepted form, in tenths, as long double: the
// text rewritten for strtold (point separator, exponent digits filled in).
long double TenthsOf(const std::string &text, char separator) {
    std::string normal;
    bool anyMantissaDigit = false;
    bool inExponent = false;
    for (const char c : text) {
        if (c == ' ')
            continue;
        if (c == 'e' || c == 'E')
            inExponent = true;
        if (!inExponent && c >= '0' && c <= '9')
            anyMantissaDigit = true;
        normal += c == separator ? '.' : c;
    }
    if (!anyMantissaDigit)
        return 0.0L; // a lone separator
    if (inExponent && !(normal.back() >= '0' && normal.back() <= '9'))
        normal += '0'; // an exponent without digits is 0
    char *end = nullptr;
    const long double value = std::strtold(normal.c_str(), &end);
    if (end != normal.c_str() + normal.size())
        Fail("strtold did not read the whole rewritten text", text, separator);
    return value * 10.0L;
}

constexpr long double kPositiveBoundary = 2147483647.5L; // a tie here rounds up to 2^31
constexpr long double kNegativeBoundary = 2147483648.5L; // a tie here rounds to -2^31
constexpr long double kSlack = 1e-6L;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const char separator = (data[0] == ',' || (data[0] & 1) != 0) ? ',' : '.';
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);

    bool accepted = false;
    bool outOfRange = false;
    harmovik::Tenths value = 0;
    try {
        value = harmovik::TextToTenths(text, separator);
        accepted = true;
    } catch (const harmovik::ConversionError &e) {
        const std::string message = e.what();
        if (message == "Invalid floating point operation")
            outOfRange = true;
        else {
            // what() is a C string: a NUL in the text ends the message there.
            const std::string expected = "'" + text + "' is not a valid floating point value";
            if (message != expected.c_str())
                Fail("unexpected error message", text, separator);
        }
    }

    // The regular expression walks the text recursively; very long texts
    // are left to the crash and round-trip checks.
    if (text.size() <= 4096) {
        const bool form = std::regex_match(text, AcceptedForm(separator));
        if (form != (accepted || outOfRange))
            Fail(form ? "a text of the accepted form was rejected"
                      : "a text outside the accepted form was accepted",
                 text, separator);
        if (form) {
            const long double tenths = TenthsOf(text, separator);
            const bool negative = std::signbit(tenths);
            const long double magnitude = std::fabs(tenths);
            const long double boundary = negative ? kNegativeBoundary : kPositiveBoundary;
            const bool tooLarge = !std::isfinite(magnitude) || magnitude > boundary + kSlack ||
                                  (!negative && magnitude == boundary);
            const bool clearlyInside = magnitude < boundary - kSlack;
            if (outOfRange && clearlyInside)
                Fail("range error for a value inside the 32-bit tenths", text, separator);
            if (accepted && tooLarge)
                Fail("a value outside the 32-bit tenths was accepted", text, separator);
            if (accepted && std::fabs(static_cast<long double>(value) - tenths) > 0.5L + kSlack)
                Fail("the value is not the typed number rounded to tenths", text, separator);
        }
    }

    if (accepted) {
        const std::string shown = harmovik::TenthsToText(value, separator);
        harmovik::Tenths again = 0;
        try {
            again = harmovik::TextToTenths(shown, separator);
        } catch (const harmovik::ConversionError &) {
            Fail("the text form of an accepted value is rejected", text, separator);
        }
        if (again != value)
            Fail("the text form of an accepted value reads back differently", text, separator);
    }
    return 0;
}
