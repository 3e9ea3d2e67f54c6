// Program entry: the application, its window and the message loop.
//
//   harmovik [SCALE.scl [MAPPING.kbm]]    the window, showing that scale (the two
//                                         in either order)
//   harmovik --help | --version
//   harmovik --render ...                 the display-free modes (app/command_line.h)
#include "app/command_line.h"
#include "core/file_io.h"
#include "core/scala_error.h"
#include "core/scala_paths.h"
#include "core/session.h"
#include "gui/IntervalsWindow.h"
#include "gui/ListeningWindow.h"
#include "gui/Main.h"
#include "gui/accessible_line_edit.h"
#include "gui/accessible_widgets.h"
#include "gui/file_names.h"
#include "gui/screen_reader_events.h"
#include "gui/toolkit_translation.h"
#ifdef _WIN32
#include "audio/clip_phrase_player.h"
#include "audio/windows_output.h"
#else
#include "app/sound_module.h"
#include "gui/GuideWindow.h"
#include "gui/TunerWindow.h"
#endif

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QMetaObject>
#include <QStringList>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifndef HARMOVIK_VERSION
#define HARMOVIK_VERSION "unknown"
#endif

namespace {

// The files to open, as the bytes the command line gave: a name need not be
// valid UTF-8. None: start in equal temperament.
using WindowCommandLine = std::vector<std::filesystem::path>;

// A stand-in for argument `index` in what the parser sees, so that the file
// it names can be taken from argv itself afterwards, bytes and all.
QString argumentToken(int index) {
    return QStringLiteral("\x01argv:%1").arg(index);
}

std::optional<int> tokenIndex(const QString &text) {
    const QString prefix = QStringLiteral("\x01argv:");
    if (!text.startsWith(prefix))
        return std::nullopt;
    bool ok = false;
    const int index = text.mid(prefix.size()).toInt(&ok);
    return ok ? std::optional<int>(index) : std::nullopt;
}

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
    for (const harmovik::ToolkitOption &toolkit : harmovik::kToolkitOptions) {
        const QString name =
            QString::fromLatin1(toolkit.name.data(), static_cast<qsizetype>(toolkit.name.size()));
        parser.addOption(toolkit.value.empty()
                             ? QCommandLineOption(name)
                             : QCommandLineOption(name, QString(), QStringLiteral("value")));
    }
}

// Writes a text the program ends with: its exit status.
int printAndEnd(const std::string &text, std::string_view what) {
    return harmovik::PrintText(std::cout, std::cerr, text, what);
}

// Reads the window's command line under a QCoreApplication, so that --help,
// --version and a wrong argument are answered with no display. Nothing and
// the exit status in `status` when the program is to end here.
std::optional<WindowCommandLine> ParseWindowCommandLine(int argc, char *argv[], int &status) {
    QCoreApplication core(argc, argv);

    // The help is the program's one usage text (app/command_line.h), not
    // the parser's own.
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption helpAll(QStringLiteral("help-all"));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOptions({help, helpAll, version});
    addWindowToolkitOptions(parser);

    // An argument that is no option reaches the parser as a stand-in for its
    // place in argv, so that the file it names is then taken from argv with
    // its bytes as they are; only the options are read as text.
    QStringList arguments{QCoreApplication::arguments().value(0)};
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QString text = QString::fromLocal8Bit(argv[i]);
        if (!optionsEnded && text.startsWith(QLatin1Char('-'))) {
            arguments << text;
            optionsEnded = text == QLatin1String("--");
        } else {
            arguments << argumentToken(i);
        }
    }
    if (!parser.parse(arguments)) {
        print(stderr, QStringLiteral("harmovik: ") + parser.errorText() +
                          QStringLiteral(" See harmovik --help.\n"));
        status = 2;
        return std::nullopt;
    }
    if (parser.isSet(helpAll)) {
        status = printAndEnd(harmovik::HelpAllText(), "the help");
        return std::nullopt;
    }
    if (parser.isSet(help)) {
        status = printAndEnd(harmovik::HelpText(), "the help");
        return std::nullopt;
    }
    if (parser.isSet(version)) {
        status = printAndEnd(harmovik::VersionText(HARMOVIK_VERSION), "the version");
        return std::nullopt;
    }
    std::vector<std::filesystem::path> files;
    for (const QString &file : parser.positionalArguments()) {
        const std::optional<int> index = tokenIndex(file);
        if (index && *index > 0 && *index < argc)
#ifdef _WIN32
            // Windows hands the program its arguments in UTF-16; Qt has them.
            files.push_back(harmovik::PathFromText(QCoreApplication::arguments().value(*index)));
#else
            files.emplace_back(argv[*index]); // the bytes, whatever they are
#endif
        else
            files.push_back(harmovik::PathFromText(file));
    }
    if (files.empty())
        return files;
    try {
        harmovik::SortScalaFiles(files);
    } catch (const harmovik::ScalaError &refused) {
        // A mapping alone is told in the window that it needs its scale.
        if (refused.reason() == harmovik::ScalaReason::MappingWithoutScale)
            return files;
        print(stderr, QStringLiteral("harmovik: ") + QString::fromUtf8(refused.what()) +
                          QStringLiteral(". See harmovik --help.\n"));
        status = 2;
        return std::nullopt;
    }
    return files;
}

} // namespace

int main(int argc, char *argv[]) {
    if (harmovik::IsDisplayFreeCommand(argc, argv)) { // before any Qt object: needs no display
        harmovik::RemoveTemporaryFilesOnTermination();
        return harmovik::RunDisplayFreeCommand(argc, argv, std::cout, std::cerr);
    }
    int status = 0;
    // With no arguments there is nothing to parse: the window starts at once,
    // without the parser's own application object made and taken down first.
    const std::optional<WindowCommandLine> commandLine =
        argc <= 1 ? std::optional<WindowCommandLine>(WindowCommandLine{})
                  : ParseWindowCommandLine(argc, argv, status);
    if (!commandLine)
        return status;
    // A save that SIGTERM or SIGINT ends leaves no temporary file behind on a
    // file system without unnamed ones, as in the display-free modes.
    harmovik::RemoveTemporaryFilesOnTermination();

    QApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(HARMOVIK_VERSION));
    // Qt's own dialogs and menus in Danish, as the window is, whatever the
    // system's language.
    harmovik::InstallToolkitTranslation(application);
    // Before any window: a screen reader asks every text box for its words.
    harmovik::InstallAccessibleLineEdits();
    harmovik::InstallAccessibleWidgets();
    harmovik::InstallScreenReaderEventFilter();
    // Numbers in the window follow the user's locale through QLocale; the C
    // library's own number handling stays in the neutral form.
    std::setlocale(LC_NUMERIC, "C");
    QGuiApplication::setDesktopFileName(QStringLiteral("harmovik"));

    // The main window's phrases play on a thread of their own.
#ifdef _WIN32
    harmovik::WindowsOutput output;
    harmovik::ClipPhrasePlayer phrasePlayer(output);
#else
    // The sound server's outputs, from a module opened once the window is up.
    harmovik::SoundModule sound;
    harmovik::ModulePhrasePlayer phrasePlayer(sound);
#endif
    // The working state every window of the run shows and changes.
    harmovik::TuningSession session;
#ifndef _WIN32
    // The held intervals' stream, made when the intervals window first
    // opens; it outlives the windows, which go with the main window.
    std::unique_ptr<harmovik::HeldChordOutput> intervalsPlayer;
    // The guide's "Hør målet" and "Hør rent", likewise.
    std::unique_ptr<harmovik::HeldChordOutput> guidePlayer;
#endif
    TForm1 form(session, phrasePlayer);
#ifndef _WIN32
    // "Lyt og sammenlign" (Ctrl+L) and "Intervaller og svævninger" (Ctrl+I):
    // beside the main window, each once, with a held-chord stream of its own.
    // The listening window's choices, kept from one opening to the next.
    harmovik::ListeningSettings listening;
    form.setListeningWindowFactory([&session, &listening, &form, &sound]() -> QWidget * {
        QWidget *window = OpenListeningWindow(session, listening, &form,
                                              [&sound] { return sound.makeHeldChordOutput(); });
        harmovik::ShareEntryShortcut(form, *window, "actStem");
        return window;
    });
    form.setIntervalsWindowFactory([&session, &form, &intervalsPlayer, &sound]() -> QWidget * {
        if (!intervalsPlayer)
            intervalsPlayer = sound.makeHeldChordOutput();
        auto *window = new harmovik::IntervalsWindow(session, *intervalsPlayer, &form);
        harmovik::ShareEntryShortcut(form, *window, "actStem");
        return window;
    });
    // "Stem instrumentet" (Ctrl+M): deaf while any window of Harmovik sounds.
    form.setTunerWindowFactory([&session, &form, &intervalsPlayer, &guidePlayer,
                                &sound]() -> QWidget * {
        TunerWindow *tuner = OpenTunerWindow(
            session, &form,
            [&form, &intervalsPlayer, &guidePlayer] {
                const auto *listeningWindow =
                    form.findChild<ListeningWindow *>(QString(), Qt::FindDirectChildrenOnly);
                return form.phrasePlaying() || (intervalsPlayer && intervalsPlayer->holding()) ||
                       (guidePlayer && guidePlayer->holding()) ||
                       (listeningWindow &&
                        (listeningWindow->holdingChord() || listeningWindow->playingPhrase()));
            },
            [&sound] { return sound.makeSoundInput(); });
        // The interval the open guide's chosen row tunes: its beats measured.
        tuner->setBeatTargetQuery([&form]() -> std::optional<TunerWindow::BeatTarget> {
            const auto *guide =
                form.findChild<harmovik::GuideWindow *>(QString(), Qt::FindDirectChildrenOnly);
            if (guide == nullptr || !guide->isVisible())
                return std::nullopt;
            const std::optional<harmovik::GuideRow> row = guide->chosenRow();
            if (!row)
                return std::nullopt;
            return TunerWindow::BeatTarget{harmovik::CoincidingHz(*row), row->beatsHz};
        });
        return tuner;
    });
    // "Stemmevejledning" (Ctrl+G).
    form.setGuideWindowFactory([&session, &form, &guidePlayer, &sound]() -> QWidget * {
        if (!guidePlayer)
            guidePlayer = sound.makeHeldChordOutput();
        auto *window = new harmovik::GuideWindow(session, *guidePlayer, &form);
        harmovik::ShareEntryShortcut(form, *window, "actStem");
        // The step being tuned against what the tuner hears, while it is open.
        window->setTunerReading([&form]() -> std::optional<double> {
            const auto *tuner =
                form.findChild<TunerWindow *>(QString(), Qt::FindDirectChildrenOnly);
            if (tuner == nullptr || !tuner->isVisible() || !tuner->reading())
                return std::nullopt;
            return tuner->reading()->hz;
        });
        window->setTunerBeats([&form]() -> std::optional<double> {
            const auto *tuner =
                form.findChild<TunerWindow *>(QString(), Qt::FindDirectChildrenOnly);
            if (tuner == nullptr || !tuner->isVisible())
                return std::nullopt;
            return tuner->measuredBeats();
        });
        return window;
    });
#endif
    // After the start-up, before the window is shown, so that it opens
    // showing the file; a refused file is reported once the window is up,
    // and the window goes on in equal temperament.
    if (!commandLine->empty())
        form.openTuningFilesAtStart(*commandLine);
    form.show();
    // The program's icon, for windows without one of their own (the main
    // window and the windows and dialogs it owns show its window icon):
    // decoded once the main window is up, not before it.
    QTimer::singleShot(0, &application,
                       [] { QApplication::setWindowIcon(TForm1::applicationIcon()); });
#ifndef _WIN32
    // The sound server's module, loaded while the window waits for its first
    // click, so that neither the start nor that click waits for it; the
    // phrases' output and thread are then made on the window's thread.
    QTimer::singleShot(0, &application, [&sound, &application, &phrasePlayer] {
        sound.startLoading([&application, &phrasePlayer] {
            QMetaObject::invokeMethod(
                &application, [&phrasePlayer] { phrasePlayer.prepare(); }, Qt::QueuedConnection);
        });
    });
#endif
    return QApplication::exec();
}
