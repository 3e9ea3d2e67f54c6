#include "core/mts.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace harmovik {

namespace {

constexpr std::uint8_t kSysExStart = 0xF0;
constexpr std::uint8_t kSysExEnd = 0xF7;
constexpr std::uint8_t kNonRealTime = 0x7E;
constexpr std::uint8_t kRealTime = 0x7F;
constexpr std::uint8_t kEveryDevice = 0x7F;
constexpr std::uint8_t kTuningSubId = 0x08;
constexpr std::uint8_t kBulkDumpReply = 0x01;
constexpr std::uint8_t kSingleNoteChange = 0x02;
constexpr std::uint8_t kScaleOctave2Byte = 0x09;

constexpr int kStepsPerSemitone = 16384;
constexpr int kKeyOfA440 = 69;
// 7F 7F 7F means "no change", so the highest frequency is one step below it.
constexpr std::int64_t kHighestStep = std::int64_t{kMidiKeyCount} * kStepsPerSemitone - 2;

void CheckProgram(std::uint8_t program) {
    if (program > 0x7F)
        throw std::invalid_argument("tuning program out of range: " + std::to_string(program));
}

void Append(std::vector<std::uint8_t> &bytes, const FrequencyData &data) {
    bytes.insert(bytes.end(), data.bytes.begin(), data.bytes.end());
}

// The code point of the UTF-8 sequence at `text[i]` and its length; a byte
// that starts no valid sequence gives nothing and length 1.
struct Decoded {
    std::optional<char32_t> codePoint;
    std::size_t length = 1;
};

Decoded DecodeUtf8(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0; // the lowest code point this length may carry
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1Fu, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0Fu, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07u, smallest = 0x10000;
    } else {
        return {};
    }
    if (text.size() - i < length)
        return {};
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return {};
        value = (value << 6) | (next & 0x3Fu);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {};
    return {value, length};
}

std::string_view Transliterated(char32_t c) {
    switch (c) {
    case U'æ':
        return "ae";
    case U'ø':
        return "oe";
    case U'å':
        return "aa";
    case U'Æ':
        return "AE";
    case U'Ø':
        return "OE";
    case U'Å':
        return "AA";
    default:
        return "?";
    }
}

} // namespace

double KeyFrequency(const ExactPitches &pitches, int key) {
    if (key < 0 || key >= kMidiKeyCount)
        throw std::out_of_range("MIDI key out of range: " + std::to_string(key));
    return ExactFrequency(pitches, key - kKeyOfSlotZero);
}

FrequencyData EncodeFrequency(double hertz) {
    FrequencyData data;
    std::int64_t step = 0;
    if (!(hertz > 0)) {
        data.clamped = true;
    } else {
        const double steps =
            RoundHalfEven((kKeyOfA440 + 12 * std::log2(hertz / 440.0)) * kStepsPerSemitone);
        if (steps < 0) {
            data.clamped = true;
        } else if (steps > static_cast<double>(kHighestStep)) {
            step = kHighestStep;
            data.clamped = true;
        } else {
            step = static_cast<std::int64_t>(steps);
        }
    }
    const auto key = static_cast<std::uint8_t>(step / kStepsPerSemitone);
    const auto fraction = static_cast<std::uint32_t>(step % kStepsPerSemitone);
    data.bytes = {key, static_cast<std::uint8_t>(fraction >> 7),
                  static_cast<std::uint8_t>(fraction & 0x7F)};
    return data;
}

std::array<std::uint8_t, kTuningNameSize> TuningNameBytes(std::string_view utf8Name) {
    std::array<std::uint8_t, kTuningNameSize> name{};
    name.fill(' ');
    std::size_t out = 0;
    for (std::size_t i = 0; i < utf8Name.size() && out < name.size();) {
        const Decoded d = DecodeUtf8(utf8Name, i);
        i += d.length;
        // Printable ASCII as it is; control characters have no place in a
        // name a synthesizer shows.
        const bool printable = d.codePoint && *d.codePoint >= 0x20 && *d.codePoint < 0x7F;
        const std::string_view ascii = printable     ? utf8Name.substr(i - d.length, 1)
                                       : d.codePoint ? Transliterated(*d.codePoint)
                                                     : "?";
        for (char c : ascii)
            if (out < name.size())
                name[out++] = static_cast<std::uint8_t>(c);
    }
    return name;
}

KeyFrequencies KeyFrequenciesOf(const ExactPitches &pitches) {
    KeyFrequencies keys{};
    for (int key = 0; key < kMidiKeyCount; ++key)
        keys[static_cast<std::size_t>(key)] = KeyFrequency(pitches, key);
    return keys;
}

KeyFrequencies KeyFrequenciesOf(const ExactPitches &pitches, const Scale &scale,
                                const std::optional<KeyboardMapping> &mapping) {
    KeyFrequencies keys = KeyFrequenciesOf(pitches);
    constexpr int kKeyOfA = kKeyOfSlotZero + 9;
    if (!mapping || mapping->size == 12 || scale.noteCount() == 0)
        return keys;
    try {
        const KeyboardTuning tuning(scale, *mapping);
        const std::optional<double> fileA = tuning.hertz(kKeyOfA);
        if (!fileA || !(*fileA > 0))
            return keys;
        const long double moved = static_cast<long double>(pitches[kSlotOfA].hertz) / *fileA;
        for (int key = 0; key < kMidiKeyCount; ++key)
            if (const std::optional<double> hertz = tuning.hertz(key))
                keys[static_cast<std::size_t>(key)] = static_cast<double>(*hertz * moved);
    } catch (const ScalaError &) {
        // A pair the reader took always makes a keyboard; nothing to add.
    }
    return keys;
}

MtsMessage BulkTuningDump(const ExactPitches &pitches, std::string_view name,
                          std::uint8_t program) {
    return BulkTuningDump(KeyFrequenciesOf(pitches), name, program);
}

MtsMessage BulkTuningDump(const KeyFrequencies &keys, std::string_view name, std::uint8_t program) {
    CheckProgram(program);
    MtsMessage message;
    auto &bytes = message.bytes;
    bytes.reserve(kBulkDumpSize);
    bytes.insert(bytes.end(),
                 {kSysExStart, kNonRealTime, kEveryDevice, kTuningSubId, kBulkDumpReply, program});
    const auto nameBytes = TuningNameBytes(name);
    bytes.insert(bytes.end(), nameBytes.begin(), nameBytes.end());
    for (const double hertz : keys) {
        const FrequencyData data = EncodeFrequency(hertz);
        message.clampedKeys += data.clamped ? 1 : 0;
        Append(bytes, data);
    }
    // The checksum covers every byte from the 7E after F0 to the last key.
    std::uint8_t checksum = 0;
    for (std::size_t i = 1; i < bytes.size(); ++i)
        checksum ^= bytes[i];
    bytes.push_back(checksum & 0x7F);
    bytes.push_back(kSysExEnd);
    return message;
}

MtsMessage SingleNoteTuningChange(const ExactPitches &pitches, std::span<const int> keys,
                                  std::uint8_t program) {
    CheckProgram(program);
    if (keys.empty() || keys.size() > 0x7F)
        throw std::invalid_argument("a single note tuning change holds 1 to 127 keys, not " +
                                    std::to_string(keys.size()));
    MtsMessage message;
    auto &bytes = message.bytes;
    // Sized once: the head, four bytes a key, the end.
    bytes = {kSysExStart,
             kRealTime,
             kEveryDevice,
             kTuningSubId,
             kSingleNoteChange,
             program,
             static_cast<std::uint8_t>(keys.size())};
    bytes.reserve(bytes.size() + 4 * keys.size() + 1);
    for (int key : keys) {
        if (key < 0 || key >= kMidiKeyCount)
            throw std::invalid_argument("MIDI key out of range: " + std::to_string(key));
        const FrequencyData data = EncodeFrequency(KeyFrequency(pitches, key));
        message.clampedKeys += data.clamped ? 1 : 0;
        bytes.push_back(static_cast<std::uint8_t>(key));
        Append(bytes, data);
    }
    bytes.push_back(kSysExEnd);
    return message;
}

std::optional<double> CentsFromEqualTemperament440(const ExactPitches &pitches, int pitchClass) {
    if (pitchClass < 0 || pitchClass >= FreqTable::kPitchClasses)
        throw std::out_of_range("pitch class out of range: " + std::to_string(pitchClass));
    const double value = pitches[static_cast<std::size_t>(pitchClass)].hertz;
    if (!(value > 0))
        return std::nullopt;
    const double semitonesFromA = (kKeyOfSlotZero + pitchClass) - kKeyOfA440;
    return 1200 * std::log2(value / 440.0) - 100 * semitonesFromA;
}

std::optional<std::vector<std::uint8_t>> ScaleOctaveTuning(const ExactPitches &pitches) {
    std::vector<std::uint8_t> bytes = {kSysExStart, kRealTime, kEveryDevice, kTuningSubId,
                                       kScaleOctave2Byte,
                                       // channels 15-16, 8-14, 1-7: all sixteen
                                       0x03, 0x7F, 0x7F};
    for (int p = 0; p < FreqTable::kPitchClasses; ++p) {
        const std::optional<double> cents = CentsFromEqualTemperament440(pitches, p);
        if (!cents || *cents < -100 || *cents > 100)
            return std::nullopt;
        // 00 00 is -100 cents, 40 00 none, 7F 7F +100 (one step short of it).
        const double value = std::min(RoundHalfEven(8192 + *cents * 8192 / 100), 16383.0);
        const auto v = static_cast<std::uint32_t>(value);
        bytes.push_back(static_cast<std::uint8_t>(v >> 7));
        bytes.push_back(static_cast<std::uint8_t>(v & 0x7F));
    }
    bytes.push_back(kSysExEnd);
    return bytes;
}

MtsExport BuildMtsFile(const ExactPitches &pitches, std::string_view name) {
    return BuildMtsFile(KeyFrequenciesOf(pitches), pitches, name);
}

MtsExport BuildMtsFile(const KeyFrequencies &keys, const ExactPitches &pitches,
                       std::string_view name) {
    MtsMessage dump = BulkTuningDump(keys, name, 0);
    MtsExport file{std::move(dump.bytes), dump.clampedKeys, {}};
    if (const auto scaleOctave = ScaleOctaveTuning(pitches))
        file.bytes.insert(file.bytes.end(), scaleOctave->begin(), scaleOctave->end());
    else
        file.leftOut.push_back(MtsForm::ScaleOctave);
    return file;
}

} // namespace harmovik
