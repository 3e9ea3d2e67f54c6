#include "app/render_command.h"

#include "core/builtin_tunings.h"
#include "core/file_io.h"
#include "core/keys.h"
#include "core/phrases.h"
#include "core/scala.h"
#include "core/wav.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace harmovik {

namespace {

constexpr std::string_view kRender = "--render";

struct PhraseKind {
    std::string_view name;
    Phrase (*make)(const PhraseSettings &);
};

constexpr PhraseKind kPhrases[] = {
    {"scale", ScalePhrase},
    {"triad", TriadPhrase},
    {"cadence", CadencePhrase},
};

// Bad arguments: exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that could not be read, written or taken: exit status 1.
class RenderFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RenderRequest {
    bool help = false;
    std::optional<std::string> phrase, output, tuning, scale, mapping, key, volume, length;
};

std::string Joined(const std::vector<std::string_view> &names, std::string_view separator) {
    std::string text;
    for (std::string_view name : names) {
        if (!text.empty())
            text += separator;
        text += name;
    }
    return text;
}

std::vector<std::string_view> PhraseNames() {
    std::vector<std::string_view> names;
    for (const PhraseKind &kind : kPhrases)
        names.emplace_back(kind.name);
    return names;
}

std::vector<std::string_view> TuningNames() {
    return {kBuiltinTuningNames.begin(), kBuiltinTuningNames.end()};
}

// The tuning names for the help, four to a line.
std::string TuningNameLines(std::string_view indent) {
    const std::vector<std::string_view> names = TuningNames();
    std::string text;
    for (std::size_t i = 0; i < names.size(); i += 4) {
        const auto end = names.begin() + static_cast<std::ptrdiff_t>(std::min(i + 4, names.size()));
        text += std::string(indent) +
                Joined({names.begin() + static_cast<std::ptrdiff_t>(i), end}, ", ") + "\n";
    }
    return text;
}

std::optional<std::string> *OptionSlot(RenderRequest &request, std::string_view option) {
    if (option == "--render")
        return &request.phrase;
    if (option == "--output")
        return &request.output;
    if (option == "--tuning")
        return &request.tuning;
    if (option == "--scale")
        return &request.scale;
    if (option == "--mapping")
        return &request.mapping;
    if (option == "--key")
        return &request.key;
    if (option == "--volume")
        return &request.volume;
    if (option == "--length")
        return &request.length;
    return nullptr;
}

RenderRequest ParseArguments(int argc, const char *const *argv) {
    RenderRequest request;
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    for (std::string_view arg : args)
        if (arg == "--help" || arg == "-h")
            request.help = true;
    if (request.help)
        return request;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const std::size_t equals = arg.find('=');
        const bool joined = arg.starts_with("--") && equals != std::string_view::npos;
        const std::string_view option = joined ? arg.substr(0, equals) : arg;
        std::optional<std::string> *slot = OptionSlot(request, option);
        if (slot == nullptr) {
            if (arg.starts_with("-") && arg != "-")
                throw UsageError("unknown option '" + std::string(option) +
                                 "' (harmovik --render --help lists them)");
            throw UsageError("unexpected argument '" + std::string(arg) + "'");
        }
        std::string_view value;
        if (joined) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
            value = args[++i];
        }
        if (value.empty())
            throw UsageError(std::string(option) + " needs a value");
        if (slot->has_value())
            throw UsageError(std::string(option) + " is given twice");
        *slot = std::string(value);
    }

    if (!request.output)
        throw UsageError("--output FILE.wav is missing (- writes to standard output)");
    if (request.tuning && request.scale)
        throw UsageError("--tuning and --scale cannot be used together");
    if (request.mapping && !request.scale)
        throw UsageError("--mapping needs --scale");
    return request;
}

// A bar's value: a whole number from 0 to `highest`, written in plain digits.
int BarValue(std::string_view option, const std::optional<std::string> &text, int fallback,
             int highest) {
    if (!text)
        return fallback;
    int value = 0;
    const char *end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || stop != end || value < 0 || value > highest)
        throw UsageError(std::string(option) + " takes a whole number from 0 to " +
                         std::to_string(highest) + ", not '" + *text + "'");
    return value;
}

const PhraseKind &FindPhrase(const std::string &name) {
    for (const PhraseKind &kind : kPhrases)
        if (kind.name == name)
            return kind;
    throw UsageError("unknown phrase '" + name + "': use " + Joined(PhraseNames(), ", "));
}

int FindKey(const std::optional<std::string> &name) {
    if (!name)
        return 0; // C, as the window starts
    if (const auto offset = KeyOffsetForName(*name))
        return *offset;
    throw UsageError("unknown key '" + *name + "': use " + Joined(KeyNames(), ", "));
}

ScalaText ReadScalaText(const std::string &path) {
    return {std::filesystem::path(path).filename().string(),
            ReadWholeFile(path, kMaxScalaFileSize)};
}

FreqTable FindTable(const RenderRequest &request) {
    if (request.scale) {
        const ScalaText scale = ReadScalaText(*request.scale);
        std::optional<ScalaText> mapping;
        if (request.mapping)
            mapping = ReadScalaText(*request.mapping);
        try {
            return TableFromMiddleOctave(ReadScalaTuning(scale, mapping).middleOctave);
        } catch (const ScalaError &e) {
            throw RenderFailure(e.what());
        }
    }
    const std::string name = request.tuning.value_or(std::string(kDefaultTuningName));
    if (auto table = BuiltinTuningTable(name))
        return *table;
    throw UsageError("unknown tuning '" + name + "': use " + Joined(TuningNames(), ", "));
}

void WriteToStandardOutput(std::span<const std::uint8_t> file, std::ostream &out) {
#ifdef _WIN32
    if (&out == &std::cout) {
        std::cout.flush();
        _setmode(_fileno(stdout), _O_BINARY);
    }
#endif
    out.write(reinterpret_cast<const char *>(file.data()),
              static_cast<std::streamsize>(file.size()));
    out.flush();
    if (!out)
        throw RenderFailure("standard output: the WAV file could not be written");
}

void Render(const RenderRequest &request, std::ostream &out) {
    // Every argument is checked before any file is read or written.
    const PhraseKind &kind = FindPhrase(*request.phrase);
    const int keyOffset = FindKey(request.key);
    const PhraseSettings defaults;
    const PhraseSettings settings{BarValue("--volume", request.volume, defaults.volume, 127),
                                  BarValue("--length", request.length, defaults.length, 100)};
    const FreqTable table = FindTable(request);

    const std::vector<std::uint8_t> file =
        WavFile(RenderPhrase(kind.make(settings), table, keyOffset));
    if (*request.output == "-")
        WriteToStandardOutput(file, out);
    else
        WriteFileReplacing(*request.output, std::span<const std::uint8_t>(file));
}

} // namespace

bool IsRenderCommand(int argc, const char *const *argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == kRender || arg.starts_with("--render="))
            return true;
    }
    return false;
}

std::string RenderUsage() {
    const PhraseSettings defaults;
    std::string text;
    text += "Usage: harmovik --render PHRASE --output FILE.wav\n"
            "         [--tuning NAME | --scale FILE.scl [--mapping FILE.kbm]]\n"
            "         [--key KEY] [--volume 0-127] [--length 0-100]\n"
            "\n"
            "Writes a phrase as a WAV file (8-bit mono, 11025 Hz), sample for sample what\n"
            "the window plays, without opening a window or using a sound server.\n"
            "\n"
            "  --render PHRASE     the phrase: " +
            Joined(PhraseNames(), ", ") +
            "\n"
            "  --output FILE.wav   the file to write, replaced whole; - writes to standard "
            "output\n"
            "  --tuning NAME       a built-in tuning (default " +
            std::string(kDefaultTuningName) + "):\n" + TuningNameLines("                        ") +
            "  --scale FILE.scl    a Scala scale in place of a built-in tuning\n"
            "  --mapping FILE.kbm  a Scala keyboard mapping for that scale\n"
            "  --key KEY           the key (default C), as the key display names it:\n"
            "                        " +
            Joined(KeyNames(), " ") +
            "\n"
            "  --volume 0-127      the volume bar (default " +
            std::to_string(defaults.volume) +
            ")\n"
            "  --length 0-100      the length bar (default " +
            std::to_string(defaults.length) +
            ")\n"
            "  --help              this text\n"
            "Every option also takes the form --option=value.\n"
            "\n"
            "Exit status: 0 written; 1 a file could not be read or written, or the Scala\n"
            "file was refused; 2 bad arguments.\n"
            "\n"
            "Example: the cadence in just intonation and in equal temperament, to compare:\n"
            "  harmovik --render cadence --tuning just-440 --output cadence-just.wav\n"
            "  harmovik --render cadence --tuning equal-440 --output cadence-equal.wav\n";
    return text;
}

int RunRenderCommand(int argc, const char *const *argv, std::ostream &out, std::ostream &err) {
    try {
        const RenderRequest request = ParseArguments(argc, argv);
        if (request.help) {
            out << RenderUsage();
            out.flush();
            return 0;
        }
        Render(request, out);
        return 0;
    } catch (const UsageError &e) {
        err << "harmovik: " << e.what() << '\n';
        return 2;
    } catch (const RenderFailure &e) {
        err << "harmovik: " << e.what() << '\n';
        return 1;
    } catch (const FileError &e) {
        err << "harmovik: " << e.what() << '\n';
        return 1;
    } catch (const std::exception &e) {
        err << "harmovik: " << e.what() << '\n';
        return 1;
    }
}

} // namespace harmovik
