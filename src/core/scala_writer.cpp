#include "core/scala_writer.h"

#include "core/file_io.h"
#include "core/scala_text.h"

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

ScalaPair WriteScalaTuning(const MiddleOctave &middleOctave, std::string_view description) {
    CheckPositive(middleOctave);
    const auto c = static_cast<std::uint64_t>(middleOctave[0]);
    std::string scale = "! Twelve notes as exact ratios to C; the keyboard mapping beside this "
                        "file tunes C.\n";
    scale += DescriptionLine(description) + "\n 12\n!\n";
    for (std::size_t p = 1; p < middleOctave.size(); ++p) {
        const ScalaRatio ratio = Reduced(static_cast<std::uint64_t>(middleOctave[p]), c);
        scale += " " + std::to_string(ratio.num) + "/" + std::to_string(ratio.den) +
                 PitchComment(ratio) + "\n";
    }
    scale += " 2/1" + PitchComment(ScalaRatio{2, 1}) + "\n";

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

ScalaPair WriteScalaTuning(const MiddleOctave &middleOctave, std::string_view description,
                           const Scale &scale, const std::optional<KeyboardMapping> &mapping) {
    CheckPositive(middleOctave);
    if (StillGives(middleOctave, scale, mapping))
        return WriteAsRead(description, scale, mapping);
    return WriteScalaTuning(middleOctave, description);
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
