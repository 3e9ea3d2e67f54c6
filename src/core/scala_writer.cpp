#include "core/scala_writer.h"

#include "core/file_io.h"
#include "core/scala_text.h"
#include "core/text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace harmovik {

namespace {

constexpr long double kNeighbourToleranceCents = 0.7L;
constexpr std::uint64_t kLargestFiveLimitTerm = 729; // 3^6

// The numbers up to 729 with no prime factor but 2, 3 and 5, ascending.
const std::vector<std::uint64_t> &FiveLimitTerms() {
    static const std::vector<std::uint64_t> terms = [] {
        std::vector<std::uint64_t> found;
        for (std::uint64_t n = 1; n <= kLargestFiveLimitTerm; ++n) {
            std::uint64_t rest = n;
            for (const std::uint64_t prime : {2u, 3u, 5u})
                while (rest % prime == 0)
                    rest /= prime;
            if (rest == 1)
                found.push_back(n);
        }
        return found;
    }();
    return terms;
}

// "386.18", "-0.13": two decimals with a point, and no sign on a zero.
std::string TwoDecimals(long double value) {
    const long double hundredths = RoundHalfEvenLong(value * 100.0L);
    if (hundredths == 0.0L)
        return "0.00";
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                      static_cast<double>(hundredths / 100.0L), std::chars_format::fixed, 2);
    return std::string(buffer.data(), result.ptr);
}

std::string PitchComment(const ScalaRatio &ratio) {
    const long double cents = CentsOfRatio(ratio);
    std::string comment = " ! " + TwoDecimals(cents) + " cents";
    if (const std::optional<FiveLimitNeighbour> near = NearestFiveLimitRatio(cents);
        near && !(near->ratio == ratio)) {
        const std::string distance = TwoDecimals(near->distanceCents);
        comment += ", " + std::to_string(near->ratio.num) + "/" + std::to_string(near->ratio.den) +
                   " " + (distance.front() == '-' || distance == "0.00" ? "" : "+") + distance;
    }
    return comment;
}

// One line; a leading blank keeps a description that starts with ! from
// being read as a comment (the reader trims it away again).
std::string DescriptionLine(std::string_view description) {
    std::string line = BlankControls(std::string(description));
    if (!line.empty() && line.front() == '!')
        line.insert(line.begin(), ' ');
    return line;
}

void CheckPositive(const MiddleOctave &middleOctave) {
    for (std::size_t p = 0; p < middleOctave.size(); ++p)
        if (middleOctave[p] <= 0) {
            ScalaProblem problem;
            problem.reason = ScalaReason::NoteNotPositive;
            problem.key = 60 + static_cast<std::int64_t>(p);
            problem.tenths = middleOctave[p];
            throw ScalaError(problem);
        }
}

bool StillGives(const MiddleOctave &middleOctave, const Scale &scale,
                const std::optional<KeyboardMapping> &mapping) {
    try {
        return ScalaTuningOf(scale, mapping).middleOctave == middleOctave;
    } catch (const ScalaError &) {
        return false;
    }
}

std::string ShownFileName(const std::string &fileName) {
    return BlankControls(Utf8OrReplacement(fileName));
}

ScalaPair WriteAsRead(std::string_view description, const Scale &scale,
                      const std::optional<KeyboardMapping> &given) {
    std::string text = "! The pitches as " + ShownFileName(scale.fileName) +
                       " writes them; the keyboard mapping beside this file places them.\n";
    text += DescriptionLine(description) + "\n " + std::to_string(scale.noteCount()) + "\n!\n";
    for (const ScalePitchLine &pitch : scale.pitches)
        text += " " + pitch.value + BlankControls(pitch.remark) + "\n";

    const KeyboardMapping mapping = given ? *given : DefaultKeyboardMapping();
    std::string map =
        given ? "! The values of " + ShownFileName(given->fileName) + ".\n"
              : std::string("! The scale alone: degree 0 on key 60 (C), key 69 (A) at 440 Hz.\n");
    map += "! Map size\n" + std::to_string(mapping.size) + "\n";
    map += "! First and last key retuned\n" + std::to_string(mapping.firstKey) + "\n" +
           std::to_string(mapping.lastKey) + "\n";
    map += "! Key that plays degree 0\n" + std::to_string(mapping.middleKey) + "\n";
    map += "! Key whose frequency is given, and that frequency in Hz\n" +
           std::to_string(mapping.referenceKey) + "\n" + mapping.frequency.text + "\n";
    map += "! Degree of the formal octave\n" + std::to_string(mapping.formalOctaveDegree) + "\n";
    if (!mapping.degrees.empty())
        map += "! Degrees of the keys from the key of degree 0 on (x: not played)\n";
    for (const std::optional<std::int64_t> &degree : mapping.degrees)
        map += (degree ? std::to_string(*degree) : std::string("x")) + "\n";
    return ScalaPair{text, map};
}

} // namespace

std::optional<FiveLimitNeighbour> NearestFiveLimitRatio(long double cents) {
    if (!std::isfinite(cents))
        return std::nullopt;
    const std::vector<std::uint64_t> &terms = FiveLimitTerms();
    for (const std::uint64_t den : terms) {
        for (const std::uint64_t num : terms) {
            if (std::gcd(num, den) != 1)
                continue;
            const ScalaRatio ratio{num, den};
            const long double distance = cents - CentsOfRatio(ratio);
            // Any two of these ratios lie at least 1.95 cents apart, so no
            // more than one is this close; the search goes by denominator
            // all the same, so that the simplest would win.
            if (std::fabs(distance) <= kNeighbourToleranceCents)
                return FiveLimitNeighbour{ratio, static_cast<double>(distance)};
        }
    }
    return std::nullopt;
}

namespace {

constexpr std::int64_t kNineDecimals = 1'000'000'000;

// a / b as a Scala ratio in lowest terms, both positive; nothing when a term
// does not fit.
std::optional<ScalaRatio> RatioBetween(const ExactRatio &a, const ExactRatio &b) {
    if (a.numerator <= 0 || b.numerator <= 0)
        return std::nullopt;
    const std::optional<ExactRatio> ratio = MultiplyRatios(a, {b.denominator, b.numerator});
    if (!ratio)
        return std::nullopt;
    return ScalaRatio{static_cast<std::uint64_t>(ratio->numerator),
                      static_cast<std::uint64_t>(ratio->denominator)};
}

// The exact pitch's frequency with nine decimals: exact where its ratio is
// a whole number of billionths, the nearest such number otherwise.
struct NineDecimals {
    std::string text;
    bool exact = false;
};

NineDecimals HertzWithNineDecimals(const ExactPitch &pitch) {
    std::int64_t billionths = 0;
    if (pitch.ratio && pitch.ratio->numerator > 0 &&
        kNineDecimals % pitch.ratio->denominator == 0 &&
        !__builtin_mul_overflow(pitch.ratio->numerator, kNineDecimals / pitch.ratio->denominator,
                                &billionths)) {
        std::string fraction = std::to_string(billionths % kNineDecimals);
        fraction.insert(0, 9 - fraction.size(), '0');
        return {std::to_string(billionths / kNineDecimals) + "." + fraction, true};
    }
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), pitch.hertz,
                                      std::chars_format::fixed, 9);
    return {std::string(buffer.data(), result.ptr), false};
}

// "386.31371": cents with five decimals and a point.
std::string FiveDecimals(long double cents) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                      static_cast<double>(cents), std::chars_format::fixed, 5);
    return std::string(buffer.data(), result.ptr);
}

// " ! 5/4 -0.00" where a 5-limit ratio lies within 0.7 cents; nothing else.
std::string CentsComment(long double cents) {
    const std::optional<FiveLimitNeighbour> near = NearestFiveLimitRatio(cents);
    if (!near)
        return "";
    const std::string distance = TwoDecimals(near->distanceCents);
    return " ! " + std::to_string(near->ratio.num) + "/" + std::to_string(near->ratio.den) + " " +
           (distance.front() == '-' || distance == "0.00" ? "" : "+") + distance;
}

void CheckPositive(const ExactPitches &exact) {
    for (std::size_t p = 0; p < exact.size(); ++p)
        if (!(exact[p].hertz > 0.0)) {
            ScalaProblem problem;
            problem.reason = ScalaReason::NoteNotPositive;
            problem.key = 60 + static_cast<std::int64_t>(p);
            problem.tenths = 0;
            throw ScalaError(problem);
        }
}

// Steps of the last written decimal of a cents line, 0.00001 cent, added
// to each note's cents; see WriteScalaTuning.
using CentsNudges = std::array<int, 12>;

ScalaPair WriteFromExact(const ExactPitches &exact, std::string_view description,
                         const CentsNudges &nudges = {}) {
    std::vector<std::string> lines;
    bool allRatios = true;
    for (std::size_t p = 1; p < exact.size(); ++p) {
        std::optional<ScalaRatio> ratio;
        if (exact[p].ratio && exact[0].ratio)
            ratio = RatioBetween(*exact[p].ratio, *exact[0].ratio);
        // Appended piece by piece: `" " + std::to_string(...)` trips a false
        // -Wrestrict in g++ 12 at -O3.
        std::string line = " ";
        if (ratio) {
            line += std::to_string(ratio->num);
            line += '/';
            line += std::to_string(ratio->den);
            line += PitchComment(*ratio);
        } else {
            allRatios = false;
            const long double cents = 1200.0L * std::log2(static_cast<long double>(exact[p].hertz) /
                                                          static_cast<long double>(exact[0].hertz));
            line += FiveDecimals(cents + nudges[p] * 0.00001L);
            line += CentsComment(cents);
        }
        lines.push_back(std::move(line));
    }
    // C gives the frequency when it can be written exactly, else A when A
    // can (the pure-fifth tunings: A = 440 Hz, C = 260.7407...), so that a
    // note that lies exactly halfway between two tenths reads back as such.
    constexpr std::size_t kA = 9;
    NineDecimals reference = HertzWithNineDecimals(exact[0]);
    std::size_t referencePitchClass = 0;
    if (!reference.exact)
        if (NineDecimals a = HertzWithNineDecimals(exact[kA]); a.exact) {
            reference = std::move(a);
            referencePitchClass = kA;
        }
    const std::string key = std::to_string(60 + referencePitchClass);
    const std::string name = referencePitchClass == 0 ? "C" : "A";
    std::string scale = allRatios ? "! Twelve notes as exact ratios to C; "
                                  : "! Twelve notes as exact ratios to C where they have one, in "
                                    "cents elsewhere; ";
    scale += "the keyboard mapping beside this file tunes " + name + ".\n";
    scale += DescriptionLine(description) + "\n 12\n!\n";
    for (const std::string &line : lines)
        scale += line + "\n";
    scale += " 2/1" + PitchComment(ScalaRatio{2, 1}) + "\n";

    std::string mapping = "! Keys 60 to 71 play the twelve notes of the scale, key " + key + " (" +
                          name + ") at " + reference.text + " Hz.\n";
    mapping += "! Map size\n12\n";
    mapping += "! First and last key retuned\n0\n127\n";
    mapping += "! Key that plays degree 0\n60\n";
    mapping += "! Key whose frequency is given, and that frequency in Hz\n" + key + "\n" +
               reference.text + "\n";
    mapping += "! Degree of the formal octave\n12\n";
    mapping += "! Degrees of the twelve keys from the key of degree 0 on\n";
    for (int degree = 0; degree < 12; ++degree)
        mapping += std::to_string(degree) + "\n";
    return ScalaPair{scale, mapping};
}

// The tenths the pair reads back to; nothing when it is refused.
std::optional<MiddleOctave> ReadBack(const ScalaPair &pair) {
    try {
        return ReadScalaTuning({"written.scl", pair.scale}, ScalaText{"written.kbm", pair.mapping})
            .middleOctave;
    } catch (const ScalaError &) {
        return std::nullopt;
    }
}

} // namespace

ScalaPair WriteScalaTuning(const MiddleOctave &middleOctave, std::string_view description) {
    CheckPositive(middleOctave);
    return WriteFromExact(ExactPitchesOfTenths(middleOctave), description);
}

ScalaPair WriteScalaTuning(const MiddleOctave &middleOctave, const ExactPitches &exact,
                           std::string_view description) {
    CheckPositive(middleOctave);
    CheckPositive(exact);
    // A note exactly halfway between two tenths (E of Werckmeister III at
    // 415 Hz, 311.25 Hz) cannot be said exactly in cents: its line is moved
    // by the last decimal until it reads back to the table's even tenth,
    // which keeps it within 0.0001 cent.
    constexpr int kMostNudges = 4;
    CentsNudges nudges{};
    for (int attempt = 0; attempt <= kMostNudges; ++attempt) {
        ScalaPair pair = WriteFromExact(exact, description, nudges);
        const std::optional<MiddleOctave> back = ReadBack(pair);
        if (!back)
            break;
        if (*back == middleOctave)
            return pair;
        bool nudged = false;
        for (std::size_t p = 1; p < middleOctave.size(); ++p) {
            const Tenths table = middleOctave[p];
            const Tenths read = (*back)[p];
            if (read == table || (read - table != 1 && table - read != 1))
                continue; // agrees, or a tenth apart for a reason no nudge mends
            nudges[p] += read > table ? -1 : 1;
            nudged = true;
        }
        if (!nudged)
            break;
    }
    // A concert pitch rescales the tenths on their own, so that they need not
    // be the exact pitches rounded; the boxes' values are what a file must
    // give back, and then their own ratios are written.
    return WriteFromExact(ExactPitchesOfTenths(middleOctave), description);
}

ScalaPair WriteScalaTuning(const MiddleOctave &middleOctave, const ExactPitches &exact,
                           std::string_view description, const Scale &scale,
                           const std::optional<KeyboardMapping> &mapping) {
    CheckPositive(middleOctave);
    if (StillGives(middleOctave, scale, mapping))
        return WriteAsRead(description, scale, mapping);
    return WriteScalaTuning(middleOctave, exact, description);
}

ScalaPair WriteScalaTuning(const MiddleOctave &middleOctave, std::string_view description,
                           const Scale &scale, const std::optional<KeyboardMapping> &mapping) {
    return WriteScalaTuning(middleOctave, ExactPitchesOfTenths(middleOctave), description, scale,
                            mapping);
}

void SaveScalaPair(const std::filesystem::path &scalePath, const std::filesystem::path &mappingPath,
                   const ScalaPair &pair) {
    // What the scale was, to put back; a file too large or unreadable is
    // left new rather than removed.
    constexpr std::size_t kLargestKept = 64 * 1024 * 1024;
    std::error_code error;
    const bool existed = std::filesystem::symlink_status(scalePath, error).type() !=
                         std::filesystem::file_type::not_found;
    std::optional<std::string> oldScale;
    if (existed) {
        try {
            oldScale = ReadWholeFile(scalePath, kLargestKept);
        } catch (const FileError &) {
        }
    }
    WriteFileReplacing(scalePath, pair.scale);
    try {
        WriteFileReplacing(mappingPath, pair.mapping);
    } catch (...) {
        try {
            if (oldScale)
                WriteFileReplacing(scalePath, *oldScale);
            else if (!existed)
                std::filesystem::remove(scalePath, error);
        } catch (const std::exception &) {
            // The mapping's failure is the one to report.
        }
        throw;
    }
}

} // namespace harmovik
