// The tuner on a system where FFTW cannot be loaded: the window says it
// cannot listen, with the reason in its tool tip, and goes on; the program
// is not ended by the detector's failure. dlopen is taken over for this
// program alone: FFTW's library is refused, every other one is opened as
// usual.
#include "core/session.h"
#include "core/sound_input.h"
#include "gui/TunerWindow.h"
#include "support/window_fixture.h"

#include <QLabel>
#include <QtTest>

#include <dlfcn.h>

#include <cstring>
#include <memory>

extern "C" void *dlopen(const char *file, int mode) {
    using Open = void *(*)(const char *, int);
    static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    // A name no system has, so that dlerror() says what a missing one says.
    if (file != nullptr && std::strstr(file, "libfftw3") != nullptr)
        return next("libfftw3-not-installed.so.3", mode);
    return next(file, mode);
}

namespace {

// A source that records silence at 48 kHz.
class SilentInput final : public harmovik::SoundInput {
public:
    void start(const std::string &) override { running_ = true; }
    void stop() override { running_ = false; }
    std::size_t read(std::span<float> out) override {
        if (!running_ || handed_ > 48000)
            return 0;
        std::fill(out.begin(), out.end(), 0.0F);
        handed_ += out.size();
        return out.size();
    }
    int sampleRate() const override { return running_ ? 48000 : 0; }
    harmovik::SoundInputStatus status() const override {
        return {running_ ? harmovik::SoundInputStatus::State::Recording
                         : harmovik::SoundInputStatus::State::Idle,
                {}};
    }
    harmovik::SoundSources listSources() const override {
        return {{{"silence", "Stilhed"}}, "silence", {}};
    }

private:
    bool running_ = false;
    std::size_t handed_ = 0;
};

} // namespace

class TunerWithoutFftwTest : public QObject {
    Q_OBJECT

private slots:
    void saysItCannotListenAndGoesOn() {
        harmovik::TuningSession session;
        TunerWindow window(session, std::make_unique<SilentInput>(), nullptr);
        QVERIFY(harmovik::testing::ShowExposed(window));
        auto *status = window.findChild<QLabel *>("StatusLabel");
        QVERIFY(status);
        QTRY_COMPARE(status->text(),
                     QStringLiteral("Kan ikke lytte: tonemålingen kunne ikke starte"));
        QVERIFY2(status->toolTip().contains(QStringLiteral("FFTW")), qPrintable(status->toolTip()));
        // Still there, and still saying so after more polls.
        QTest::qWait(300);
        QCOMPARE(status->text(), QStringLiteral("Kan ikke lytte: tonemålingen kunne ikke starte"));
        QVERIFY(!window.reading());
    }
};

QTEST_MAIN(TunerWithoutFftwTest)
#include "tuner_without_fftw_test.moc"
