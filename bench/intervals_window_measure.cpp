// How long "Intervaller og svævninger" takes from a box commit on the
// session to its updated table and wheel: once to the new numbers in the
// model and the wheel (the session's observer returning), and once more to
// both repainted. Reports median, 95th percentile and worst over the runs;
// asserts nothing. On Qt's offscreen platform unless another is chosen.
//
//   intervals_window_measure [--runs N] [--screenshots FOLDER]
//
// With --screenshots it also writes the window, comparing equal temperament
// with the Pythagorean tuning, in a light and a dark theme, for looking at.
#include "audio/pulse_held_chord.h"
#include "core/session.h"
#include "gui/IntervalsWindow.h"
#include "gui/temperament_wheel_widget.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPalette>
#include <QStyleFactory>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace harmovik;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void Report(const char *what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const auto at = [&](double share) {
        return times[std::min(times.size() - 1,
                              static_cast<std::size_t>(share * static_cast<double>(times.size())))];
    };
    std::printf("%-34s median %.3f ms, 95%% %.3f ms, worst %.3f ms (%zu runs)\n", what, at(0.5),
                at(0.95), times.back(), times.size());
}

QPalette DarkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(45, 45, 48));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(30, 30, 32));
    p.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(55, 55, 58));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::Highlight, QColor(60, 110, 180));
    p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    return p;
}

void Screenshot(IntervalsWindow &window, const QString &path) {
    window.repaint();
    QApplication::processEvents();
    if (!window.grab().save(path))
        std::fprintf(stderr, "intervals_window_measure: cannot write %s\n", qPrintable(path));
    else
        std::printf("wrote %s\n", qPrintable(path));
}

void Compare(IntervalsWindow &window, const QString &title) {
    QComboBox *box = window.compareBox();
    const int row = box->findText(title);
    if (row < 0)
        return;
    box->setCurrentIndex(row);
    emit box->activated(row);
}

} // namespace

int main(int argc, char **argv) {
    int runs = 500;
    QString screenshots;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--screenshots") == 0 && i + 1 < argc) {
            screenshots = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--screenshots FOLDER]\n", argv[0]);
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    TuningSession session;
    // No server: the measurement is of the window, not of the sound.
    PulseHeldChordOutput player("Harmovik measurement", "unix:/nonexistent/harmovik-no-server");
    IntervalsWindow window(session, player);
    window.present();
    QApplication::processEvents();
    Compare(window, QStringLiteral("Pytagoræisk stemning, A = 440 Hz"));
    QApplication::processEvents();

    std::vector<double> toModel, toPainted, tablePaint, wheelPaint;
    const char separator = '.';
    for (int i = 0; i < runs; ++i) {
        const char *text = i % 2 == 0 ? "400" : "392";
        const auto start = Clock::now();
        session.commitBoxText(7, text, separator);
        const auto updated = Clock::now();
        window.table()->viewport()->repaint();
        const auto tablePainted = Clock::now();
        window.wheel()->repaint();
        const auto painted = Clock::now();
        toModel.push_back(Ms(updated - start));
        toPainted.push_back(Ms(painted - start));
        tablePaint.push_back(Ms(tablePainted - updated));
        wheelPaint.push_back(Ms(painted - tablePainted));
    }
    Report("box commit to table and wheel", toModel);
    Report("box commit to both repainted", toPainted);
    Report("  of which the table's repaint", tablePaint);
    Report("  and the wheel's repaint", wheelPaint);

    if (!screenshots.isEmpty()) {
        QDir().mkpath(screenshots);
        // Equal temperament as loaded: a box typed back to 392 would be
        // 392 Hz exactly, no longer its G.
        session.loadEqualTemperament(440);
        window.resize(1280, 640);
        Screenshot(window, QDir(screenshots).filePath(QStringLiteral("intervals-light.png")));
        QApplication::setPalette(DarkPalette());
        QApplication::processEvents();
        Screenshot(window, QDir(screenshots).filePath(QStringLiteral("intervals-dark.png")));
    }
    return 0;
}
