#include "app/wheel_mode.h"

#include "app/offscreen_drawing.h"
#include "core/temperaments.h"
#include "gui/temperament_wheel.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QLocale>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace harmovik::cli {

namespace {

enum class PictureFormat { Svg, Png };

// The output's suffix, in any letter case, chooses the format.
PictureFormat Format(const ModeContext &context) {
    const std::string output = context.option("--output").value_or("");
    if (HasSuffix(output, ".svg"))
        return PictureFormat::Svg;
    if (HasSuffix(output, ".png"))
        return PictureFormat::Png;
    throw UsageError("--output takes a file ending in .svg or .png, not '" + output + "'");
}

int PixelRatio(const ModeContext &context, PictureFormat format) {
    const std::optional<std::string> ratio = context.option("--pixel-ratio");
    if (!ratio)
        return 1;
    if (*ratio != "1" && *ratio != "2")
        throw UsageError("--pixel-ratio takes 1 or 2, not '" + *ratio + "'");
    if (format == PictureFormat::Svg)
        throw UsageError("--pixel-ratio applies to a PNG picture, not to SVG");
    return *ratio == "2" ? 2 : 1;
}

// The compared tuning, as given, checked and with its mapping found, but not
// yet read. It keeps its own pitch: --pitch moves the first tuning only.
std::optional<TuningOptions> ComparedTuning(const ModeContext &context) {
    const std::optional<std::string> name = context.option("--compare");
    const std::optional<std::string> scale = context.option("--compare-scale");
    const std::optional<std::string> mapping = context.option("--compare-mapping");
    if (name && scale)
        throw UsageError("--compare and --compare-scale cannot be used together");
    if (mapping && !scale)
        throw UsageError("--compare-mapping needs --compare-scale");
    if (!name && !scale)
        return std::nullopt;
    TuningOptions compared;
    if (name) {
        if (!FindNamedTuning(*name))
            throw UsageError("--compare: " + UnknownTuning(*name));
        compared.name = *name;
        return compared;
    }
    UseScale(compared, *scale, mapping ? &*mapping : nullptr);
    context.refuseOutputIs(*compared.scale, "the compared scale " + compared.scale->string());
    if (compared.mapping)
        context.refuseOutputIs(
            *compared.mapping,
            "the compared mapping " + compared.mapping->string() +
                (compared.mappingFoundBeside ? " found beside the compared scale" : ""));
    context.refuseOutputBeside(*compared.scale, "the compared scale " + compared.scale->string());
    return compared;
}

// The wheel's caption for a tuning. A tuning loaded by name, as its name
// loads it, takes its title from the list of tunings, which says the
// concert pitch ("Ren stemning, A = 415 Hz"), so that the same tuning at
// two pitches can be told apart; any other its own name, which says a
// pitch --pitch moved it to.
QString Caption(const TuningOptions &source, const LoadedTuning &loaded) {
    if (!source.scale) {
        const std::optional<NamedTuning> named = FindNamedTuning(source.name);
        if (named && named->middleOctave == loaded.middleOctave)
            for (const TuningListEntry &entry : TuningList())
                if (entry.name == source.name)
                    return QString::fromStdString(entry.title);
    }
    return QString::fromStdString(loaded.name);
}

void Wheel(const ModeContext &context) {
    // Every argument is checked before any file is read or written.
    const PictureFormat format = Format(context);
    const int pixelRatio = PixelRatio(context, format);
    const std::optional<TuningOptions> comparedSource = ComparedTuning(context);

    const LoadedTuning tuning = context.loadTuning();
    std::optional<LoadedTuning> compared;
    if (comparedSource)
        compared = LoadTuning(*comparedSource);

    QByteArray picture;
    {
        const OffscreenDrawing drawing("the wheel");
        const WheelTuning first =
            MakeWheelTuning(Caption(context.tuningOptions(), tuning), tuning.exact);
        std::optional<WheelTuning> second;
        if (compared)
            second = MakeWheelTuning(Caption(*comparedSource, *compared), compared->exact);
        // The numbers with a point, as everywhere on the command line; the
        // palette is the offscreen platform's light one.
        const WheelStyle style{QGuiApplication::palette(), QLocale::c()};
        const WheelTuning *other = second ? &*second : nullptr;
        picture = format == PictureFormat::Svg
                      ? TemperamentWheelSvg(first, other, style)
                      : TemperamentWheelPng(first, other, style, pixelRatio);
    }
    context.writeOutput(std::span(reinterpret_cast<const std::uint8_t *>(picture.constData()),
                                  static_cast<std::size_t>(picture.size())));
}

} // namespace

Mode WheelMode() {
    Mode mode;
    mode.option = "--wheel";
    mode.output = OutputKind::File;
    mode.outputValue = "FILE.svg|FILE.png";
    mode.outputName = "the picture";
    mode.writesStandardOutput = false;
    mode.takesTuning = true;
    mode.options = {
        {"--compare", "NAME",
         "a second tuning by name, drawn beside in a second colour;\n"
         "                      it keeps its own pitch (--pitch moves the first only)"},
        {"--compare-scale", "FILE.scl",
         "a Scala scale as the second tuning, with the keyboard\n"
         "                      mapping of the same name beside it"},
        {"--compare-mapping", "FILE.kbm", "a keyboard mapping for that scale"},
        {"--pixel-ratio", "1|2",
         "a PNG's pixels per point: 2 gives twice the pixels\n"
         "                      each way, the same drawing (default 1)"},
    };
    mode.synopsis = "--wheel --output FILE.svg|FILE.png [TUNING]\n"
                    "                [--compare NAME | --compare-scale FILE.scl\n"
                    "                [--compare-mapping FILE.kbm]] [--pixel-ratio 1|2]";
    mode.summary = "draws the temperament wheel: the twelve notes around\n"
                   "                      the circle of fifths, each fifth's and major third's\n"
                   "                      deviation from pure in cents, as an SVG or PNG\n"
                   "                      picture (the suffix chooses)";
    mode.run = Wheel;
    return mode;
}

} // namespace harmovik::cli
