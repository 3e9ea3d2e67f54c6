#include "core/scala_reader.h"

#include "core/text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <system_error>
#include <utility>

namespace harmovik {

namespace {

constexpr std::int64_t kKeyOfC = 60; // the middle octave is keys 60 to 71
constexpr std::int64_t kKeyOfH = 71;
constexpr std::int64_t kLowestKey = 0;
constexpr std::int64_t kHighestKey = 127;
constexpr std::int64_t kMaxInt = 2147483647;
constexpr Tenths kMaxTenths = std::numeric_limits<Tenths>::max();

std::string_view Digits(std::string_view text, std::size_t &at) {
    const std::size_t begin = at;
    while (at < text.size() && IsDigit(text[at]))
        ++at;
    return text.substr(begin, at - begin);
}

bool AllZeros(std::string_view digits) {
    return digits.find_first_not_of('0') == std::string_view::npos;
}

std::string BaseNameWithoutExtension(std::string_view fileName) {
    if (const std::size_t slash = fileName.find_last_of("/\\"); slash != std::string_view::npos)
        fileName.remove_prefix(slash + 1);
    if (const std::size_t dot = fileName.rfind('.'); dot != std::string_view::npos && dot > 0)
        fileName = fileName.substr(0, dot);
    return std::string(fileName);
}

// Throws the problems of one file.
class Refusal {
public:
    explicit Refusal(std::string fileName) : fileName_(std::move(fileName)) {}

    [[noreturn]] void operator()(ScalaProblem problem) const {
        problem.fileName = fileName_;
        throw ScalaError(std::move(problem));
    }
    [[noreturn]] void at(ScalaReason reason, int line) const {
        ScalaProblem problem;
        problem.reason = reason;
        problem.line = line;
        (*this)(std::move(problem));
    }
    [[noreturn]] void found(ScalaReason reason, int line, std::string_view text,
                            ScalaItem item = ScalaItem::None) const {
        ScalaProblem problem;
        problem.reason = reason;
        problem.line = line;
        problem.item = item;
        problem.found = ShownText(text);
        (*this)(std::move(problem));
    }

private:
    std::string fileName_;
};

// The lines of a file that are not comments (first character !).
class ItemReader {
public:
    explicit ItemReader(const ScalaText &file) : lines_(file) {}

    std::optional<ScalaLine> next() {
        while (std::optional<ScalaLine> line = lines_.next())
            if (line->text.empty() || line->text.front() != '!')
                return line;
        return std::nullopt;
    }

    // The next one that holds more than blanks.
    std::optional<ScalaLine> nextFilled() {
        while (std::optional<ScalaLine> line = next())
            if (!TrimBlanks(line->text).empty())
                return line;
        return std::nullopt;
    }

private:
    ScalaLines lines_;
};

// The first token of a line that must hold `item`; a line of blanks is
// refused as empty.
std::string_view ItemToken(const ScalaLine &line, ScalaItem item, const Refusal &refuse) {
    const std::string_view token = FirstWord(line.text);
    if (token.empty()) {
        ScalaProblem problem;
        problem.reason = ScalaReason::EmptyLine;
        problem.line = line.number;
        problem.item = item;
        refuse(std::move(problem));
    }
    return token;
}

// The text helpers' reading of digits, under the names this reader uses.
using NumberResult = DigitsResult;

// An optional minus sign and decimal digits, within -limit..limit.
NumberResult ParseSigned(std::string_view text, std::int64_t limit, std::int64_t &value) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    std::uint64_t magnitude = 0;
    const NumberResult result = ParseDigits(text, static_cast<std::uint64_t>(limit), magnitude);
    if (result != NumberResult::Ok)
        return result;
    const auto signedMagnitude = static_cast<std::int64_t>(magnitude);
    value = negative ? -signedMagnitude : signedMagnitude;
    return NumberResult::Ok;
}

// The double nearest to sign, whole digits, period, fraction digits; +-inf
// when it is too large, 0 when too small. Independent of the C locale.
double DecimalValue(bool negative, std::string_view whole, std::string_view fraction) {
    std::string normal = negative ? "-" : "";
    normal += whole.empty() ? std::string_view("0") : whole;
    normal += '.';
    normal += fraction.empty() ? std::string_view("0") : fraction;
    double value = 0;
    const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        const double magnitude = AllZeros(whole) ? 0.0 : std::numeric_limits<double>::infinity();
        return negative ? -magnitude : magnitude;
    }
    return value;
}

// A pitch line: the longest value at its start, then the rest.
ScalePitchLine ParsePitchLine(const ScalaLine &line, const Refusal &refuse) {
    const std::string_view text = line.text;
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    const std::size_t start = at;
    const char sign = at < text.size() && (text[at] == '-' || text[at] == '+') ? text[at] : 0;
    if (sign != 0)
        ++at;
    const std::string_view whole = Digits(text, at);
    ScalePitchLine pitch;
    pitch.line = line.number;
    if (at < text.size() && text[at] == '.') {
        ++at;
        const std::string_view fraction = Digits(text, at);
        if (whole.empty() && fraction.empty())
            refuse.found(ScalaReason::NotAPitch, line.number, FirstWord(text));
        const double cents = DecimalValue(sign == '-', whole, fraction);
        if (!std::isfinite(cents))
            refuse.found(ScalaReason::CentsTooLarge, line.number, text.substr(start, at - start));
        pitch.pitch = PitchOfCents(cents);
    } else {
        // A ratio's terms are bare digits; a minus sign is named, since only
        // cents may be negative.
        if (whole.empty() || sign == '+')
            refuse.found(ScalaReason::NotAPitch, line.number, FirstWord(text));
        std::string_view denominator = "1";
        if (at + 1 < text.size() && text[at] == '/' && IsDigit(text[at + 1])) {
            ++at;
            denominator = Digits(text, at);
        }
        const std::string_view value = text.substr(start, at - start);
        if (sign == '-')
            refuse.found(ScalaReason::NegativeRatio, line.number, value);
        if (AllZeros(denominator))
            refuse.found(ScalaReason::ZeroDenominator, line.number, value);
        if (AllZeros(whole))
            refuse.found(ScalaReason::ZeroRatio, line.number, value);
        pitch.pitch = PitchOfDecimalTerms(whole, denominator);
    }
    pitch.value = std::string(text.substr(start, at - start));
    std::string_view remark = text.substr(at);
    while (!remark.empty() && IsBlank(remark.back()))
        remark.remove_suffix(1);
    pitch.remark = std::string(remark);
    return pitch;
}

struct Item {
    std::string_view token;
    int line = 0;
};

Item NextMappingItem(ItemReader &lines, std::optional<ScalaLine> &holder, ScalaItem item,
                     const Refusal &refuse) {
    holder = lines.next();
    if (!holder) {
        ScalaProblem problem;
        problem.reason = ScalaReason::MappingEndsEarly;
        problem.item = item;
        refuse(std::move(problem));
    }
    return Item{ItemToken(*holder, item, refuse), holder->number};
}

std::int64_t MappingInteger(const Item &value, ScalaItem item, std::int64_t min, std::int64_t max,
                            const Refusal &refuse) {
    std::int64_t number = 0;
    const NumberResult result = ParseSigned(value.token, std::max(-min, max), number);
    if (result == NumberResult::NotDigits)
        refuse.found(ScalaReason::NotAWholeNumber, value.line, value.token, item);
    if (result == NumberResult::TooLarge || number < min || number > max) {
        ScalaProblem problem;
        problem.reason = ScalaReason::OutOfRange;
        problem.line = value.line;
        problem.item = item;
        problem.found = ShownText(value.token);
        problem.lowest = min;
        problem.highest = max;
        refuse(std::move(problem));
    }
    return number;
}

ReferenceFrequency ParseFrequency(const Item &value, const Refusal &refuse) {
    std::string_view text = value.token;
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    std::size_t at = 0;
    const std::string_view whole = Digits(text, at);
    std::string_view fraction;
    if (at < text.size() && text[at] == '.') {
        ++at;
        fraction = Digits(text, at);
    }
    if (at != text.size() || (whole.empty() && fraction.empty()))
        refuse.found(ScalaReason::NotAFrequency, value.line, value.token);
    ReferenceFrequency frequency;
    frequency.text = std::string(value.token);
    frequency.hertz = DecimalValue(negative, whole, fraction);
    if (!(frequency.hertz > 0.0) || !std::isfinite(frequency.hertz))
        refuse.found(ScalaReason::FrequencyNotPositive, value.line, value.token);
    frequency.exact.reset();
    const std::string_view significant =
        whole.substr(std::min(whole.size(), whole.find_first_not_of('0')));
    constexpr std::size_t kMaxExactDigits = 18;
    if (significant.size() + fraction.size() <= kMaxExactDigits) {
        std::uint64_t num = 0;
        std::uint64_t den = 1;
        for (const char c : significant)
            num = num * 10 + static_cast<std::uint64_t>(c - '0');
        for (const char c : fraction) {
            num = num * 10 + static_cast<std::uint64_t>(c - '0');
            den *= 10;
        }
        frequency.exact = Reduced(num, den);
    }
    return frequency;
}

// The degree a key plays, and the mapping line of its entry (0 when the
// entry is missing, or for a linear mapping).
struct KeyDegree {
    std::optional<std::int64_t> degree;
    int entryLine = 0;
};

KeyDegree DegreeOf(const Scale &scale, const KeyboardMapping &mapping, std::int64_t key) {
    if (key < kLowestKey || key > kHighestKey)
        return {};
    const std::int64_t i = key - mapping.middleKey;
    if (mapping.size == 0)
        return {i, 0};
    std::int64_t octave = i / mapping.size;
    std::int64_t index = i % mapping.size;
    if (index < 0) {
        index += mapping.size;
        --octave;
    }
    const auto at = static_cast<std::size_t>(index);
    KeyDegree result;
    if (at < mapping.lines.degrees.size())
        result.entryLine = mapping.lines.degrees[at];
    if (at >= mapping.degrees.size() || !mapping.degrees[at])
        return result;
    const std::int64_t formal =
        mapping.formalOctaveDegree == 0 ? scale.noteCount() : mapping.formalOctaveDegree;
    result.degree = *mapping.degrees[at] + octave * formal;
    return result;
}

long double HertzOf(const ReferenceFrequency &frequency, const ScalaPitch &pitch) {
    if (frequency.exact && pitch.ratio)
        if (const std::optional<ScalaRatio> exact = Multiply(*frequency.exact, *pitch.ratio))
            return static_cast<long double>(exact->num) / static_cast<long double>(exact->den);
    return static_cast<long double>(frequency.hertz) * std::exp2(pitch.cents / 1200.0L);
}

// The frequency `pitch` above the reference, exactly as a ratio where both
// are exact and the ratio's terms fit the signed 64 bits of ExactRatio.
ExactPitch ExactPitchOf(const ReferenceFrequency &frequency, const ScalaPitch &pitch) {
    ExactPitch exact{static_cast<double>(HertzOf(frequency, pitch)), std::nullopt};
    if (frequency.exact && pitch.ratio)
        if (const std::optional<ScalaRatio> ratio = Multiply(*frequency.exact, *pitch.ratio))
            if (ratio->num <= static_cast<std::uint64_t>(INT64_MAX) &&
                ratio->den <= static_cast<std::uint64_t>(INT64_MAX))
                exact.ratio = ExactRatio{static_cast<std::int64_t>(ratio->num),
                                         static_cast<std::int64_t>(ratio->den)};
    return exact;
}

// RoundHalfEven(10 * hertz * pitch) when it is a positive 32-bit value.
std::optional<Tenths> TenthsOf(const ReferenceFrequency &frequency, const ScalaPitch &pitch) {
    if (frequency.exact && pitch.ratio) {
        std::optional<ScalaRatio> tenths = Multiply(ScalaRatio{10, 1}, *frequency.exact);
        if (tenths)
            tenths = Multiply(*tenths, *pitch.ratio);
        if (tenths) {
            const std::uint64_t whole = NearestWhole(*tenths);
            if (whole < 1 || whole > static_cast<std::uint64_t>(kMaxTenths))
                return std::nullopt;
            return static_cast<Tenths>(whole);
        }
    }
    const long double tenths = 10.0L * HertzOf(ReferenceFrequency{"", frequency.hertz, {}}, pitch);
    if (!std::isfinite(tenths) || tenths >= static_cast<long double>(kMaxTenths) + 0.5L)
        return std::nullopt;
    const long double rounded = RoundHalfEvenLong(tenths);
    if (rounded < 1.0L)
        return std::nullopt;
    return static_cast<Tenths>(rounded);
}

} // namespace

ScalaPitch Scale::pitchOfDegree(std::int64_t degree) const {
    const std::int64_t n = noteCount();
    if (n == 0)
        return kUnisonPitch;
    std::int64_t q = degree / n;
    std::int64_t r = degree % n;
    if (r < 0) {
        r += n;
        --q;
    }
    const ScalaPitch &base = r == 0 ? kUnisonPitch : pitches[static_cast<std::size_t>(r - 1)].pitch;
    return Multiply(Power(pitches.back().pitch, q), base);
}

KeyboardMapping DefaultKeyboardMapping() {
    return KeyboardMapping{};
}

Scale ReadScale(const ScalaText &file) {
    const Refusal refuse(file.fileName);
    ItemReader lines(file);
    Scale scale;
    scale.fileName = file.fileName;

    const std::optional<ScalaLine> description = lines.next();
    if (!description)
        refuse.at(ScalaReason::NoDescription, 0);
    scale.description = description->text;

    const std::optional<ScalaLine> count = lines.next();
    if (!count)
        refuse.at(ScalaReason::NoNoteCount, 0);
    scale.noteCountLine = count->number;
    const std::string_view countToken = ItemToken(*count, ScalaItem::NoteCount, refuse);
    std::uint64_t noteCount = 0;
    switch (ParseDigits(countToken, static_cast<std::uint64_t>(kMaxInt), noteCount)) {
    case NumberResult::Ok:
        break;
    case NumberResult::NotDigits:
        refuse.found(ScalaReason::NotAWholeNumber, count->number, countToken, ScalaItem::NoteCount);
    case NumberResult::TooLarge:
        refuse.found(ScalaReason::NoteCountTooLarge, count->number, countToken);
    }

    for (std::uint64_t degree = 1; degree <= noteCount; ++degree) {
        const std::optional<ScalaLine> line = lines.nextFilled();
        if (!line) {
            ScalaProblem problem;
            problem.reason = ScalaReason::PitchesMissing;
            problem.pitchesRead = static_cast<std::int64_t>(degree - 1);
            problem.noteCount = static_cast<std::int64_t>(noteCount);
            refuse(std::move(problem));
        }
        scale.pitches.push_back(ParsePitchLine(*line, refuse));
    }
    return scale;
}

KeyboardMapping ReadKeyboardMapping(const ScalaText &file) {
    const Refusal refuse(file.fileName);
    ItemReader lines(file);
    KeyboardMapping mapping;
    mapping.fileName = file.fileName;
    std::optional<ScalaLine> holder;
    const auto integer = [&](ScalaItem item, std::int64_t min, std::int64_t max, int &line) {
        const Item value = NextMappingItem(lines, holder, item, refuse);
        line = value.line;
        return MappingInteger(value, item, min, max, refuse);
    };

    mapping.size = integer(ScalaItem::MapSize, 0, kMaxInt, mapping.lines.size);
    mapping.firstKey =
        integer(ScalaItem::FirstKey, kLowestKey, kHighestKey, mapping.lines.firstKey);
    mapping.lastKey = integer(ScalaItem::LastKey, kLowestKey, kHighestKey, mapping.lines.lastKey);
    mapping.middleKey =
        integer(ScalaItem::MiddleKey, kLowestKey, kHighestKey, mapping.lines.middleKey);
    mapping.referenceKey =
        integer(ScalaItem::ReferenceKey, kLowestKey, kHighestKey, mapping.lines.referenceKey);
    const Item frequency = NextMappingItem(lines, holder, ScalaItem::ReferenceFrequency, refuse);
    mapping.frequency = ParseFrequency(frequency, refuse);
    mapping.lines.frequency = frequency.line;
    mapping.formalOctaveDegree =
        integer(ScalaItem::FormalOctaveDegree, 0, kMaxInt, mapping.lines.formalOctaveDegree);

    for (std::int64_t entry = 0; entry < mapping.size; ++entry) {
        const std::optional<ScalaLine> line = lines.next();
        if (!line)
            break; // the missing entries are unmapped
        const std::string_view token = ItemToken(*line, ScalaItem::MappingEntry, refuse);
        if (token == "x" || token == "X") {
            mapping.degrees.emplace_back();
        } else {
            mapping.degrees.emplace_back(MappingInteger(
                Item{token, line->number}, ScalaItem::MappingEntry, -kMaxInt, kMaxInt, refuse));
        }
        mapping.lines.degrees.push_back(line->number);
    }
    return mapping;
}

KeyboardTuning::KeyboardTuning(Scale scale, KeyboardMapping mapping)
    : scale_(std::move(scale)), mapping_(std::move(mapping)) {
    if (scale_.noteCount() == 0)
        Refusal(scale_.fileName).at(ScalaReason::NoNotes, scale_.noteCountLine);
    const std::optional<std::int64_t> reference = degreeOfKey(mapping_.referenceKey);
    if (!reference) {
        ScalaProblem problem;
        problem.reason = ScalaReason::ReferenceKeyUnmapped;
        problem.line = mapping_.lines.referenceKey;
        problem.key = mapping_.referenceKey;
        Refusal(mapping_.fileName.empty() ? scale_.fileName : mapping_.fileName)(problem);
    }
    fromReference_ = Invert(scale_.pitchOfDegree(*reference));
}

std::optional<std::int64_t> KeyboardTuning::degreeOfKey(std::int64_t key) const {
    return DegreeOf(scale_, mapping_, key).degree;
}

std::optional<ScalaPitch> KeyboardTuning::pitchFromReference(std::int64_t key) const {
    const std::optional<std::int64_t> degree = degreeOfKey(key);
    if (!degree)
        return std::nullopt;
    return Multiply(scale_.pitchOfDegree(*degree), fromReference_);
}

std::optional<double> KeyboardTuning::hertz(std::int64_t key) const {
    if (key < mapping_.firstKey || key > mapping_.lastKey)
        return std::nullopt;
    const std::optional<ScalaPitch> pitch = pitchFromReference(key);
    if (!pitch)
        return std::nullopt;
    return static_cast<double>(HertzOf(mapping_.frequency, *pitch));
}

std::optional<Tenths> KeyboardTuning::tenths(std::int64_t key) const {
    if (key < mapping_.firstKey || key > mapping_.lastKey)
        return std::nullopt;
    const std::optional<ScalaPitch> pitch = pitchFromReference(key);
    if (!pitch)
        return std::nullopt;
    return TenthsOf(mapping_.frequency, *pitch);
}

ScalaTuning ScalaTuningOf(const Scale &scale, const std::optional<KeyboardMapping> &given) {
    const KeyboardMapping mapping = given ? *given : DefaultKeyboardMapping();
    const Refusal refuseScale(scale.fileName);
    const Refusal refuseMapping(given ? given->fileName : scale.fileName);

    if (!given && scale.noteCount() != 12) {
        ScalaProblem problem;
        problem.reason = ScalaReason::NeedsTwelveNotes;
        problem.line = scale.noteCountLine;
        problem.noteCount = scale.noteCount();
        refuseScale(std::move(problem));
    }
    if (scale.noteCount() == 0)
        refuseScale.at(ScalaReason::NoNotes, scale.noteCountLine);

    if (mapping.size == 0 || mapping.formalOctaveDegree == 0) {
        const ScalePitchLine &period = scale.pitches.back();
        if (!IsOctave(period.pitch)) {
            ScalaProblem problem;
            problem.reason = ScalaReason::PeriodNotOctave;
            problem.line = period.line;
            problem.pitch = period.pitch;
            refuseScale(std::move(problem));
        }
    } else {
        const ScalaPitch formal = scale.pitchOfDegree(mapping.formalOctaveDegree);
        if (!IsOctave(formal)) {
            ScalaProblem problem;
            problem.reason = ScalaReason::FormalOctaveNotOctave;
            problem.line = mapping.lines.formalOctaveDegree;
            problem.degree = mapping.formalOctaveDegree;
            problem.pitch = formal;
            refuseMapping(std::move(problem));
        }
    }

    const auto keyProblem = [](ScalaReason reason, int line, std::int64_t key) {
        ScalaProblem problem;
        problem.reason = reason;
        problem.line = line;
        problem.key = key;
        return problem;
    };
    if (mapping.firstKey > kKeyOfC)
        refuseMapping(
            keyProblem(ScalaReason::FirstKeyTooHigh, mapping.lines.firstKey, mapping.firstKey));
    if (mapping.lastKey < kKeyOfH)
        refuseMapping(
            keyProblem(ScalaReason::LastKeyTooLow, mapping.lines.lastKey, mapping.lastKey));

    const KeyboardTuning keys(scale, mapping);
    ScalaTuning tuning;
    for (std::int64_t key = kKeyOfC; key <= kKeyOfH; ++key) {
        const KeyDegree degree = DegreeOf(scale, mapping, key);
        if (!degree.degree) {
            if (degree.entryLine > 0)
                refuseMapping(keyProblem(ScalaReason::KeyUnmapped, degree.entryLine, key));
            refuseMapping(keyProblem(ScalaReason::KeyMissing, 0, key));
        }
        const std::optional<Tenths> tenths = keys.tenths(key);
        if (!tenths || *tenths > kHighestUnwrappedNote) {
            ScalaProblem problem = keyProblem(ScalaReason::FrequencyOutOfRange, 0, key);
            problem.hertz =
                static_cast<double>(HertzOf(mapping.frequency, *keys.pitchFromReference(key)));
            refuseMapping(std::move(problem));
        }
        tuning.middleOctave[static_cast<std::size_t>(key - kKeyOfC)] = *tenths;
        tuning.exact[static_cast<std::size_t>(key - kKeyOfC)] =
            ExactPitchOf(mapping.frequency, *keys.pitchFromReference(key));
    }
    tuning.scale = scale;
    tuning.mapping = given;
    return tuning;
}

std::string ScalaTuningName(const Scale &scale) {
    const std::string readable = BlankControls(scale.description);
    const std::string name(TrimBlanks(readable));
    if (name.empty())
        return BaseNameWithoutExtension(scale.fileName);
    return name;
}

ScalaTuning ReadScalaTuning(const ScalaText &scaleFile,
                            const std::optional<ScalaText> &mappingFile) {
    const Scale scale = ReadScale(scaleFile);
    std::optional<KeyboardMapping> mapping;
    if (mappingFile)
        mapping = ReadKeyboardMapping(*mappingFile);
    ScalaTuning tuning = ScalaTuningOf(scale, mapping);
    tuning.name = ScalaTuningName(scale);
    return tuning;
}

} // namespace harmovik
