#include "app/command_line.h"

#include "app/analyse_mode.h"
#include "app/export_mts_mode.h"
#include "app/intervals_mode.h"
#include "app/list_tunings_mode.h"
#include "app/render_mode.h"
#include "app/tuning_guide_mode.h"
#include "app/wheel_mode.h"
#include "core/builtin_tunings.h"
#include "core/concert_pitch.h"
#include "core/temperaments.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <utility>
#include <vector>

namespace harmovik {

namespace cli {

namespace {

// "--key=C" names the option "--key"; any other argument names itself.
std::string_view OptionName(std::string_view arg) {
    const std::size_t equals = arg.find('=');
    if (arg.starts_with("--") && equals != std::string_view::npos)
        return arg.substr(0, equals);
    return arg;
}

const Mode *ModeFor(std::span<const Mode> modes, std::string_view option) {
    for (const Mode &mode : modes)
        if (mode.option == option)
            return &mode;
    return nullptr;
}

using Options = std::map<std::string, std::string, std::less<>>;

constexpr std::string_view kOutput = "--output";
constexpr std::string_view kTuning = "--tuning", kScale = "--scale", kMapping = "--mapping",
                           kPitch = "--pitch";
constexpr std::array<std::string_view, 4> kTuningOptions = {kTuning, kScale, kMapping, kPitch};

// The help's two columns: options from the third character, their text from
// the 23rd.
constexpr std::size_t kHelpColumn = 22;

bool IsOwnOption(const Mode &mode, std::string_view option) {
    return std::any_of(mode.options.begin(), mode.options.end(),
                       [&](const ModeOption &own) { return own.name == option; });
}

bool Takes(const Mode &mode, std::string_view option) {
    if (option == mode.option || option == kOutput || IsOwnOption(mode, option))
        return true;
    return mode.takesTuning &&
           std::find(kTuningOptions.begin(), kTuningOptions.end(), option) != kTuningOptions.end();
}

// The modes that take `option`, in the help's order: "--render, --intervals
// or --wheel"; empty when none does.
std::string ModesTaking(std::span<const Mode> modes, std::string_view option) {
    std::vector<std::string_view> owners;
    for (const Mode &mode : modes)
        if (mode.option != option && Takes(mode, option))
            owners.push_back(mode.option);
    std::string text;
    for (std::size_t i = 0; i < owners.size(); ++i) {
        if (i > 0)
            text += i + 1 == owners.size() ? " or " : ", ";
        text += owners[i];
    }
    return text;
}

// The one mode the arguments name. Two are refused, whatever else is wrong;
// an option of a mode without any is refused with the modes it belongs to.
const Mode &NamedMode(std::span<const Mode> modes, std::span<const std::string_view> args) {
    const Mode *named = nullptr;
    for (std::string_view arg : args) {
        const Mode *mode = ModeFor(modes, OptionName(arg));
        if (mode == nullptr || mode == named)
            continue;
        if (named != nullptr)
            throw UsageError(std::string(named->option) + " and " + std::string(mode->option) +
                             " cannot be used together: one mode per command");
        named = mode;
    }
    if (named == nullptr) {
        for (std::string_view arg : args)
            if (const std::string owners = ModesTaking(modes, OptionName(arg)); !owners.empty())
                throw UsageError(std::string(OptionName(arg)) + " needs a mode: " + owners);
        throw UsageError("no mode given (harmovik --help lists them)");
    }
    return *named;
}

Options Parse(std::span<const Mode> modes, const Mode &mode,
              std::span<const std::string_view> args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const std::string_view option = OptionName(arg);
        const bool joined = option.size() < arg.size();
        if (!Takes(mode, option)) {
            const bool elsewhere = std::any_of(modes.begin(), modes.end(), [&](const Mode &other) {
                return Takes(other, option);
            });
            if (elsewhere)
                throw UsageError(std::string(option) + " does not apply to " +
                                 std::string(mode.option));
            if (arg.starts_with("-") && arg != "-")
                throw UsageError("unknown option '" + std::string(option) + "' (harmovik " +
                                 std::string(mode.option) + " --help lists them)");
            throw UsageError("unexpected argument '" + std::string(arg) + "'");
        }
        std::string_view value;
        const bool takesValue = option != mode.option || !mode.value.empty();
        if (!takesValue) {
            if (joined)
                throw UsageError(std::string(option) + " takes no value");
        } else if (joined) {
            value = arg.substr(option.size() + 1);
        } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
            value = args[++i];
        }
        if (takesValue && value.empty())
            throw UsageError(std::string(option) + " needs a value");
        if (options.contains(option))
            throw UsageError(std::string(option) + " is given twice");
        options.emplace(std::string(option), std::string(value));
    }
    return options;
}

const std::string *Find(const Options &options, std::string_view option) {
    const auto found = options.find(option);
    return found == options.end() ? nullptr : &found->second;
}

// A concert pitch as a person types it: hertz with at most one decimal, a
// point as separator, from 100.0 to 1000.0.
Tenths PitchValue(const std::string &text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = std::string_view(text).substr(0, point);
    const std::string_view tenth =
        point == std::string::npos ? std::string_view() : std::string_view(text).substr(point + 1);
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    Tenths value = -1;
    if (!whole.empty() && whole.size() <= 5 && digits(whole) &&
        (point == std::string::npos || (tenth.size() == 1 && digits(tenth)))) {
        value = 0;
        for (char c : whole)
            value = value * 10 + (c - '0');
        value = value * 10 + (tenth.empty() ? 0 : tenth[0] - '0');
    }
    if (value < kLowestConcertPitch || value > kHighestConcertPitch)
        throw UsageError("--pitch takes hertz from 100.0 to 1000.0 with at most one decimal "
                         "and a point, not '" +
                         text + "'");
    return value;
}

TuningOptions ResolveTuning(const Options &options) {
    const std::string *tuning = Find(options, kTuning);
    const std::string *scale = Find(options, kScale);
    const std::string *mapping = Find(options, kMapping);
    if (tuning && scale)
        throw UsageError("--tuning and --scale cannot be used together");
    if (mapping && !scale)
        throw UsageError("--mapping needs --scale");

    TuningOptions source;
    source.name = tuning ? *tuning : std::string(kDefaultTuningName);
    if (!scale && !FindNamedTuning(source.name))
        throw UsageError(UnknownTuning(source.name));
    if (scale)
        UseScale(source, *scale, mapping);
    if (const std::string *pitch = Find(options, kPitch))
        source.pitch = PitchValue(*pitch);
    return source;
}

// Replacing an input with the output would lose it: refused when the output
// is the same file as a tuning input, however it is spelt (links, "./"), or
// would become the mapping beside the scale, read with it from then on.
void RefuseOutputAmongInputs(const ModeContext &context, const TuningOptions &source) {
    if (source.scale)
        context.refuseOutputIs(*source.scale, "the scale " + source.scale->string());
    if (source.mapping)
        context.refuseOutputIs(*source.mapping,
                               "the mapping " + source.mapping->string() +
                                   (source.mappingFoundBeside ? " found beside the scale" : ""));
    if (source.scale)
        context.refuseOutputBeside(*source.scale, "the scale " + source.scale->string());
}

std::string Column(std::string_view left, const std::string &text) {
    std::string line = "  " + std::string(left);
    line += line.size() + 2 <= kHelpColumn ? std::string(kHelpColumn - line.size(), ' ')
                                           : "\n" + std::string(kHelpColumn, ' ');
    return line + text + "\n";
}

std::string Named(std::string_view option, const std::string &value) {
    return value.empty() ? std::string(option) : std::string(option) + " " + std::string(value);
}

} // namespace

std::string UsageOf(std::span<const Mode> modes) {
    std::string text = "Usage: harmovik [SCALE.scl [MAPPING.kbm]]\n";
    for (const Mode &mode : modes)
        text += "       harmovik " + mode.synopsis + "\n";
    text += "       harmovik --help | --help-all | --version\n";
    const bool anyTuning =
        std::any_of(modes.begin(), modes.end(), [](const Mode &mode) { return mode.takesTuning; });
    if (anyTuning)
        text += "TUNING: [--tuning NAME | --scale FILE.scl [--mapping FILE.kbm]] [--pitch HZ]\n";
    text += "\n"
            "Hear and compare tunings of the twelve-tone scale.\n"
            "\n"
            "Without a mode the window opens, in equal temperament, or showing the Scala\n"
            "scale (.scl) given with its keyboard mapping (.kbm): the one given, in either\n"
            "order, or else the one of the same name beside the scale.\n"
            "\n"
            "The modes need no window and no sound server, one mode per command. Each\n"
            "writes through --output, replacing that file whole (- is standard output); a\n"
            "mode whose output is text writes to standard output when --output is not\n"
            "given.\n"
            "\n";
    for (const Mode &mode : modes) {
        text += Column(Named(mode.option, std::string(mode.value)), mode.summary);
        text +=
            Column("--output " + std::string(mode.outputValue),
                   mode.output == OutputKind::Text ? "the file to write (default: standard output)"
                   : mode.writesStandardOutput ? "the file to write; - writes to standard output"
                                               : "the file to write");
        for (const ModeOption &option : mode.options)
            text += Column(Named(option.name, option.value), option.help);
        text += "\n";
    }
    if (anyTuning) {
        const std::string indent(kHelpColumn + 2, ' ');
        // Two to a line: each tuning at 440 and at 415.
        std::string names;
        for (std::size_t i = 0; i < kBuiltinTuningNames.size(); i += 2) {
            const std::size_t end = std::min(i + 2, kBuiltinTuningNames.size());
            names += indent + Joined(std::span(kBuiltinTuningNames).subspan(i, end - i), ", ") +
                     (end < kBuiltinTuningNames.size() ? ",\n" : "");
        }
        text += "Tuning options, the same in every mode that plays or shows a tuning:\n";
        text +=
            Column("--tuning NAME", "a tuning by name (default " + std::string(kDefaultTuningName) +
                                        "): the window's\n" + names + ",\n" + indent +
                                        "or a historical temperament such as\n" + indent +
                                        "werckmeister-3-440 (--list-tunings lists them all)");
        text += Column("--scale FILE.scl",
                       "a Scala scale in place of a built-in tuning; the keyboard\n" +
                           std::string(kHelpColumn, ' ') +
                           "mapping of the same name beside it (.kbm) comes with it");
        text +=
            Column("--mapping FILE.kbm", "a Scala keyboard mapping for that scale, in place "
                                         "of\n" +
                                             std::string(kHelpColumn, ' ') + "the one beside it");
        text += Column("--pitch HZ", "moves the tuning so that A sounds at HZ hertz, 100.0 "
                                     "to\n" +
                                         std::string(kHelpColumn, ' ') +
                                         "1000.0, one decimal at most, with a point");
        text += "\n";
    }
    text += Column("--help, -h", "this text");
    text += Column("--help-all", "this text and the window toolkit's options");
    text += Column("--version, -v", "the program's name and version");
    text += "Every option also takes the form --option=value.\n"
            "\n"
            "Exit status: 0 done; 1 a file could not be read or written or a Scala file\n"
            "was refused; 2 bad arguments, among them a pitch the tuning cannot be moved\n"
            "to and an output that is one of the input files or would become the keyboard\n"
            "mapping of an input scale.\n"
            "\n"
            "Example: the cadence in just intonation and in equal temperament, to compare:\n"
            "  harmovik --render cadence --tuning just-440 --output cadence-just.wav\n"
            "  harmovik --render cadence --tuning equal-440 --output cadence-equal.wav\n"
            "Werckmeister III's fifths and thirds, and its wheel beside meantone's:\n"
            "  harmovik --intervals --tuning werckmeister-3-440\n"
            "  harmovik --wheel --tuning werckmeister-3-440 --compare meantone-quarter-440 \\\n"
            "      --output wheel.svg\n";
    return text;
}

int RunModes(std::span<const Mode> modes, std::span<const std::string_view> args, std::ostream &out,
             std::ostream &err) {
    try {
        if (std::any_of(args.begin(), args.end(),
                        [](std::string_view arg) { return arg == "--help" || arg == "-h"; }))
            return PrintText(out, err, UsageOf(modes), "the help");
        const Mode &mode = NamedMode(modes, args);
        Options options = Parse(modes, mode, args);
        const std::string *output = Find(options, kOutput);
        if (mode.output == OutputKind::File && output == nullptr)
            throw UsageError("--output " + std::string(mode.outputValue) + " is missing" +
                             (mode.writesStandardOutput ? " (- writes to standard output)" : ""));
        if (!mode.writesStandardOutput && output != nullptr && *output == "-")
            throw UsageError(std::string(mode.option) + " writes no standard output: --output " +
                             "takes " + std::string(mode.outputValue));
        const TuningOptions tuning = mode.takesTuning ? ResolveTuning(options) : TuningOptions{};
        const ModeContext context(mode, std::move(options), tuning, out, err);
        RefuseOutputAmongInputs(context, tuning);
        mode.run(context);
        return 0;
    } catch (const UsageError &e) {
        err << "harmovik: " << e.what() << '\n';
        return 2;
    } catch (const std::exception &e) { // RunFailure, FileError and the rest
        err << "harmovik: " << e.what() << '\n';
        return 1;
    }
}

std::span<const Mode> Modes() {
    // A new mode is one row here and a file of its own beside render_mode.cpp.
    static const std::array<Mode, 7> kModes = {
        RenderMode(),  IntervalsMode(),   WheelMode(),       ExportMtsMode(),
        AnalyseMode(), TuningGuideMode(), ListTuningsMode(),
    };
    return kModes;
}

} // namespace cli

namespace {

std::vector<std::string_view> Arguments(int argc, const char *const *argv) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return args;
}

} // namespace

bool IsDisplayFreeCommand(int argc, const char *const *argv) {
    const std::vector<std::string_view> args = Arguments(argc, argv);
    return std::any_of(args.begin(), args.end(), [](std::string_view arg) {
        const std::string_view option = cli::OptionName(arg);
        return cli::ModeFor(cli::Modes(), option) != nullptr ||
               !cli::ModesTaking(cli::Modes(), option).empty();
    });
}

int RunDisplayFreeCommand(int argc, const char *const *argv, std::ostream &out, std::ostream &err) {
    const std::vector<std::string_view> args = Arguments(argc, argv);
    return cli::RunModes(cli::Modes(), args, out, err);
}

std::string HelpText() {
    return cli::UsageOf(cli::Modes());
}

std::string HelpAllText() {
    std::string text = HelpText();
    text += "\nThe window toolkit's options, with one dash, passed on to it when the window\n"
            "opens:\n";
    for (const ToolkitOption &option : kToolkitOptions) {
        std::string name = "-" + std::string(option.name);
        if (!option.value.empty())
            name += " " + std::string(option.value);
        text += cli::Column(name, std::string(option.help));
    }
    return text;
}

std::string VersionText(std::string_view version) {
    return "harmovik " + std::string(version) + "\n";
}

int PrintText(std::ostream &out, std::ostream &err, std::string_view text, std::string_view what) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (out)
        return 0;
    err << "harmovik: standard output: " << what << " could not be written\n";
    return 1;
}

} // namespace harmovik
