/*
 * Listens to a sound source and shows the nearest note of the chosen tuning, the deviation in
 * cents as a figure and on a needle, and, while a beat target is given, the beats per second. One
 * timer drives it: poll() drains the input into a short history for the pitch and a longer one for
 * the beats, and every few polls measure() and measureBeats() turn these into the readouts.
 * Readings that agree long enough lead to one notice for a screen reader. While the program itself
 * sounds, and shortly after, samples are thrown away and the histories emptied.
 */
#include "gui/TunerWindow.h"

#include "core/beat_meter.h"
#include "core/note_names.h"
#include "gui/TunerNeedle.h"
#include "gui/accessible_widgets.h"
#include "gui/screen_reader_notice.h"
#include "gui/tuning_choices.h"
#include "gui/tuning_chooser.h"
#include "gui/window_controls.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

using harmovik::NoteTarget;

namespace {

// The window reads what was recorded every 50 ms and measures every 100 ms;
// the needle moves smoothly between.
constexpr int kPollMs = 50;
constexpr int kPollsPerMeasure = 2;
// The beats, over the last 3 s, every half second.
constexpr int kPollsPerBeats = 10;
// After Harmovik's own sound ends it still reaches the microphone for a
// moment (the room, the stream's buffers): that long is not listened to.
constexpr qint64 kAfterSoundingMs = 400;
// A reading is settled, and said once, when the last five (half a second)
// name the same note within a cent of each other.
constexpr std::size_t kSettledReadings = 5;
constexpr double kSettledCents = 1.0;

const QString kWindowTitle = QStringLiteral("Stem instrumentet");
const QString kNoTone = QStringLiteral("Ingen tone");
const QString kNotListening = QStringLiteral("Lytter ikke, mens Harmovik spiller");

// NoteName's text has to end in a zero byte, because fromUtf8 is given only its start and reads up
// to that byte.
QString NoteCaption(const NoteTarget &target) {
    return QString::fromUtf8(harmovik::NoteName(target.pitchClass).data()) +
           QString::number(target.octave);
}

} // namespace

// buildLayout() comes before the listing, the status and the first poll, which all write to the
// controls. The timer may start ahead of the input: its first timeout comes through the event
// loop, after the constructor has returned. Qt::Window gives the widget a frame of its own
// although `parent` still owns it.
TunerWindow::TunerWindow(harmovik::TuningSession &session,
                         std::unique_ptr<harmovik::SoundInput> input, QWidget *parent)
    : QWidget(parent, Qt::Window), session_(session), input_(std::move(input)), chunk_(4096) {
    setObjectName(QStringLiteral("TunerWindow"));
    setWindowTitle(kWindowTitle);
    setAccessibleName(kWindowTitle);
    harmovik::InstallAccessibleWidgets();
    buildLayout();
    timer_ = new QTimer(this);
    timer_->setInterval(kPollMs);
    connect(timer_, &QTimer::timeout, this, &TunerWindow::poll);
    timer_->start();
    input_->start();
    listSources();
    showStatus(kNoTone);
}

TunerWindow::~TunerWindow() = default;

// An empty query is allowed: poll() then takes it that Harmovik is not sounding and listens
// throughout.
void TunerWindow::setSoundingQuery(SoundingQuery query) {
    sounding_ = std::move(query);
}

void TunerWindow::buildLayout() {
    // The form is filled while it belongs to no widget; its boxes and captions get the window as
    // parent when addLayout() takes it into the window's layout further down.
    auto *form = new QFormLayout;
    const auto row = [&](const QString &caption, QComboBox *box, const char *name) {
        box->setObjectName(QString::fromLatin1(name));
        box->setAccessibleName(caption);
        auto *label = new QLabel(caption + QLatin1Char(':'));
        label->setBuddy(box);
        form->addRow(label, box);
    };
    sourceBox_ = new QComboBox;
    sourceBox_->addItem(QStringLiteral("Standardindgangen"));
    // sourceNames_ runs parallel to the box: position i holds the input name behind entry i, with
    // the default input at 0. Whatever changes one must change the other, or sourceChosen() starts
    // the wrong source.
    sourceNames_ = {std::string()};
    row(QStringLiteral("Indgang"), sourceBox_, "SourceBox");
    tuningBox_ = new harmovik::TuningChooser(session_, {}, QStringLiteral("Stemning"));
    row(QStringLiteral("Stemning"), tuningBox_, "TuningBox");
    partialBox_ = new QComboBox;
    partialBox_->addItem(QStringLiteral("1. (grundtonen)"));
    // Partial n stands at index n - 1, which partial() relies on when it adds one to the index.
    for (int n = 2; n <= harmovik::kLastPartialChoice; ++n)
        partialBox_->addItem(QStringLiteral("%1.").arg(n));
    row(QStringLiteral("Deltone"), partialBox_, "PartialBox");
    // `activated` comes only from a person's choice, so that refilling the box in sourcesListed()
    // does not restart the input.
    connect(sourceBox_, &QComboBox::activated, this, &TunerWindow::sourceChosen);
    // Measures at once against the new tuning, from the history already gathered, without waiting
    // for the next round of polls.
    connect(tuningBox_, &harmovik::TuningChooser::chosen, this, [this] { measure(); });
    // Readings taken on the former partial must not count towards a settled one; the sound history
    // stays, as it is the same sound whichever partial is looked for.
    connect(partialBox_, &QComboBox::currentIndexChanged, this, [this] { recent_.clear(); });

    // The readouts are read as the texts they show; the note alone has a
    // name, its reading spoken whole, once one is read out.
    const auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    noteLabel_ = label("NoteLabel");
    noteLabel_->setAccessibleName(QStringLiteral("Tone"));
    // The reading takes the focus when it is read out, so that a screen
    // reader says it.
    noteLabel_->setFocusPolicy(Qt::ClickFocus);
    QFont big = noteLabel_->font();
    big.setPointSizeF(big.pointSizeF() * 2.6);
    big.setBold(true);
    noteLabel_->setFont(big);
    targetLabel_ = label("TargetLabel");
    measuredLabel_ = label("MeasuredLabel");
    centsLabel_ = label("CentsLabel");
    statusLabel_ = label("StatusLabel");
    beatsLabel_ = label("BeatsLabel");
    needle_ = new TunerNeedle(this);
    speakButton_ = new QPushButton(QStringLiteral("Læs op"), this);
    speakButton_->setObjectName(QStringLiteral("SpeakButton"));
    speakButton_->setAccessibleName(QStringLiteral("Læs aflæsningen op"));
    speakButton_->setAccessibleDescription(QStringLiteral("Ctrl+R"));
    connect(speakButton_, &QPushButton::clicked, this, &TunerWindow::speakReading);
    auto *speak = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    connect(speak, &QShortcut::activated, this, &TunerWindow::speakReading);
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    auto *numbers = new QHBoxLayout;
    numbers->addWidget(targetLabel_);
    numbers->addWidget(measuredLabel_);
    numbers->addWidget(centsLabel_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(noteLabel_);
    layout->addWidget(needle_, 1);
    layout->addLayout(numbers);
    layout->addWidget(beatsLabel_);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(statusLabel_, 1);
    bottom->addWidget(speakButton_);
    layout->addLayout(bottom);
    // Puts the dashes into the readouts, so the labels and the needle must have been made by now.
    showReading(std::nullopt);
    notice_ = new harmovik::ScreenReaderNotice(this);
}

// ---- Sources ---------------------------------------------------------------

// Away from the window's thread: the listing waits for the server (2 s at
// most). The window takes the list when it is there, on its next poll.
void TunerWindow::listSources() {
    // std::launch::async is needed and not just a preference: a deferred task would never become
    // ready for the zero wait in poll(). The task holds a plain pointer, so the input has to
    // outlive it.
    sourceListing_ =
        std::async(std::launch::async, [input = input_.get()] { return input->listSources(); });
}

void TunerWindow::sourcesListed(const harmovik::SoundSources &sources) {
    // The choice is remembered by name and before the box is cleared, since its index may mean
    // another source in the new list. A box with no current entry, index -1, counts as the default
    // input.
    const std::string chosen =
        sourceNames_.at(static_cast<std::size_t>(std::max(0, sourceBox_->currentIndex())));
    QString defaultCaption = QStringLiteral("Standardindgangen");
    for (const harmovik::SoundSource &source : sources.sources)
        if (source.name == sources.defaultName)
            defaultCaption += QStringLiteral(" (") + QString::fromStdString(source.description) +
                              QLatin1Char(')');
    sourceBox_->clear();
    sourceNames_ = {std::string()};
    sourceBox_->addItem(defaultCaption);
    for (const harmovik::SoundSource &source : sources.sources) {
        sourceNames_.push_back(source.name);
        sourceBox_->addItem(QString::fromStdString(source.description));
    }
    // A chosen source that is no longer listed leaves the box on the default entry, index 0.
    const auto kept = std::find(sourceNames_.begin(), sourceNames_.end(), chosen);
    sourceBox_->setCurrentIndex(
        kept == sourceNames_.end() ? 0 : static_cast<int>(kept - sourceNames_.begin()));
}

void TunerWindow::sourceChosen(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= sourceNames_.size())
        return;
    // Sound from the former source must not be measured together with the new one's, nor its
    // readings help to settle a new reading.
    history_.clear();
    recent_.clear();
    input_->start(sourceNames_[static_cast<std::size_t>(index)]);
}

// ---- Listening ---------------------------------------------------------------

void TunerWindow::poll() {
    // The zero wait only asks and never blocks the window. get() leaves the future invalid, so a
    // finished listing is taken once and later polls skip this.
    if (sourceListing_.valid() &&
        sourceListing_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        sourcesListed(sourceListing_.get());
    const harmovik::SoundInputStatus status = input_->status();
    if (status.state == harmovik::SoundInputStatus::State::Failed) {
        showReading(std::nullopt);
        showStatus(QStringLiteral("Kan ikke lytte: lydkilden svarer ikke"),
                   QString::fromStdString(status.error));
        return;
    }
    const int rate = input_->sampleRate();
    // Builds the detector once the input knows its rate, and again when the rate changes. A
    // failure is kept in detectorError_, which stops further attempts; each later poll then just
    // shows it.
    if (detectorError_.isEmpty() && rate > 0 && (!detector_ || detector_->sampleRate() != rate)) {
        try {
            detector_ = std::make_unique<harmovik::PitchDetector>(std::clamp<double>(
                rate, harmovik::kLowestDetectorRate, harmovik::kHighestDetectorRate));
            // Samples taken at the former rate would give a wrong pitch at the new one. The
            // reserve has room for one chunk beyond the detector's need, because a chunk is
            // appended before the old samples are cut off.
            history_.clear();
            history_.reserve(detector_->historyLength() + chunk_.size());
        } catch (const std::exception &error) {
            detector_.reset();
            detectorError_ = QString::fromLocal8Bit(error.what());
        }
    }
    if (!detectorError_.isEmpty()) {
        showReading(std::nullopt);
        showStatus(QStringLiteral("Kan ikke lytte: tonemålingen kunne ikke starte"),
                   detectorError_);
        return;
    }
    const bool harmovikSounds = sounding_ && sounding_();
    if (harmovikSounds) {
        // heardHarmovik_ keeps the elapsed time from being asked for before the clock has been
        // started. Each poll that finds Harmovik sounding restarts the clock, so the wait counts
        // from the last such poll: with sound last seen at 1000 ms, listening resumes at the first
        // poll from 1400 ms on.
        heardHarmovik_ = true;
        sinceSounding_.restart();
    }
    const bool deaf =
        heardHarmovik_ && (harmovikSounds || sinceSounding_.elapsed() < kAfterSoundingMs);
    // Read all the same, so that nothing of Harmovik's own is left over.
    while (const std::size_t count = input_->read(chunk_)) {
        if (deaf || !detector_)
            continue;
        history_.insert(history_.end(), chunk_.begin(),
                        chunk_.begin() + static_cast<std::ptrdiff_t>(count));
        // Samples for the beats are gathered only while someone has asked for beats.
        if (beatTarget_) {
            beatHistory_.insert(beatHistory_.end(), chunk_.begin(),
                                chunk_.begin() + static_cast<std::ptrdiff_t>(count));
            // Cut back to 3 s once it holds 4, so that it moves rarely.
            const auto keep = static_cast<std::size_t>(harmovik::kBeatSeconds * rate);
            // At 48000 Hz and 3 s, `keep` is 144000 samples; the cut comes when more than 192000
            // are held, so about once a second and not at every chunk.
            if (beatHistory_.size() > keep + static_cast<std::size_t>(rate))
                beatHistory_.erase(beatHistory_.begin(),
                                   beatHistory_.begin() +
                                       static_cast<std::ptrdiff_t>(beatHistory_.size() - keep));
        }
        // The newest samples are at the end, so the surplus goes from the front; a shorter history
        // is left to grow.
        const std::size_t keep = detector_->historyLength();
        if (history_.size() > keep)
            history_.erase(history_.begin(),
                           history_.begin() + static_cast<std::ptrdiff_t>(history_.size() - keep));
    }
    if (deaf) {
        // Emptied so that the first reading afterwards rests only on sound heard after the pause.
        // The return also leaves both poll counters standing.
        history_.clear();
        beatHistory_.clear();
        recent_.clear();
        showReading(std::nullopt);
        showStatus(kNotListening);
        return;
    }
    heardHarmovik_ = false;
    // Counts to 2 polls of 50 ms, so a measurement every 100 ms; the beats below count to 10,
    // every 500 ms.
    if (++pollsSinceMeasure_ >= kPollsPerMeasure) {
        pollsSinceMeasure_ = 0;
        measure();
    }
    if (++pollsSinceBeats_ >= kPollsPerBeats) {
        pollsSinceBeats_ = 0;
        measureBeats();
    }
}

// Worked out anew for each measurement, so the targets follow the choice in the box and what the
// session holds at that moment.
harmovik::ExactMiddleOctave TunerWindow::targetTuning() const {
    return harmovik::ExactMiddleOctaveOf(tuningBox_->choice(), session_);
}

int TunerWindow::partial() const {
    return std::max(0, partialBox_->currentIndex()) + 1;
}

// Ends in one of two ways: a reading is shown and joins the last five, or the row is broken. A
// pitch for which NearestNote() finds no note counts as no tone. With no detector or no samples
// the status text is left as it stands.
void TunerWindow::measure() {
    if (!detector_ || history_.empty()) {
        showReading(std::nullopt);
        return;
    }
    const auto measured = detector_->measure(history_, partial());
    std::optional<Reading> reading;
    if (measured)
        if (const auto target = harmovik::NearestNote(targetTuning(), measured->hz))
            reading = Reading{measured->hz, *target};
    showReading(reading);
    showStatus(reading ? QString() : kNoTone);
    if (reading) {
        recent_.push_back(*reading);
        while (recent_.size() > kSettledReadings)
            recent_.pop_front();
        announceIfSettled();
    } else {
        // Silence ends the row and allows the next settled tone to be told; while a tone goes on,
        // announced_ holds further notices back.
        recent_.clear();
        announced_ = false;
    }
}

// ---- Showing -------------------------------------------------------------------

QString TunerWindow::number(double value, int decimals) const {
    QString text = locale().toString(value, 'f', decimals);
    // Drops the sign of a value that rounds to nothing: -0.04 with one decimal becomes "-0.0" and
    // is shown as "0.0", while -0.06 keeps its sign as "-0.1". The locale's own sign and separator
    // are used for the test.
    if (text.startsWith(locale().negativeSign()) &&
        locale().toDouble(text.mid(locale().negativeSign().size())) == 0.0)
        text.remove(0, locale().negativeSign().size());
    return text;
}

void TunerWindow::showReading(const std::optional<Reading> &reading) {
    // Kept for spokenReading(), so that what is spoken is the reading on show.
    reading_ = reading;
    if (!reading) {
        noteLabel_->setText(QStringLiteral("–"));
        targetLabel_->setText(QStringLiteral("Mål: –"));
        measuredLabel_->setText(QStringLiteral("Målt: –"));
        centsLabel_->setText(QStringLiteral("– cent"));
        needle_->setTarget(std::nullopt);
        return;
    }
    const double cents = reading->target.cents;
    noteLabel_->setText(NoteCaption(reading->target));
    targetLabel_->setText(QStringLiteral("Mål: %1 Hz").arg(number(reading->target.hz, 2)));
    measuredLabel_->setText(QStringLiteral("Målt: %1 Hz").arg(number(reading->hz, 2)));
    const QString signedCents = number(cents, 1);
    // A plus is added only where the rounded figure is neither negative nor zero: 3.24 gives
    // "+3.2", -3.24 keeps its minus, and 0.04 gives a bare "0.0".
    centsLabel_->setText((signedCents.startsWith(locale().negativeSign()) ||
                                  number(std::abs(cents), 1) == number(0.0, 1)
                              ? signedCents
                              : QStringLiteral("+") + signedCents) +
                         QStringLiteral(" cent"));
    needle_->setTarget(cents);
}

void TunerWindow::showStatus(const QString &text, const QString &detail) {
    statusLabel_->setText(text);
    statusLabel_->setToolTip(detail);
}

QString TunerWindow::statusText() const {
    return statusLabel_->text();
}

// Without a reading the status is spoken instead, which tells why there is none. The cents are
// taken from their label, sign and rounding included.
QString TunerWindow::spokenReading() const {
    if (!reading_)
        return statusText();
    return harmovik::SpokenNotes(NoteCaption(reading_->target)) + QStringLiteral(", ") +
           centsLabel_->text() + QStringLiteral(", målt ") + number(reading_->hz, 2) +
           QStringLiteral(" Hz, mål ") + number(reading_->target.hz, 2) + QStringLiteral(" Hz");
}

void TunerWindow::speakReading() {
    // The name is set before the focus moves, since the screen reader reads the name the label has
    // at that moment.
    noteLabel_->setAccessibleName(spokenReading());
    QAccessibleEvent event(noteLabel_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    // A screen reader speaks the reading as its label takes the focus; a
    // new name of the label it is on already it does not speak.
    if (noteLabel_->hasFocus())
        notice_->announce(spokenReading());
    else
        noteLabel_->setFocus(Qt::OtherFocusReason);
}

QString TunerWindow::lastNotice() const {
    return notice_->lastNotice();
}

void TunerWindow::announceIfSettled() {
    if (announced_ || recent_.size() < kSettledReadings)
        return;
    const Reading &last = recent_.back();
    // Each reading is held against the newest: 0.4, 0.9, 1.1, 0.8 and 1.3 cents are settled, the
    // largest gap being 0.9, but with 0.2 in first place the gap is 1.1 and nothing is said yet.
    for (const Reading &r : recent_)
        if (r.target.pitchClass != last.target.pitchClass ||
            r.target.octave != last.target.octave ||
            std::abs(r.target.cents - last.target.cents) > kSettledCents)
            return;
    announced_ = true;
    // A screen reader speaks a new name only of the focused control, which
    // is seldom the reading: the settled reading is told as a notice.
    noteLabel_->setAccessibleName(spokenReading());
    QAccessibleEvent event(noteLabel_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    notice_->announce(spokenReading());
}

void TunerWindow::setBeatTargetQuery(BeatTargetQuery query) {
    beatTarget_ = std::move(query);
    // Beats are counted afresh for the new query; measuring at once fills the label, or clears it
    // when there is no target.
    beatHistory_.clear();
    measureBeats();
}

QString TunerWindow::beatsText() const {
    return beatsLabel_->text();
}

// The old figure is dropped first, so that none outlives its target. With a target but no
// measurement the label shows a dash beside the wanted beats; with no target it is empty.
void TunerWindow::measureBeats() {
    const std::optional<BeatTarget> target = beatTarget_ ? beatTarget_() : std::nullopt;
    beats_.reset();
    if (target && detector_)
        beats_ =
            harmovik::MeasureBeats(beatHistory_, detector_->sampleRate(), target->coincidingHz);
    if (!target) {
        beatsLabel_->clear();
        return;
    }
    beatsLabel_->setText(QStringLiteral("Svævninger: %1 i sekundet (mål %2)")
                             .arg(beats_ ? number(*beats_, 2) : QStringLiteral("–"),
                                  number(target->targetBeats, 2)));
}

void TunerWindow::closeEvent(QCloseEvent *event) {
    // Polling and input both end here and nothing in this class starts them again on a later show;
    // OpenTunerWindow() has the closed window deleted and makes a new one.
    timer_->stop();
    input_->stop();
    QWidget::closeEvent(event);
}

// ---- Opening -------------------------------------------------------------------

TunerWindow *
OpenTunerWindow(harmovik::TuningSession &session, QWidget *owner,
                TunerWindow::SoundingQuery sounding,
                const std::function<std::unique_ptr<harmovik::SoundInput>()> &makeInput) {
    // An owner has one tuner at a time: an open one is brought to the front, and then `makeInput`
    // is not called and `sounding` is not taken over. Without an owner each call makes a new
    // window.
    if (owner)
        if (auto *open = owner->findChild<TunerWindow *>(QString(), Qt::FindDirectChildrenOnly)) {
            open->show();
            open->raise();
            open->activateWindow();
            return open;
        }
    auto *window = new TunerWindow(session, makeInput(), owner);
    window->setSoundingQuery(std::move(sounding));
    // The window deletes itself once closed, so the returned pointer must not be used after that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}
