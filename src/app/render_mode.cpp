#include "app/render_mode.h"

#include "core/bars.h"
#include "core/keys.h"
#include "core/midi_file.h"
#include "core/phrases.h"
#include "core/tone.h"
#include "core/wav.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace harmovik::cli {

namespace {

// The window's volume and length bars (core/bars.h) as options.
struct Bar {
    std::string_view option;
    BarRange range;
};
constexpr Bar kVolume{"--volume", kVolumeBar};
constexpr Bar kLength{"--length", kLengthBar};

std::string Range(const Bar &bar) {
    return std::to_string(bar.range.minimum) + "-" + std::to_string(bar.range.maximum);
}

// A bar's value: a whole number in the bar's range, in plain digits.
int BarValue(const ModeContext &context, const Bar &bar) {
    const std::optional<std::string> text = context.option(bar.option);
    if (!text)
        return bar.range.start;
    int value = 0;
    const char *end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || stop != end || !bar.range.contains(value))
        throw UsageError(std::string(bar.option) + " takes a whole number from " +
                         std::to_string(bar.range.minimum) + " to " +
                         std::to_string(bar.range.maximum) + ", not '" + *text + "'");
    return value;
}

std::vector<std::string_view> PhraseIds() {
    std::vector<std::string_view> ids;
    for (const PhraseKind &kind : kPhraseKinds)
        ids.push_back(kind.id);
    return ids;
}

const PhraseKind &PhraseNamed(const std::string &id) {
    if (const PhraseKind *kind = FindPhraseKind(id))
        return *kind;
    throw UsageError("unknown phrase '" + id + "': use " + Joined(PhraseIds(), ", "));
}

int KeyOffset(const ModeContext &context) {
    const std::optional<std::string> name = context.option("--key");
    if (!name)
        return 0; // C, as the window starts
    const WrittenKey key = ReadWrittenKey(*name);
    if (key.ambiguous)
        throw UsageError("key '" + *name +
                         "' is ambiguous here (in Danish B is B flat): write H or Bb");
    if (!key.offset)
        throw UsageError("unknown key '" + *name + "': use " + Joined(kWrittenKeyNames, ", ") +
                         " or a name the key display shows, such as A#/Bb");
    return *key.offset;
}

enum class PhraseFormat { Wav, Midi };

// --format, or else the output's suffix, in any letter case: .mid a MIDI
// file, .wav or standard output a WAV file. Without --format any other name
// is refused rather than written in a format it does not name.
PhraseFormat Format(const ModeContext &context) {
    const std::string output = context.option("--output").value_or("-");
    if (!context.option("--format") && output != "-" && !HasSuffix(output, ".wav") &&
        !HasSuffix(output, ".mid"))
        throw UsageError("--output takes a file ending in .wav or .mid, not '" + output +
                         "' (--format wav or mid names the format of any other)");
    return SecondFormatChosen(context, "wav", "mid", ".mid") ? PhraseFormat::Midi
                                                             : PhraseFormat::Wav;
}

// --timbre: the voices' partials in a WAV file; a MIDI file leaves the
// sound to the synthesizer.
Timbre TimbreOf(const ModeContext &context, PhraseFormat format) {
    const std::optional<std::string> name = context.option("--timbre");
    if (!name)
        return Timbre::Soft; // the window's phrases, as they start
    const std::optional<Timbre> timbre = TimbreFromName(*name);
    if (!timbre)
        throw UsageError("--timbre takes " + std::string(TimbreName(Timbre::Soft)) + " or " +
                         std::string(TimbreName(Timbre::Full)) + ", not '" + *name + "'");
    if (format == PhraseFormat::Midi)
        throw UsageError("--timbre applies to a WAV file, not to MIDI");
    return *timbre;
}

void Render(const ModeContext &context) {
    // Every argument is checked before any file is read or written.
    const PhraseKind &kind = PhraseNamed(context.modeValue());
    const int keyOffset = KeyOffset(context);
    const PhraseSettings settings{BarValue(context, kVolume), BarValue(context, kLength)};
    const PhraseFormat format = Format(context);
    const Timbre timbre = TimbreOf(context, format);
    const LoadedTuning tuning = context.loadTuning();
    const Phrase phrase = kind.chords(settings);
    if (format == PhraseFormat::Midi) {
        const MidiFileExport file = BuildMidiFile(phrase, tuning.exact, keyOffset);
        context.writeOutput(file.bytes, "the MIDI file");
        context.noteClampedKeys(file.clampedKeys);
    } else
        context.writeOutput(WavFile(RenderPhrase(phrase, tuning.table, keyOffset, timbre)));
}

std::string PhraseLines() {
    std::string lines;
    for (const PhraseKind &kind : kPhraseKinds) {
        std::string id(kind.id);
        id.resize(std::max<std::size_t>(id.size() + 2, 9), ' ');
        lines += "\n                        " + id + std::string(kind.summary);
    }
    return lines;
}

std::string KeyHelp() {
    const std::string indent(22, ' ');
    std::string displayNames;
    for (std::string_view name : KeyNames()) {
        displayNames += ' ';
        displayNames += name;
    }
    // Appended piece by piece: sums that start from a literal trip a false
    // -Wrestrict in g++ 12 at -O3.
    std::string help = "the key (default C) as musicians write it, in any letter\n";
    help += indent;
    help += "case: ";
    help += Joined(kWrittenKeyNames, " ");
    help += ",\n";
    help += indent;
    help += "with \u266F \u266D for # b; as Danish musicians say the sharps\n";
    help += indent;
    help += "and flats:";
    for (const SpokenKey &key : kDanishKeyNames) {
        help += ' ';
        help += key.spoken;
    }
    help += "; or as\n";
    help += indent;
    help += "the key display names it:\n";
    help += indent;
    help += ' ';
    help += displayNames;
    help += '\n';
    help += indent;
    help += "B alone is refused (in Danish B is B flat): write H or Bb";
    return help;
}

} // namespace

Mode RenderMode() {
    Mode mode;
    mode.option = "--render";
    mode.value = "PHRASE";
    mode.output = OutputKind::File;
    mode.outputValue = "FILE.wav";
    mode.outputName = "the WAV file";
    mode.takesTuning = true;
    mode.options = {
        {"--key", "KEY", KeyHelp()},
        {kVolume.option, Range(kVolume),
         "the volume bar (default " + std::to_string(kVolume.range.start) + ")"},
        {kLength.option, Range(kLength),
         "the length bar (default " + std::to_string(kLength.range.start) + ")"},
        {"--format", "wav|mid",
         "the file's format: WAV, or a MIDI file that a synthesizer\n"
         "                      with the MIDI Tuning Standard plays in the tuning\n"
         "                      (default: as the output's suffix, .wav or .mid,\n"
         "                      says, and wav for standard output; a name with\n"
         "                      any other suffix needs --format)"},
        {"--timbre", "soft|full",
         "the tone of a WAV file's voices: soft, the window's own\n"
         "                      (partials 1, 3 and 5), or full, partials 1 to 8,\n"
         "                      in which mistuned fifths and thirds beat (default soft)"},
    };
    mode.synopsis = "--render PHRASE --output FILE.wav|FILE.mid [TUNING]\n"
                    "                [--key KEY] [--volume " +
                    Range(kVolume) + "] [--length " + Range(kLength) +
                    "]\n"
                    "                [--format wav|mid] [--timbre soft|full]";
    mode.summary = "writes a phrase as a WAV file (8-bit mono, 11025 Hz),\n"
                   "                      sample for sample what the window plays, or as\n"
                   "                      a MIDI file with the same chords and times:" +
                   PhraseLines();
    mode.run = Render;
    return mode;
}

} // namespace harmovik::cli
