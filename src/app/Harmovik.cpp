// Program entry: the application, its window and the message loop.
//
//   harmovik [SCALE.scl [MAPPING.kbm]]    the window, showing that scale
//   harmovik --help | --version
//   harmovik --render ...                 the display-free modes (app/command_line.h)
#include "app/command_line.h"
#include "core/file_io.h"
#include "gui/Main.h"
#ifdef _WIN32
#include "audio/windows_output.h"
#else
#include "audio/pulse_output.h"
#endif

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <clocale>
#include <cstdio>
#include <iostream>
#include <optional>

#ifndef HARMOVIK_VERSION
#define HARMOVIK_VERSION "unknown"
#endif

namespace {

struct WindowCommandLine {
    QString scale;   // empty: start in equal temperament
    QString mapping; // empty: the .kbm beside the scale, if any
};

void print(std::FILE *stream, const QString &text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// The window toolkit's own options ("-platform offscreen", "-style fusion")
// are left in the arguments for QApplication, which takes them; here they
// are only let through.
void addWindowToolkitOptions(QCommandLineParser &parser) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const char *name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
          "qwindowicon", "qwindowtitle", "display", "geometry", "style", "stylesheet", "session"}) {
        QCommandLineOption option(QLatin1String(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option{QString::fromLatin1(name)};
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// Reads the window's command line under a QCoreApplication, so that --help,
// --version and a wrong argument are answered with no display. Nothing and
// the exit status in `status` when the program is to end here.
std::optional<WindowCommandLine> ParseWindowCommandLine(int argc, char *argv[], int &status) {
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(HARMOVIK_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Hear and compare tunings of the twelve-tone scale."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    addWindowToolkitOptions(parser);
    parser.addPositionalArgument(
        QStringLiteral("scale"),
        QStringLiteral("A Scala scale (.scl) to open; a .kbm of the same name beside it is "
                       "taken as its keyboard mapping."),
        QStringLiteral("[SCALE.scl"));
    parser.addPositionalArgument(QStringLiteral("mapping"),
                                 QStringLiteral("A Scala keyboard mapping (.kbm) for the scale."),
                                 QStringLiteral("[MAPPING.kbm]]"));

    if (!parser.parse(QCoreApplication::arguments())) {
        print(stderr, QStringLiteral("harmovik: ") + parser.errorText() +
                          QStringLiteral(" See harmovik --help.\n"));
        status = 2;
        return std::nullopt;
    }
    if (parser.isSet(help)) {
        print(stdout, parser.helpText() + QStringLiteral("\n") +
                          QString::fromStdString(harmovik::DisplayFreeUsage()));
        status = 0;
        return std::nullopt;
    }
    if (parser.isSet(version)) {
        print(stdout, QStringLiteral("harmovik %1\n").arg(QCoreApplication::applicationVersion()));
        status = 0;
        return std::nullopt;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 2) {
        print(stderr, QStringLiteral("harmovik: at most a scale and a mapping can be opened, not "
                                     "%1 files. See harmovik --help.\n")
                          .arg(files.size()));
        status = 2;
        return std::nullopt;
    }
    WindowCommandLine line;
    if (!files.isEmpty())
        line.scale = files[0];
    if (files.size() == 2)
        line.mapping = files[1];
    return line;
}

} // namespace

int main(int argc, char *argv[]) {
    if (harmovik::IsDisplayFreeCommand(argc, argv)) { // before any Qt object: needs no display
        harmovik::RemoveTemporaryFilesOnTermination();
        return harmovik::RunDisplayFreeCommand(argc, argv, std::cout, std::cerr);
    }
    int status = 0;
    const std::optional<WindowCommandLine> commandLine = ParseWindowCommandLine(argc, argv, status);
    if (!commandLine)
        return status;

    QApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(HARMOVIK_VERSION));
    // Numbers in the window follow the user's locale through QLocale; the C
    // library's own number handling stays in the neutral form.
    std::setlocale(LC_NUMERIC, "C");
    QGuiApplication::setDesktopFileName(QStringLiteral("harmovik"));
    QApplication::setWindowIcon(TForm1::applicationIcon());

#ifdef _WIN32
    harmovik::WindowsOutput output;
#else
    harmovik::PulseOutput output;
#endif
    TForm1 form(output);
    // After the start-up, before the window is shown, so that it opens
    // showing the file; a refused file is reported once the window is up,
    // and the window goes on in equal temperament.
    if (!commandLine->scale.isEmpty())
        form.openScalaFileAtStart(commandLine->scale, commandLine->mapping);
    form.show();
    return QApplication::exec();
}
