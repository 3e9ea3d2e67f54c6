#include "app/display_free_mode.h"

#include "core/builtin_tunings.h"
#include "core/concert_pitch.h"
#include "core/file_io.h"
#include "core/scala.h"
#include "core/scala_paths.h"
#include "core/session.h"
#include "core/temperaments.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace harmovik::cli {

namespace {

ScalaText ReadScalaText(const std::filesystem::path &path) {
    return {path.filename().string(), ReadWholeFile(path, kMaxScalaFileSize)};
}

LoadedTuning Loaded(const MiddleOctave &middleOctave, std::string name, const ExactPitches &exact,
                    std::optional<ScalaTuning> scala = std::nullopt) {
    KeyFrequencies keys =
        scala ? KeyFrequenciesOf(exact, scala->scale, scala->mapping) : KeyFrequenciesOf(exact);
    return {middleOctave,    TableFromMiddleOctave(middleOctave), std::move(name), exact, keys,
            std::move(scala)};
}

LoadedTuning ReadWithoutPitch(const TuningOptions &source) {
    if (source.scale) {
        const ScalaText scale = ReadScalaText(*source.scale);
        std::optional<ScalaText> mapping;
        if (source.mapping)
            mapping = ReadScalaText(*source.mapping);
        try {
            ScalaTuning tuning = ReadScalaTuning(scale, mapping);
            const MiddleOctave octave = tuning.middleOctave;
            const ExactPitches exact = tuning.exact;
            std::string name = tuning.name;
            return Loaded(octave, std::move(name), exact, std::move(tuning));
        } catch (const ScalaError &e) {
            throw RunFailure(e.what());
        }
    }
    std::optional<NamedTuning> named = FindNamedTuning(source.name);
    if (!named)
        throw UsageError(UnknownTuning(source.name));
    return Loaded(named->middleOctave, std::move(named->name), named->exact);
}

} // namespace

ModeContext::ModeContext(const Mode &mode, std::map<std::string, std::string, std::less<>> options,
                         TuningOptions tuning, std::ostream &out, std::ostream &err)
    : mode_(mode), options_(std::move(options)), tuning_(std::move(tuning)), out_(out), err_(err) {
    if (const auto value = options_.find(mode_.option); value != options_.end())
        modeValue_ = value->second;
}

std::optional<std::string> ModeContext::option(std::string_view name) const {
    if (const auto value = options_.find(name); value != options_.end())
        return value->second;
    return std::nullopt;
}

LoadedTuning ModeContext::loadTuning() const {
    return LoadTuning(tuning_);
}

// Only regular files count: a device or pipe named twice loses nothing.
void ModeContext::refuseOutputIs(const std::filesystem::path &input,
                                 const std::string &description) const {
    const std::optional<std::string> output = option("--output");
    if (!output || *output == "-")
        return;
    std::error_code error;
    if (std::filesystem::is_regular_file(input, error) && IsSameFile(*output, input))
        throw UsageError("--output " + *output + " is the same file as " + description);
}

void ModeContext::refuseOutputBeside(const std::filesystem::path &scale,
                                     const std::string &description) const {
    const std::optional<std::string> output = option("--output");
    if (output && *output != "-" && IsMappingBeside(scale, *output))
        throw UsageError("--output " + *output + " would be read as the keyboard mapping of " +
                         description);
}

LoadedTuning LoadTuning(const TuningOptions &source) {
    LoadedTuning tuning = ReadWithoutPitch(source);
    if (!source.pitch)
        return tuning;
    try {
        // The name says the pitch where it moved the tuning, as the window's does.
        TuningName name{std::move(tuning.name), std::nullopt};
        if (*source.pitch != tuning.middleOctave[kSlotOfA])
            name.concertPitch = *source.pitch;
        return Loaded(RescaleToConcertPitch(tuning.middleOctave, *source.pitch),
                      TuningNameText(name, '.'),
                      ConcertPitchExactPitches(tuning.middleOctave, tuning.exact, *source.pitch),
                      std::move(tuning.scala));
    } catch (const ConcertPitchError &e) {
        // The file is taken; only the pitch asked for cannot be.
        throw UsageError(std::string("--pitch: ") + e.what());
    }
}

void ModeContext::writeOutput(std::span<const std::uint8_t> bytes, std::string_view what) const {
    const std::optional<std::string> output = option("--output");
    if (output && *output != "-") {
        WriteFileReplacing(*output, bytes);
        return;
    }
#ifdef _WIN32
    if (&out_ == &std::cout) {
        std::cout.flush();
        _setmode(_fileno(stdout), _O_BINARY);
    }
#endif
    out_.write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    out_.flush();
    if (!out_)
        throw RunFailure("standard output: " + std::string(what.empty() ? mode_.outputName : what) +
                         " could not be written");
}

void ModeContext::note(const std::string &line) const {
    err_ << "harmovik: " << line << '\n';
}

void ModeContext::noteClampedKeys(int clampedKeys) const {
    if (clampedKeys == 1)
        note("1 key lies beyond the range of the MIDI Tuning Standard "
             "(8.1758 to 13289.7 Hz) and was set to its end");
    else if (clampedKeys > 1)
        note(std::to_string(clampedKeys) + " keys lie beyond the range of the MIDI Tuning Standard "
                                           "(8.1758 to 13289.7 Hz) and were set to its ends");
}

void ModeContext::writeOutput(std::string_view text) const {
    writeOutput(std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
}

void UseScale(TuningOptions &source, const std::string &scale, const std::string *mapping) {
    source.scale = std::filesystem::path(scale);
    if (mapping) {
        source.mapping = std::filesystem::path(*mapping);
        source.mappingFoundBeside = false;
    } else {
        source.mapping = FindMappingBeside(*source.scale);
        source.mappingFoundBeside = source.mapping.has_value();
    }
}

bool HasSuffix(std::string_view path, std::string_view suffix) {
    if (path.size() < suffix.size())
        return false;
    const std::string_view end = path.substr(path.size() - suffix.size());
    return std::equal(end.begin(), end.end(), suffix.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

bool SecondFormatChosen(const ModeContext &context, std::string_view first, std::string_view second,
                        std::string_view secondSuffix) {
    if (const std::optional<std::string> format = context.option("--format")) {
        if (*format == first)
            return false;
        if (*format == second)
            return true;
        throw UsageError("--format takes " + std::string(first) + " or " + std::string(second) +
                         ", not '" + *format + "'");
    }
    return HasSuffix(context.option("--output").value_or(""), secondSuffix);
}

std::string Joined(std::span<const std::string_view> names, std::string_view separator) {
    std::string text;
    for (std::string_view name : names) {
        if (!text.empty())
            text += separator;
        text += name;
    }
    return text;
}

std::string UnknownTuning(const std::string &name) {
    return "unknown tuning '" + name + "' (harmovik --list-tunings lists them)";
}

} // namespace harmovik::cli
