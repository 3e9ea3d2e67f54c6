// Draws a tuning's temperament wheel, as the README shows it, to standard
// output: wheel_pictures [--svg] [--ratio 1|2] [--dark] NAME [COMPARED]
// with NAME and COMPARED any names --list-tunings gives.
#include "core/builtin_tunings.h"
#include "core/temperaments.h"
#include "gui/temperament_wheel.h"

#include <QGuiApplication>
#include <QPalette>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

std::optional<harmovik::WheelTuning> Wheel(const std::string &name) {
    const std::optional<harmovik::NamedTuning> tuning = harmovik::FindNamedTuning(name);
    if (!tuning)
        return std::nullopt;
    const QString title = QString::fromStdString(tuning->name) +
                          QStringLiteral(", A = %1 Hz").arg(tuning->middleOctave[9] / 10);
    return harmovik::MakeWheelTuning(title, tuning->exact);
}

// A dark window palette, as a dark desktop theme gives.
QPalette DarkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(32, 33, 36));
    palette.setColor(QPalette::WindowText, QColor(232, 232, 232));
    return palette;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    bool svg = false;
    bool dark = false;
    int ratio = 1;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--svg")
            svg = true;
        else if (arg == "--dark")
            dark = true;
        else if (arg == "--ratio" && i + 1 < argc)
            ratio = std::stoi(argv[++i]);
        else
            names.push_back(arg);
    }
    if (names.empty() || names.size() > 2) {
        std::cerr << "usage: wheel_pictures [--svg] [--ratio 1|2] [--dark] NAME [COMPARED]\n";
        return 2;
    }
    std::vector<harmovik::WheelTuning> wheels;
    for (const std::string &name : names) {
        std::optional<harmovik::WheelTuning> wheel = Wheel(name);
        if (!wheel) {
            std::cerr << "wheel_pictures: no tuning named " << name << "\n";
            return 2;
        }
        wheels.push_back(*wheel);
    }
    const harmovik::WheelStyle style{dark ? DarkPalette() : QPalette(), QLocale::c()};
    const harmovik::WheelTuning *compared = wheels.size() > 1 ? &wheels[1] : nullptr;
    const QByteArray bytes = svg ? harmovik::TemperamentWheelSvg(wheels[0], compared, style)
                                 : harmovik::TemperamentWheelPng(wheels[0], compared, style, ratio);
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    return std::ferror(stdout) ? 1 : 0;
}
