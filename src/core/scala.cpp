#include "core/scala.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <system_error>
#include <vector>

namespace harmovik {

namespace {

constexpr std::array<const char *, 12> kNoteNames = {"C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb",
                                                     "G", "G#/Ab", "A", "A#/Bb", "H"};

constexpr std::int64_t kKeyOfC = 60; // the middle octave is keys 60 to 71
constexpr std::int64_t kKeyOfA = 69;
constexpr std::int64_t kHighestKey = 127;
constexpr std::uint64_t kMaxRatioTerm = 2147483647;
constexpr Tenths kMaxTenths = std::numeric_limits<Tenths>::max();

// A formal octave given in cents counts as 2/1 when it lies this close to
// 1200 cents: a billionth of a cent, far below anything audible, yet every
// octave written as 1200 with any number of zero decimals is 1200 exactly.
constexpr double kOctaveToleranceCents = 1e-9;

// ---------------------------------------------------------------------------
// Text

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The value at the start of a line: what follows the leading blanks, up to
// the next blank. Whatever stands after it is a remark and ignored.
std::string_view FirstToken(std::string_view line) {
    std::size_t begin = 0;
    while (begin < line.size() && IsBlank(line[begin]))
        ++begin;
    std::size_t end = begin;
    while (end < line.size() && !IsBlank(line[end]))
        ++end;
    return line.substr(begin, end - begin);
}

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

bool IsUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t length = Utf8SequenceLength(s, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

void AppendCodePoint(std::string &out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Text in UTF-8 as it is, anything else read as Latin-1. Bytes 0x80 to 0x9F
// are control codes in Latin-1 but quotes, dashes and the euro sign in the
// Windows variant that old files are really written in, so they are read
// that way (the five unassigned ones stay Latin-1).
std::string ToUtf8(std::string_view s) {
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

// Control characters (tabs, NULs, stray carriage returns) become blanks so
// that a name or a quoted value shows on one line.
std::string BlankControls(std::string s) {
    for (char &c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return s;
}

// A value from the file as it appears in a message: in quotes, readable (a
// control character shows as ?), and cut short at a character boundary when
// it is long.
std::string Quote(std::string_view value) {
    constexpr std::size_t kMaxShown = 40;
    std::string text = ToUtf8(value);
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    std::size_t cut = 0;
    while (cut < text.size() && cut < kMaxShown) {
        const std::size_t length = Utf8SequenceLength(text, cut);
        cut += length == 0 ? 1 : length;
    }
    std::string quoted = "'";
    quoted.append(text, 0, cut);
    quoted += cut < text.size() ? "...'" : "'";
    return quoted;
}

std::string NumberText(double value) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, 10);
    return std::string(buffer.data(), result.ptr);
}

std::string KeyText(std::int64_t key) {
    std::string text = "key " + std::to_string(key);
    if (key >= kKeyOfC && key < kKeyOfC + 12)
        text += std::string(" (") + kNoteNames[static_cast<std::size_t>(key - kKeyOfC)] + ")";
    return text;
}

std::string BaseNameWithoutExtension(std::string_view fileName) {
    if (const std::size_t slash = fileName.find_last_of("/\\"); slash != std::string_view::npos)
        fileName.remove_prefix(slash + 1);
    if (const std::size_t dot = fileName.rfind('.'); dot != std::string_view::npos && dot > 0)
        fileName = fileName.substr(0, dot);
    return std::string(fileName);
}

// ---------------------------------------------------------------------------
// Lines

struct TextLine {
    std::string_view text;
    int number = 0; // 1-based, counting every physical line
};

// Walks a file's lines (LF or CR LF, the last one with or without its line
// end) and hands out those that are not comments.
class LineReader {
public:
    explicit LineReader(std::string_view text) : rest_(text) {
        constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
        if (rest_.substr(0, kByteOrderMark.size()) == kByteOrderMark)
            rest_.remove_prefix(kByteOrderMark.size());
        done_ = rest_.empty();
    }

    std::optional<TextLine> nextItem() {
        while (!done_) {
            const TextLine line = nextPhysical();
            if (line.text.empty() || line.text.front() != '!')
                return line;
        }
        return std::nullopt;
    }

private:
    TextLine nextPhysical() {
        std::string_view line;
        if (const std::size_t end = rest_.find('\n'); end == std::string_view::npos) {
            line = rest_;
            rest_ = {};
        } else {
            line = rest_.substr(0, end);
            rest_.remove_prefix(end + 1);
        }
        done_ = rest_.empty();
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return TextLine{line, ++number_};
    }

    std::string_view rest_;
    bool done_ = true;
    int number_ = 0;
};

// ---------------------------------------------------------------------------
// Numbers

enum class NumberResult { Ok, NotANumber, TooLarge };

// Decimal digits only, at most `limit`.
NumberResult ParseUnsigned(std::string_view digits, std::uint64_t limit, std::uint64_t &value) {
    if (digits.empty())
        return NumberResult::NotANumber;
    value = 0;
    bool tooLarge = false;
    for (const char c : digits) {
        if (!IsDigit(c))
            return NumberResult::NotANumber;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (tooLarge || value > (limit - digit) / 10)
            tooLarge = true;
        else
            value = value * 10 + digit;
    }
    return tooLarge ? NumberResult::TooLarge : NumberResult::Ok;
}

// An optional minus sign and decimal digits, within -limit..limit.
NumberResult ParseSigned(std::string_view text, std::int64_t limit, std::int64_t &value) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    std::uint64_t magnitude = 0;
    const NumberResult result = ParseUnsigned(text, static_cast<std::uint64_t>(limit), magnitude);
    if (result != NumberResult::Ok)
        return result;
    const auto signedMagnitude = static_cast<std::int64_t>(magnitude);
    value = negative ? -signedMagnitude : signedMagnitude;
    return NumberResult::Ok;
}

// A decimal number with an optional sign and at most one period, at least one
// digit: the digits before and after the period.
struct Decimal {
    bool negative = false;
    std::string_view whole;
    std::string_view fraction;
};

std::optional<Decimal> SplitDecimal(std::string_view text) {
    Decimal decimal;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        decimal.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::size_t period = text.find('.');
    decimal.whole = text.substr(0, period);
    if (period != std::string_view::npos)
        decimal.fraction = text.substr(period + 1);
    const auto allDigits = [](std::string_view s) {
        for (const char c : s)
            if (!IsDigit(c))
                return false;
        return true;
    };
    if (!allDigits(decimal.whole) || !allDigits(decimal.fraction) ||
        (decimal.whole.empty() && decimal.fraction.empty()))
        return std::nullopt;
    return decimal;
}

// The double nearest to the decimal number; +-infinity when it is too large,
// 0 when it is too small for a double. Independent of the C locale.
double DecimalValue(const Decimal &decimal) {
    std::string normal = decimal.negative ? "-" : "";
    normal += decimal.whole.empty() ? std::string_view("0") : decimal.whole;
    normal += '.';
    normal += decimal.fraction.empty() ? std::string_view("0") : decimal.fraction;
    double value = 0;
    const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        const bool large = decimal.whole.find_first_not_of('0') != std::string_view::npos;
        const double magnitude = large ? std::numeric_limits<double>::infinity() : 0.0;
        return decimal.negative ? -magnitude : magnitude;
    }
    return value;
}

// ---------------------------------------------------------------------------
// Exact ratios with a fallback to cents

struct Ratio {
    std::uint64_t num = 1;
    std::uint64_t den = 1;
};

bool MultiplyOverflows(std::uint64_t a, std::uint64_t b, std::uint64_t &product) {
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a)
        return true;
    product = a * b;
    return false;
}

// The product of two reduced ratios, reduced; nothing when a term overflows.
std::optional<Ratio> Multiply(const Ratio &a, const Ratio &b) {
    const std::uint64_t g1 = std::gcd(a.num, b.den);
    const std::uint64_t g2 = std::gcd(b.num, a.den);
    Ratio product;
    if (MultiplyOverflows(a.num / g1, b.num / g2, product.num) ||
        MultiplyOverflows(a.den / g2, b.den / g1, product.den))
        return std::nullopt;
    return product;
}

// A pitch of the scale: always its cents, and its exact ratio as long as it
// has one that fits in 64-bit terms.
struct Pitch {
    std::optional<Ratio> ratio;
    double cents = 0;
};

const Pitch kUnison{Ratio{}, 0.0};

double CentsOfRatio(const Ratio &r) {
    return 1200.0 * (std::log2(static_cast<double>(r.num)) - std::log2(static_cast<double>(r.den)));
}

Pitch PitchOfRatio(const Ratio &r) {
    return Pitch{r, CentsOfRatio(r)};
}

Pitch Multiply(const Pitch &a, const Pitch &b) {
    Pitch product;
    product.cents = a.cents + b.cents;
    if (a.ratio && b.ratio)
        product.ratio = Multiply(*a.ratio, *b.ratio);
    return product;
}

Pitch Invert(const Pitch &p) {
    Pitch inverse;
    inverse.cents = -p.cents;
    if (p.ratio)
        inverse.ratio = Ratio{p.ratio->den, p.ratio->num};
    return inverse;
}

// p to the power of `exponent`, by squaring so that any exponent is quick.
Pitch Power(Pitch p, std::int64_t exponent) {
    Pitch result = kUnison;
    result.cents = p.cents * static_cast<double>(exponent);
    if (!p.ratio)
        return Pitch{std::nullopt, result.cents};
    if (exponent < 0)
        p = Invert(p);
    auto remaining = static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent);
    std::optional<Ratio> ratio = Ratio{};
    std::optional<Ratio> square = p.ratio;
    while (remaining != 0 && ratio) {
        if ((remaining & 1u) != 0)
            ratio = Multiply(*ratio, *square);
        remaining >>= 1;
        if (remaining != 0) {
            square = Multiply(*square, *square);
            if (!square)
                ratio.reset();
        }
    }
    result.ratio = ratio;
    return result;
}

bool IsOctave(const Pitch &p) {
    if (p.ratio)
        return p.ratio->num == 2 && p.ratio->den == 1;
    return std::fabs(p.cents - 1200.0) <= kOctaveToleranceCents;
}

std::string PitchText(const Pitch &p) {
    if (p.ratio)
        return std::to_string(p.ratio->num) + "/" + std::to_string(p.ratio->den);
    return NumberText(p.cents) + " cents";
}

// ---------------------------------------------------------------------------
// The two files

struct Scale {
    std::string_view description;
    std::int64_t noteCount = 0;
    int noteCountLine = 0;
    std::vector<Pitch> pitches; // degrees 1 to N
    std::vector<int> pitchLines;
};

// Degree q*N + r is period^q * pitch(r); N must not be 0.
Pitch PitchOfDegree(const Scale &scale, std::int64_t degree) {
    const std::int64_t n = scale.noteCount;
    std::int64_t q = degree / n;
    std::int64_t r = degree % n;
    if (r < 0) {
        r += n;
        --q;
    }
    const Pitch &base = r == 0 ? kUnison : scale.pitches[static_cast<std::size_t>(r - 1)];
    return Multiply(Power(scale.pitches.back(), q), base);
}

struct ReferenceFrequency {
    std::optional<Ratio> hertz; // exact when written with few enough digits
    double value = 0;
};

struct Mapping {
    std::int64_t size = 0; // 0: linear
    std::int64_t firstKey = 0;
    std::int64_t lastKey = kHighestKey;
    std::int64_t middleKey = kKeyOfC;
    std::int64_t referenceKey = kKeyOfA;
    ReferenceFrequency frequency{Ratio{440, 1}, 440.0};
    std::int64_t octaveDegree = 0;                    // 0: the scale's period
    std::vector<std::optional<std::int64_t>> degrees; // the lines present
    std::vector<int> degreeLines;
    int firstKeyLine = 0, lastKeyLine = 0, referenceKeyLine = 0, frequencyLine = 0,
        octaveDegreeLine = 0;
    bool fromFile = false;
};

class Refusal {
public:
    explicit Refusal(const std::string &fileName) : fileName_(fileName) {}
    [[noreturn]] void at(int line, const std::string &reason) const {
        throw ScalaError(fileName_, line, reason);
    }
    [[noreturn]] void file(const std::string &reason) const { at(0, reason); }

private:
    const std::string &fileName_;
};

void CheckSize(const ScalaText &file) {
    if (file.text.size() > kMaxScalaFileSize)
        Refusal(file.fileName)
            .file("the file is larger than 1 MiB (" + std::to_string(file.text.size()) +
                  " bytes): it is not a scale or keyboard mapping");
}

Pitch ParsePitch(std::string_view token, int line, const Refusal &refuse) {
    const std::string shown = Quote(token);
    if (token.find('.') != std::string_view::npos) {
        const std::optional<Decimal> decimal = SplitDecimal(token);
        if (!decimal)
            refuse.at(line, shown + " is not a pitch: cents are digits with one period, "
                                    "such as 701.955");
        const double cents = DecimalValue(*decimal);
        if (!std::isfinite(cents))
            refuse.at(line, shown + " is not a pitch: the number of cents is too large");
        return Pitch{std::nullopt, cents};
    }
    if (!token.empty() && token.front() == '-')
        refuse.at(line, shown + " is not a pitch: a ratio must be above zero "
                                "(only cents, written with a period, may be negative)");
    const std::size_t slash = token.find('/');
    const std::string_view numText = token.substr(0, slash);
    const std::string_view denText =
        slash == std::string_view::npos ? std::string_view("1") : token.substr(slash + 1);
    if (denText.find('/') != std::string_view::npos)
        refuse.at(line, shown + " is not a pitch: a ratio has one slash, such as 5/4");
    Ratio ratio;
    const NumberResult num = ParseUnsigned(numText, kMaxRatioTerm, ratio.num);
    const NumberResult den = ParseUnsigned(denText, kMaxRatioTerm, ratio.den);
    if (num == NumberResult::NotANumber || den == NumberResult::NotANumber)
        refuse.at(line, shown + " is not a pitch: expected a ratio such as 5/4, a whole "
                                "number such as 2, or cents such as 386.3");
    if (num == NumberResult::TooLarge)
        refuse.at(line, shown + " is not a pitch: the numerator is larger than 2147483647");
    if (den == NumberResult::TooLarge)
        refuse.at(line, shown + " is not a pitch: the denominator is larger than 2147483647");
    if (ratio.den == 0)
        refuse.at(line, shown + " is not a pitch: the denominator is zero");
    if (ratio.num == 0)
        refuse.at(line, shown + " is not a pitch: a ratio must be above zero");
    const std::uint64_t g = std::gcd(ratio.num, ratio.den);
    return PitchOfRatio(Ratio{ratio.num / g, ratio.den / g});
}

Scale ParseScale(const ScalaText &file) {
    CheckSize(file);
    const Refusal refuse(file.fileName);
    LineReader lines(file.text);
    Scale scale;

    const std::optional<TextLine> description = lines.nextItem();
    if (!description)
        refuse.file("the file holds no description and no note count: it is not a scale");
    scale.description = description->text;

    const std::optional<TextLine> count = lines.nextItem();
    if (!count)
        refuse.file("the file ends after the description: the note count is missing");
    scale.noteCountLine = count->number;
    const std::string_view countToken = FirstToken(count->text);
    if (countToken.empty())
        refuse.at(count->number, "the line is empty: the note count is expected here");
    std::uint64_t noteCount = 0;
    switch (ParseUnsigned(countToken, kMaxRatioTerm, noteCount)) {
    case NumberResult::Ok:
        break;
    case NumberResult::NotANumber:
        refuse.at(count->number,
                  Quote(countToken) + " is not a note count: expected a whole number such as 12");
    case NumberResult::TooLarge:
        refuse.at(count->number, Quote(countToken) + " is not a note count: it is too large");
    }
    scale.noteCount = static_cast<std::int64_t>(noteCount);

    for (std::int64_t degree = 1; degree <= scale.noteCount; ++degree) {
        const std::optional<TextLine> line = lines.nextItem();
        if (!line)
            refuse.file("the file ends after " + std::to_string(degree - 1) + " of its " +
                        std::to_string(scale.noteCount) + " pitches");
        const std::string_view token = FirstToken(line->text);
        if (token.empty())
            refuse.at(line->number, "the line is empty: pitch " + std::to_string(degree) + " of " +
                                        std::to_string(scale.noteCount) + " is expected here");
        scale.pitches.push_back(ParsePitch(token, line->number, refuse));
        scale.pitchLines.push_back(line->number);
    }
    return scale;
}

// The next header item of a mapping: its line and its value.
struct Item {
    std::string_view token;
    int line = 0;
};

Item NextMappingItem(LineReader &lines, const char *what, const Refusal &refuse) {
    const std::optional<TextLine> line = lines.nextItem();
    if (!line)
        refuse.file(std::string("the file ends before the ") + what +
                    ": it is not a complete keyboard mapping");
    const std::string_view token = FirstToken(line->text);
    if (token.empty())
        refuse.at(line->number,
                  std::string("the line is empty: the ") + what + " is expected here");
    return Item{token, line->number};
}

std::int64_t MappingInteger(const Item &item, const char *what, std::int64_t min, std::int64_t max,
                            const Refusal &refuse) {
    std::int64_t value = 0;
    const NumberResult result = ParseSigned(item.token, std::max(-min, max), value);
    if (result == NumberResult::NotANumber)
        refuse.at(item.line, Quote(item.token) + " is not a " + what + ": expected a whole number");
    if (result == NumberResult::TooLarge || value < min || value > max)
        refuse.at(item.line, Quote(item.token) + " is not a " + what + ": it must lie between " +
                                 std::to_string(min) + " and " + std::to_string(max));
    return value;
}

ReferenceFrequency ParseFrequency(const Item &item, const Refusal &refuse) {
    const std::optional<Decimal> decimal = SplitDecimal(item.token);
    if (!decimal)
        refuse.at(item.line, Quote(item.token) +
                                 " is not a reference frequency: expected hertz such as 440.0");
    ReferenceFrequency frequency;
    frequency.value = DecimalValue(*decimal);
    if (!(frequency.value > 0.0) || !std::isfinite(frequency.value))
        refuse.at(item.line, Quote(item.token) +
                                 " is not a reference frequency: it must be above 0 Hz and finite");
    // Exact when the digits fit: then 261.6 is 2616/10 and not a binary
    // approximation of it.
    const std::string_view whole = decimal->whole.substr(
        std::min(decimal->whole.size(), decimal->whole.find_first_not_of('0')));
    constexpr std::size_t kMaxExactDigits = 18;
    if (whole.size() + decimal->fraction.size() <= kMaxExactDigits) {
        Ratio hertz{0, 1};
        for (const char c : whole)
            hertz.num = hertz.num * 10 + static_cast<std::uint64_t>(c - '0');
        for (const char c : decimal->fraction) {
            hertz.num = hertz.num * 10 + static_cast<std::uint64_t>(c - '0');
            hertz.den *= 10;
        }
        const std::uint64_t g = std::gcd(hertz.num, hertz.den);
        frequency.hertz = Ratio{hertz.num / g, hertz.den / g};
    }
    return frequency;
}

Mapping ParseMapping(const ScalaText &file) {
    CheckSize(file);
    const Refusal refuse(file.fileName);
    LineReader lines(file.text);
    Mapping mapping;
    mapping.fromFile = true;
    constexpr std::int64_t kMaxInt = 2147483647;

    const Item size = NextMappingItem(lines, "map size", refuse);
    mapping.size = MappingInteger(size, "map size", 0, kMaxInt, refuse);
    const Item first = NextMappingItem(lines, "first key", refuse);
    mapping.firstKey = MappingInteger(first, "first key", 0, kHighestKey, refuse);
    mapping.firstKeyLine = first.line;
    const Item last = NextMappingItem(lines, "last key", refuse);
    mapping.lastKey = MappingInteger(last, "last key", 0, kHighestKey, refuse);
    mapping.lastKeyLine = last.line;
    const Item middle = NextMappingItem(lines, "middle key", refuse);
    mapping.middleKey = MappingInteger(middle, "middle key", 0, kHighestKey, refuse);
    const Item reference = NextMappingItem(lines, "reference key", refuse);
    mapping.referenceKey = MappingInteger(reference, "reference key", 0, kHighestKey, refuse);
    mapping.referenceKeyLine = reference.line;
    const Item frequency = NextMappingItem(lines, "reference frequency", refuse);
    mapping.frequency = ParseFrequency(frequency, refuse);
    mapping.frequencyLine = frequency.line;
    const Item octave = NextMappingItem(lines, "formal octave degree", refuse);
    mapping.octaveDegree = MappingInteger(octave, "formal octave degree", 0, kMaxInt, refuse);
    mapping.octaveDegreeLine = octave.line;

    for (std::int64_t entry = 0; entry < mapping.size; ++entry) {
        const std::optional<TextLine> line = lines.nextItem();
        if (!line)
            break; // the missing entries are unmapped
        const std::string_view token = FirstToken(line->text);
        if (token.empty())
            refuse.at(line->number, "the line is empty: a degree or x is expected here");
        if (token == "x" || token == "X") {
            mapping.degrees.emplace_back();
        } else {
            const Item item{token, line->number};
            mapping.degrees.emplace_back(
                MappingInteger(item, "scale degree or x", -kMaxInt, kMaxInt, refuse));
        }
        mapping.degreeLines.push_back(line->number);
    }
    return mapping;
}

// The degree a key plays under the mapping, or nothing when it is unmapped.
// `unmappedLine` receives the mapping line that says x (0 when the entry is
// missing).
std::optional<std::int64_t> DegreeOfKey(const Mapping &mapping, const Scale &scale,
                                        std::int64_t key, int &unmappedLine) {
    const std::int64_t i = key - mapping.middleKey;
    if (mapping.size == 0)
        return i;
    std::int64_t octave = i / mapping.size;
    std::int64_t index = i % mapping.size;
    if (index < 0) {
        index += mapping.size;
        --octave;
    }
    const auto at = static_cast<std::size_t>(index);
    unmappedLine = 0;
    if (at >= mapping.degrees.size() || !mapping.degrees[at]) {
        if (at < mapping.degreeLines.size())
            unmappedLine = mapping.degreeLines[at];
        return std::nullopt;
    }
    const std::int64_t formal = mapping.octaveDegree == 0 ? scale.noteCount : mapping.octaveDegree;
    return *mapping.degrees[at] + octave * formal;
}

// RoundHalfEven(10 * hertz * pitch) when it is a positive signed 32-bit value.
std::optional<Tenths> TenthsOf(const ReferenceFrequency &frequency, const Pitch &pitch) {
    if (frequency.hertz && pitch.ratio) {
        std::optional<Ratio> tenths = Multiply(Ratio{10, 1}, *frequency.hertz);
        if (tenths)
            tenths = Multiply(*tenths, *pitch.ratio);
        if (tenths) {
            std::uint64_t whole = tenths->num / tenths->den;
            const std::uint64_t rest = tenths->num % tenths->den;
            const std::uint64_t toNext = tenths->den - rest;
            if (rest > toNext || (rest == toNext && whole % 2 == 1))
                ++whole;
            if (whole < 1 || whole > static_cast<std::uint64_t>(kMaxTenths))
                return std::nullopt;
            return static_cast<Tenths>(whole);
        }
    }
    const double tenths = 10.0 * frequency.value * std::exp2(pitch.cents / 1200.0);
    if (!std::isfinite(tenths) || tenths >= static_cast<double>(kMaxTenths) + 0.5)
        return std::nullopt;
    const double rounded = RoundHalfEven(tenths);
    if (rounded < 1.0)
        return std::nullopt;
    return static_cast<Tenths>(rounded);
}

std::string HertzText(const ReferenceFrequency &frequency, const Pitch &pitch) {
    return NumberText(frequency.value * std::exp2(pitch.cents / 1200.0)) + " Hz";
}

std::string NameOf(const ScalaText &scale, std::string_view description) {
    const std::string readable = BlankControls(ToUtf8(description));
    const std::string name(TrimBlanks(readable));
    if (name.empty())
        return BaseNameWithoutExtension(scale.fileName);
    return name;
}

} // namespace

ScalaError::ScalaError(std::string fileName, int line, std::string reason)
    : std::runtime_error(fileName + (line > 0 ? ", line " + std::to_string(line) : "") + ": " +
                         reason),
      fileName_(std::move(fileName)), line_(line), reason_(std::move(reason)) {}

ScalaTuning ReadScalaTuning(const ScalaText &scaleFile,
                            const std::optional<ScalaText> &mappingFile) {
    const Scale scale = ParseScale(scaleFile);
    const Mapping mapping = mappingFile ? ParseMapping(*mappingFile) : Mapping{};
    const Refusal refuseScale(scaleFile.fileName);
    const Refusal refuseMapping(mappingFile ? mappingFile->fileName : scaleFile.fileName);

    if (!mapping.fromFile && scale.noteCount != 12)
        refuseScale.at(scale.noteCountLine,
                       "the scale has " + std::to_string(scale.noteCount) +
                           " notes: without a keyboard mapping (.kbm) it needs exactly 12");
    if (scale.noteCount == 0)
        refuseScale.at(scale.noteCountLine,
                       "the scale has no notes besides 1/1, so it has no octave to repeat at");

    // The outer octaves of the table are derived by doubling, so the scale
    // must repeat at exactly 2/1 where the keyboard repeats.
    const char *const kDoubling = ": the outer octaves are derived by doubling";
    if (mapping.size == 0 || mapping.octaveDegree == 0) {
        const Pitch &period = scale.pitches.back();
        if (!IsOctave(period))
            refuseScale.at(scale.pitchLines.back(), "the scale repeats at " + PitchText(period) +
                                                        ", not at the octave 2/1 (1200 cents)" +
                                                        kDoubling);
    } else {
        const Pitch formal = PitchOfDegree(scale, mapping.octaveDegree);
        if (!IsOctave(formal))
            refuseMapping.at(mapping.octaveDegreeLine,
                             "the formal octave, degree " + std::to_string(mapping.octaveDegree) +
                                 " of the scale, is " + PitchText(formal) +
                                 ", not the octave 2/1 (1200 cents)" + kDoubling);
    }

    if (mapping.firstKey > kKeyOfC)
        refuseMapping.at(mapping.firstKeyLine,
                         "the mapping retunes keys from " + std::to_string(mapping.firstKey) +
                             " on, but keys 60 to 71 (C to H) must all be retuned");
    if (mapping.lastKey < kKeyOfC + 11)
        refuseMapping.at(mapping.lastKeyLine,
                         "the mapping retunes keys up to " + std::to_string(mapping.lastKey) +
                             " only, but keys 60 to 71 (C to H) must all be retuned");

    int unmappedLine = 0;
    const std::optional<std::int64_t> referenceDegree =
        DegreeOfKey(mapping, scale, mapping.referenceKey, unmappedLine);
    if (!referenceDegree)
        refuseMapping.at(mapping.referenceKeyLine,
                         "the reference " + KeyText(mapping.referenceKey) +
                             " is unmapped, so the mapping gives no key its frequency");
    const Pitch reference = Invert(PitchOfDegree(scale, *referenceDegree));

    ScalaTuning tuning;
    for (std::int64_t p = 0; p < 12; ++p) {
        const std::int64_t key = kKeyOfC + p;
        const std::optional<std::int64_t> degree = DegreeOfKey(mapping, scale, key, unmappedLine);
        if (!degree) {
            if (unmappedLine > 0)
                refuseMapping.at(unmappedLine, KeyText(key) + " is unmapped (x), but keys 60 to 71 "
                                                              "(C to H) must all be mapped");
            refuseMapping.file(KeyText(key) +
                               " is unmapped: the mapping ends before its entry, but keys 60 to 71 "
                               "(C to H) must all be mapped");
        }
        const Pitch pitch = Multiply(PitchOfDegree(scale, *degree), reference);
        const std::optional<Tenths> tenths = TenthsOf(mapping.frequency, pitch);
        if (!tenths) {
            const Refusal &refuse = mapping.fromFile ? refuseMapping : refuseScale;
            refuse.file(KeyText(key) + " would sound at " + HertzText(mapping.frequency, pitch) +
                        ": a frequency must lie between 0.1 Hz and 214748364.7 Hz");
        }
        tuning.middleOctave[static_cast<std::size_t>(p)] = *tenths;
    }
    tuning.name = NameOf(scaleFile, scale.description);
    return tuning;
}

ScalaPair WriteScalaTuning(const MiddleOctave &middleOctave, std::string_view description) {
    for (std::size_t p = 0; p < middleOctave.size(); ++p)
        if (middleOctave[p] <= 0)
            throw std::invalid_argument(std::string(kNoteNames[p]) + " is " +
                                        TenthsToText(middleOctave[p], '.') +
                                        " Hz: a Scala scale needs positive frequencies");

    // One line; a leading blank keeps a description that starts with ! from
    // being read as a comment (the reader trims it away again).
    std::string line = BlankControls(std::string(description));
    if (!line.empty() && line.front() == '!')
        line.insert(line.begin(), ' ');

    const auto c = static_cast<std::uint64_t>(middleOctave[0]);
    std::string scale = "! Twelve notes as exact ratios to C; the keyboard mapping beside this "
                        "file tunes C.\n";
    scale += line + "\n 12\n!\n";
    for (std::size_t p = 1; p < middleOctave.size(); ++p) {
        const auto v = static_cast<std::uint64_t>(middleOctave[p]);
        const std::uint64_t g = std::gcd(v, c);
        scale += ' ';
        scale += std::to_string(v / g);
        scale += '/';
        scale += std::to_string(c / g);
        scale += '\n';
    }
    scale += " 2/1\n";

    const std::string hertz = std::to_string(c / 10) + "." + std::to_string(c % 10);
    std::string mapping =
        "! Keys 60 to 71 play the twelve notes of the scale, key 60 (C) at " + hertz + " Hz.\n";
    mapping += "! Map size\n12\n";
    mapping += "! First and last key retuned\n0\n127\n";
    mapping += "! Key that plays degree 0\n60\n";
    mapping += "! Key whose frequency is given, and that frequency in Hz\n60\n" + hertz + "\n";
    mapping += "! Degree of the formal octave\n12\n";
    mapping += "! Degrees of the twelve keys from the key of degree 0 on\n";
    for (int degree = 0; degree < 12; ++degree)
        mapping += std::to_string(degree) + "\n";
    return ScalaPair{scale, mapping};
}

} // namespace harmovik
