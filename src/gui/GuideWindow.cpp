/*
 * Ties one list of guide rows to a table, to sound, to the tuner's line, to a screen reader and to
 * the saved files. rebuild() turns the chosen tuning and octave into rows_ and fills the table
 * from them; it runs at construction, when either chooser changes, and when the session's working
 * tuning changes while that is the one shown. The table's current row is an index into rows_, so
 * the two are filled together. The chords, the tuner line and both exports then read rows_. Sound
 * goes through a player the window does not own, and which it stops on closing and on destruction.
 */
#include "gui/GuideWindow.h"

#include "core/builtin_tunings.h"
#include "core/file_io.h"
#include "core/tuning.h"
#include "gui/accessible_widgets.h"
#include "gui/error_messages.h"
#include "gui/file_names.h"
#include "gui/screen_reader_notice.h"
#include "gui/temperament_wheel.h"
#include "gui/tuning_choices.h"
#include "gui/tuning_chooser.h"
#include "gui/tuning_guide_sheet.h"
#include "gui/window_controls.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace harmovik {

namespace {

const QString kWindowTitle = QStringLiteral("Stemmevejledning");

QString NoteText(const GuideNote &note) {
    return QString::fromStdString(GuideNoteText(note));
}

} // namespace

GuideWindow::GuideWindow(TuningSession &session, HeldChordOutput &player, QWidget *parent)
    : QWidget(parent, Qt::Window), session_(session), player_(player) {
    setObjectName(QStringLiteral("GuideWindow"));
    setWindowTitle(kWindowTitle);
    setAccessibleName(kWindowTitle);
    harmovik::InstallAccessibleWidgets();
    // Before the subscription and the first rebuild(), since both use the widgets made here.
    buildLayout();
    subscription_ = session_.subscribe([this](const SessionChange &change) {
        if ((change.table || change.name || change.decimalSeparator) &&
            choice().kind == TuningChoice::Kind::Working)
            rebuild();
        // Outside the test above: the volume counts whichever tuning is shown.
        if (change.volume)
            player_.setVolume(session_.volume());
    });
    player_.setVolume(session_.volume());
    rebuild();
}

GuideWindow::~GuideWindow() {
    // The player lives on after the window, so a chord still held has to be ended here.
    player_.stop();
}

void GuideWindow::setSaveChooser(SaveChooser chooser) {
    chooser_ = std::move(chooser);
}

void GuideWindow::buildLayout() {
    tuningBox_ = new TuningChooser(session_, {}, QStringLiteral("Stemning"), this);
    tuningBox_->setObjectName(QStringLiteral("TuningBox"));
    octaveBox_ = new QComboBox(this);
    octaveBox_->setObjectName(QStringLiteral("OctaveBox"));
    octaveBox_->setAccessibleName(QStringLiteral("Tempereringsoktav"));
    octaveBox_->addItem(QStringLiteral("F3\u2013F4"));
    octaveBox_->addItem(QStringLiteral("C4\u2013C5"));
    // Connected only after the octaves are in the box: adding the first item to an empty combo box
    // changes its current index, and rebuild() would then run before the labels and the table
    // exist.
    connect(tuningBox_, &TuningChooser::chosen, this, [this] { rebuild(); });
    connect(octaveBox_, &QComboBox::currentIndexChanged, this, [this] { rebuild(); });

    titleLabel_ = new QLabel(this);
    titleLabel_->setObjectName(QStringLiteral("TitleLabel"));
    tunerLabel_ = new QLabel(this);
    tunerLabel_->setObjectName(QStringLiteral("TunerLabel"));
    // Runs for as long as the window exists, also without a tuner, when each tick just clears the
    // line. The tick is also what brings the line up to date after another row is chosen, as
    // nothing here is connected to the table's selection.
    auto *timer = new QTimer(this);
    timer->setInterval(100); // as often as the tuner measures
    connect(timer, &QTimer::timeout, this, &GuideWindow::showTunerReading);
    timer->start();
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("GuideTable"));
    table_->setAccessibleName(QStringLiteral("Trin og kontroller"));
    const QStringList headings = {
        QStringLiteral("Trin"),     QStringLiteral("Stem"),         QStringLiteral("Efter"),
        QStringLiteral("Interval"), QStringLiteral("Hz"),           QStringLiteral("Cent"),
        QStringLiteral("Fra ren"),  QStringLiteral("Svævninger/s"), QStringLiteral("Karakter")};
    table_->setColumnCount(static_cast<int>(headings.size()));
    table_->setHorizontalHeaderLabels(headings);
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The cells are copies of rows_; an edited cell would not reach the sound or the saved files.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table; the arrows move within it.
    table_->setTabKeyNavigation(false);
    // For eventFilter(), which watches for the focus entering the table.
    table_->installEventFilter(this);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    const auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    targetButton_ = button(QStringLiteral("Hør målet"), "HearTarget");
    pureButton_ = button(QStringLiteral("Hør rent"), "HearPure");
    stopButton_ = button(QStringLiteral("Stop"), "StopSound");
    // The button's text does not show its key, so the description tells it; the shortcut made
    // below does the work.
    stopButton_->setAccessibleDescription(QStringLiteral("Escape"));
    auto *csvButton = button(QStringLiteral("Gem som CSV..."), "SaveCsv");
    auto *pdfButton = button(QStringLiteral("Gem som PDF..."), "SavePdf");
    connect(targetButton_, &QPushButton::clicked, this, &GuideWindow::hearTarget);
    connect(pureButton_, &QPushButton::clicked, this, &GuideWindow::hearPure);
    connect(stopButton_, &QPushButton::clicked, this, &GuideWindow::stopSound);
    connect(csvButton, &QPushButton::clicked, this, &GuideWindow::saveCsv);
    connect(pdfButton, &QPushButton::clicked, this, &GuideWindow::savePdf);
    // A shortcut's default context is its window, so Escape stops the sound wherever in this
    // window the focus is.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &GuideWindow::stopSound);

    auto *choosers = new QHBoxLayout;
    auto *tuningLabel = new QLabel(QStringLiteral("Stemning:"), this);
    tuningLabel->setBuddy(tuningBox_);
    auto *octaveLabel = new QLabel(QStringLiteral("Tempereringsoktav:"), this);
    octaveLabel->setBuddy(octaveBox_);
    choosers->addWidget(tuningLabel);
    choosers->addWidget(tuningBox_, 1);
    choosers->addWidget(octaveLabel);
    choosers->addWidget(octaveBox_);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {targetButton_, pureButton_, stopButton_})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(csvButton);
    buttons->addWidget(pdfButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choosers);
    layout->addWidget(titleLabel_);
    layout->addWidget(table_, 1);
    layout->addWidget(tunerLabel_);
    layout->addLayout(buttons);
    notice_ = new ScreenReaderNotice(this);
    resize(760, 640);
}

TuningChoice GuideWindow::choice() const {
    return tuningBox_->choice();
}

TemperamentOctave GuideWindow::octave() const {
    // Follows the order in which buildLayout() adds the items: index 1 is C4, and anything else,
    // no choice (-1) included, is F3.
    return octaveBox_->currentIndex() == 1 ? TemperamentOctave::C4 : TemperamentOctave::F3;
}

QString GuideWindow::number(double value, int decimals) const {
    // A small negative value can round to a zero that keeps its sign. At three decimals -0.0004
    // would read "-0.000"; the part after the sign reads back as 0, so the sign is dropped.
    // -0.0006 rounds to "-0.001" and keeps it.
    QString text = locale().toString(value, 'f', decimals);
    if (text.startsWith(locale().negativeSign()) &&
        locale().toDouble(text.mid(locale().negativeSign().size())) == 0.0)
        text.remove(0, locale().negativeSign().size());
    return text;
}

void GuideWindow::rebuild() {
    const ExactMiddleOctave tuning = ExactMiddleOctaveOf(choice(), session_);
    rows_ = TuningGuide(tuning, octave());
    // Both values go into one arg() call, so a "%2" inside a tuning's name is not taken for a
    // place to fill.
    titleLabel_->setText(QStringLiteral("%1, A4 = %2 Hz. Derefter oktaverne udad, rene.")
                             .arg(TuningTitle(choice(), session_), number(tuning[kSlotOfA], 2)));
    // Surplus rows go here, and setItem() below deletes the item it replaces, so no cell of the
    // previous plan is left.
    table_->setRowCount(static_cast<int>(rows_.size()));
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const GuideRow &row = rows_[i];
        // A step and a check use the first three columns differently. Tuning G3 from C4 as step 2
        // gives "2", "G3", "C4"; a check of the same two notes gives an empty cell, "  kontrol"
        // and "G3–C4".
        const std::array<QString, 9> cells = {
            row.check ? QString() : QString::number(row.step),
            row.check ? QStringLiteral("  kontrol") : NoteText(row.note),
            row.check ? NoteText(row.note) + QStringLiteral("\u2013") + NoteText(row.reference)
                      : NoteText(row.reference),
            DanishIntervalName(row.interval),
            number(row.noteHz, 3),
            number(row.cents, 3),
            number(row.deviationCents, 3),
            number(row.beatsHz, 2),
            DanishQualityName(row.quality)};
        // The columns as they are said, their units spelt out as in the
        // intervals table.
        static const std::array<std::pair<const char *, const char *>, 9> kSpokenColumns = {{
            {"Trin", ""},
            {"Stem", ""},
            {"Efter", ""},
            {"Interval", ""},
            {"Frekvens", " hertz"},
            {"Størrelse", " cent"},
            {"Fra ren", " cent"},
            {"Svævninger", " i sekundet"},
            {"Karakter", ""},
        }};
        for (std::size_t c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // Read with its column's name, the notes the Danish way.
            const auto &[column, unit] = kSpokenColumns[c];
            // An empty cell, such as the step number of a check, gets no spoken text, or its
            // column's name would be read with nothing after it. The trimming takes off the indent
            // of "  kontrol".
            if (!cells[c].trimmed().isEmpty())
                item->setData(Qt::AccessibleTextRole,
                              QString::fromUtf8(column) + QStringLiteral(": ") +
                                  SpokenNotes(cells[c].trimmed()) + QString::fromUtf8(unit));
            // The four number columns, Hz to Svævninger/s. Moving a column means changing these
            // bounds together with the headings, the cells and the spoken columns, which are
            // matched by position alone.
            if (c >= 4 && c <= 7)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(static_cast<int>(i), static_cast<int>(c), item);
        }
    }
    // Only when no row is current, as on the first fill. Later rebuilds leave the chosen row
    // number alone, so the tuner's target does not jump back to the first step.
    if (table_->currentRow() < 0 && !rows_.empty())
        table_->selectRow(0);
}

// A screen reader is told the cell the keyboard is on as the focus enters
// the table, so that the step is read at once, not the table's name alone.
// Queued: the table's own focus is told first.
bool GuideWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == table_ && event->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(
            this, [this] { tellCurrentCell(); }, Qt::QueuedConnection);
    // The focus event is only watched, not taken: the table still gets it.
    return QWidget::eventFilter(watched, event);
}

void GuideWindow::tellCurrentCell() {
    const QModelIndex current = table_->currentIndex();
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(table_);
    // This runs later, from the event queue: by then the focus may have moved on, and there may be
    // no current cell or no accessible interface to ask.
    if (!table_->hasFocus() || !current.isValid() || !table || !table->tableInterface())
        return;
    // The cell's number among the table's children, as the table counts
    // them (its header first).
    const int child =
        table->indexOfChild(table->tableInterface()->cellAt(current.row(), current.column()));
    if (child < 0)
        return;
    // Sent for the table but with a child number, so that the focus is reported on that cell and
    // not on the table as a whole.
    QAccessibleEvent focus(table_, QAccessible::Focus);
    focus.setChild(child);
    QAccessible::updateAccessibility(&focus);
}

// The pointer goes into rows_, which rebuild() replaces, so use it at once and do not store it;
// chosenRow() gives callers a copy. Null when no row is current.
const GuideRow *GuideWindow::selectedRow() const {
    const int row = table_->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size())
        return nullptr;
    return &rows_[static_cast<std::size_t>(row)];
}

void GuideWindow::hold(double lower, double upper) {
    player_.setTimbre(Timbre::Full);
    const std::array<double, 2> voices = {lower, upper};
    // A chord already held is retuned, not started again, so going from the target to the pure
    // interval needs no stop in between. Callers pass the lower pitch first.
    if (player_.holding())
        player_.retune(voices);
    else
        player_.start(voices);
}

// What sounds is told as it starts and ends: the focus stays on the
// button pressed, whose name does not change.
void GuideWindow::tellSounding(const QString &what, const GuideRow &row) {
    notice_->announce(
        QStringLiteral("Lyder nu: %1, %2 og %3")
            .arg(what, SpokenNotes(NoteText(row.note)), SpokenNotes(NoteText(row.reference))));
}

// The row's two notes at their exact target pitches.
void GuideWindow::hearTarget() {
    if (const GuideRow *row = selectedRow()) {
        hold(std::min(row->noteHz, row->referenceHz), std::max(row->noteHz, row->referenceHz));
        tellSounding(QStringLiteral("målet"), *row);
    }
}

// The reference note at its pitch and the note tuned pure to it.
void GuideWindow::hearPure() {
    const GuideRow *row = selectedRow();
    if (!row)
        return;
    // The pure note is put on the same side of the reference as the tempered one. With a ratio of
    // 3/2 and a reference of 200 Hz, a note above it becomes 300 Hz and a note below it 133.33 Hz.
    const double ratio = GuidePureRatio(row->interval);
    const bool noteAbove = row->noteHz > row->referenceHz;
    const double other = noteAbove ? row->referenceHz * ratio : row->referenceHz / ratio;
    hold(std::min(row->referenceHz, other), std::max(row->referenceHz, other));
    tellSounding(QStringLiteral("rent"), *row);
}

std::optional<GuideRow> GuideWindow::chosenRow() const {
    if (const GuideRow *row = selectedRow())
        return *row;
    return std::nullopt;
}

void GuideWindow::setTunerReading(TunerReading reading) {
    tunerReading_ = std::move(reading);
    // Shown at once instead of at the next tick; an empty function clears the line.
    showTunerReading();
}

void GuideWindow::setTunerBeats(TunerBeats beats) {
    tunerBeats_ = std::move(beats);
    showTunerReading();
}

QString GuideWindow::tunerText() const {
    return tunerLabel_->text();
}

// The sounding note against the chosen row's note to tune: within a
// semitone of it the distance in cents, else that the tuner does not hear it;
// then the beats it measures of the step's interval against their target.
void GuideWindow::showTunerReading() {
    const GuideRow *row = selectedRow();
    if (!tunerReading_ || !row) {
        tunerLabel_->clear();
        return;
    }
    const std::optional<double> hz = tunerReading_();
    const QString note = QString::fromStdString(GuideNoteText(row->note));
    QString text;
    // The test for above zero comes first and also turns away NaN, so the logarithm gets a usable
    // value. Against a target of 440 Hz, 442 Hz lies about 7.9 cents off and is shown, while 467
    // Hz, about 103 cents off, counts as not heard; so does the same note an octave away, at 1200
    // cents.
    if (!hz || !(*hz > 0.0) || std::abs(1200.0 * std::log2(*hz / row->noteHz)) >= 100.0) {
        text = QStringLiteral("Stemmeapparatet hører ikke %1").arg(note);
    } else {
        const double cents = 1200.0 * std::log2(*hz / row->noteHz);
        const QString shown = number(cents, 1);
        // The plus sign is added here, as number() writes only a minus: 3.2 shows as "+3.2" and
        // -3.2 keeps its own sign. 0.04 rounds to the same text as zero and gets none.
        text = QStringLiteral("Stemmeapparatet: %1 %2%3 cent fra målet (%4 Hz)")
                   .arg(note,
                        shown.startsWith(locale().negativeSign()) || shown == number(0.0, 1)
                            ? QString()
                            : QStringLiteral("+"),
                        shown, number(*hz, 2));
    }
    // Added whether or not the note itself was heard, since the beats come from a source of their
    // own, which may be unset.
    if (const std::optional<double> beats = tunerBeats_ ? tunerBeats_() : std::nullopt)
        text += QStringLiteral("; svævninger %1 i sekundet (mål %2)")
                    .arg(number(*beats, 2), number(row->beatsHz, 2));
    tunerLabel_->setText(text);
}

void GuideWindow::stopSound() {
    // Asked before stop() ends the chord, so that Escape with nothing sounding announces nothing.
    const bool sounded = player_.holding();
    player_.stop();
    if (sounded)
        notice_->announce(QStringLiteral("Lyder nu: intet"));
}

QString GuideWindow::lastNotice() const {
    return notice_->lastNotice();
}

// ---- Saving ------------------------------------------------------------------

QString GuideWindow::askSaveFile(const QString &caption, const QString &filter,
                                 const QString &suffix) {
    // A replaced chooser gets the suffix only as an argument; the path it returns is used as it
    // stands.
    if (chooser_)
        return chooser_(caption, filter, suffix);
    // Qt's own dialog, so that the suffix is added to a typed name before
    // the dialog asks whether an existing file may be replaced.
    QFileDialog dialog(this, caption);
    dialog.setObjectName(QStringLiteral("GuideSaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

void GuideWindow::saveCsv() {
    const QString path = askSaveFile(QStringLiteral("Gem som CSV"),
                                     QStringLiteral("CSV-filer (*.csv)"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    try {
        // The view points into the result of TuningGuideCsv(), which lasts only to the end of this
        // statement, so the two must not be split. An exception from making the text or writing it
        // ends in a message box and does not escape into Qt's event loop.
        WriteFileReplacing(PathFromText(path), std::string_view(TuningGuideCsv(rows_)));
    } catch (const std::exception &error) {
        reportError(error);
    }
}

void GuideWindow::savePdf() {
    const QString path = askSaveFile(QStringLiteral("Gem som PDF"),
                                     QStringLiteral("PDF-filer (*.pdf)"), QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    try {
        // Read after the dialog has closed: the session may change while it is open, and rows_ is
        // rebuilt along with the working tuning. Taken earlier, the title and pitches could belong
        // to another plan than the rows.
        const ExactMiddleOctave tuning = ExactMiddleOctaveOf(choice(), session_);
        const QString title = TuningTitle(choice(), session_);
        const QByteArray pdf =
            TuningGuidePdf(title, tuning[kSlotOfA], octave(), rows_,
                           MakeWheelTuning(title, ExactPitchesOf(choice(), session_)));
        // The length is given because PDF data may hold zero bytes, at which a plain C string
        // would end.
        WriteFileReplacing(PathFromText(path),
                           std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())));
    } catch (const std::exception &error) {
        reportError(error);
    }
}

void GuideWindow::reportError(const std::exception &error) {
    QMessageBox box(QMessageBox::Critical, kWindowTitle, DanishErrorMessage(error), QMessageBox::Ok,
                    this);
    box.setObjectName(QStringLiteral("GuideError"));
    // Otherwise Qt guesses the format, and a message with angle brackets could be shown as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void GuideWindow::closeEvent(QCloseEvent *event) {
    // Closing a window only hides it by default, so the destructor's stop may come much later or
    // not until the program ends.
    player_.stop();
    QWidget::closeEvent(event);
}

} // namespace harmovik
