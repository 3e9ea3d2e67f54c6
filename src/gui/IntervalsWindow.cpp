#include "gui/IntervalsWindow.h"

#include "core/builtin_tunings.h"
#include "core/file_io.h"
#include "core/note_names.h"
#include "core/temperaments.h"
#include "gui/accessible_widgets.h"
#include "gui/error_messages.h"
#include "gui/file_names.h"
#include "gui/frozen_columns_view.h"
#include "gui/interval_table_model.h"
#include "gui/scala_file_loader.h"
#include "gui/special_files.h"
#include "gui/temperament_wheel.h"
#include "gui/temperament_wheel_widget.h"
#include "gui/tuning_choices.h"
#include "gui/tuning_chooser.h"
#include "gui/window_controls.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace harmovik {

namespace {

const QString kWindowTitle = QStringLiteral("Intervaller og svævninger");

// The size the window opens at: with its frame and a panel it fits a
// 1024 x 768 screen.
constexpr QSize kOpeningSize(1000, 700);

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

IntervalsWindow::IntervalsWindow(TuningSession &session, HeldChordOutput &player, QWidget *parent)
    : QWidget(parent, Qt::Window), session_(session), player_(player) {
    setObjectName(QStringLiteral("IntervalsWindow"));
    setWindowTitle(kWindowTitle);
    setAccessibleName(kWindowTitle);
    harmovik::InstallAccessibleWidgets();
    createControls();
    showTuning();
    for (int column = 0; column < kIntervalColumnCount; ++column)
        table_->resizeColumnToContents(column);
    openingSize();
    // A failure of the sound server is seen on the player's own thread; the
    // window asks after it as the listening window does.
    lastSound_ = player_.status();
    soundPoll_ = new QTimer(this);
    connect(soundPoll_, &QTimer::timeout, this, &IntervalsWindow::pollSound);
    soundPoll_->start(100);
    showStatus();
    subscription_ =
        session_.subscribe([this](const SessionChange &change) { sessionChanged(change); });
}

IntervalsWindow::~IntervalsWindow() {
    subscription_.reset();
    if (held_)
        player_.stop();
}

void IntervalsWindow::createControls() {
    tuningLine_ = new QLabel(this);
    tuningLine_->setObjectName(QStringLiteral("TuningLine"));
    tuningLine_->setAccessibleName(QStringLiteral("Stemning"));
    tuningLine_->setTextFormat(Qt::PlainText);
    // A long name is cut to the room left beside the boxes, not let widen
    // the window; the whole name is in the tool tip.
    tuningLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    tuningLine_->installEventFilter(this);

    compareLabel_ = new QLabel(QStringLiteral("&Sammenlign med:"), this);
    // Nothing compared, a store, a tuning by name or a Scala file: the
    // working tuning is already there.
    compareBox_ =
        new TuningChooser(session_, {.none = true, .working = false, .stores = true, .files = true},
                          QStringLiteral("Sammenlign med"), this);
    compareBox_->setObjectName(QStringLiteral("CompareBox"));
    compareBox_->setToolTip(QStringLiteral("En anden stemning at stille ved siden af"));
    compareBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    compareLabel_->setBuddy(compareBox_);
    connect(compareBox_, &TuningChooser::chosen, this, &IntervalsWindow::compareChosen);

    orderLabel_ = new QLabel(QStringLiteral("&Rækkefølge:"), this);
    orderBox_ = new QComboBox(this);
    orderBox_->setObjectName(QStringLiteral("OrderBox"));
    orderBox_->setAccessibleName(QStringLiteral("Rækkefølge"));
    orderBox_->setToolTip(QStringLiteral("Intervallernes rækkefølge efter deres nederste tone"));
    orderBox_->addItem(QStringLiteral("Kromatisk"), static_cast<int>(NoteOrder::Chromatic));
    orderBox_->setItemData(0, QStringLiteral("C, C#/Db, D, D#/Eb ... H"), Qt::ToolTipRole);
    orderBox_->addItem(QStringLiteral("Kvintcirklen"), static_cast<int>(NoteOrder::CircleOfFifths));
    orderBox_->setItemData(1, QStringLiteral("C, G, D, A, E, H, F#/Gb ... F, som man stemmer"),
                           Qt::ToolTipRole);
    orderLabel_->setBuddy(orderBox_);
    connect(orderBox_, &QComboBox::activated, this, &IntervalsWindow::orderChosen);

    model_ = new IntervalTableModel(this);
    model_->setLocale(locale());
    model_->setPalette(palette());
    sorted_ = new IntervalSortModel(this);
    sorted_->setSourceModel(model_);
    sorted_->setDynamicSortFilter(true);

    table_ = new RowScrollingTreeView(this);
    table_->setObjectName(QStringLiteral("IntervalTable"));
    table_->setAccessibleName(QStringLiteral("Intervaltabel"));
    table_->setAccessibleDescription(
        QStringLiteral("Kvinter, store tertser og små tertser. Klik på et interval eller tryk "
                       "Enter for at høre det, igen eller Esc for at stoppe."));
    table_->setModel(sorted_);
    table_->setRootIsDecorated(false);
    table_->setItemsExpandable(false);
    table_->setUniformRowHeights(true);
    table_->setAllColumnsShowFocus(true);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->header()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->header()->setSectionsMovable(false);
    table_->setSortingEnabled(true);
    table_->expandAll();
    for (int group = 0; group < static_cast<int>(kIntervalGroups.size()); ++group)
        table_->setFirstColumnSpanned(group, QModelIndex(), true);
    for (int column = kFirstComparedColumn; column < kIntervalColumnCount; ++column)
        table_->setColumnHidden(column, true);
    table_->installEventFilter(this);
    connect(table_, &QTreeView::clicked, this, &IntervalsWindow::rowChosen);
    table_->setCurrentIndex(sorted_->index(0, 0, sorted_->index(0, 0)));

    noteColumns_ = new FrozenColumnsView(table_, kNoteColumnCount);
    noteColumns_->setObjectName(QStringLiteral("IntervalNotes"));
    noteColumns_->setAccessibleName(QStringLiteral("Intervallernes toner"));
    connect(noteColumns_, &QTreeView::clicked, this, &IntervalsWindow::rowChosen);

    wheel_ = new TemperamentWheelWidget(this);

    statusLine_ = new QLabel(this);
    statusLine_->setObjectName(QStringLiteral("StatusLine"));
    statusLine_->setAccessibleName(QStringLiteral("Status"));
    statusLine_->setTextFormat(Qt::PlainText);
    statusLine_->setWordWrap(true);

    auto *top = new QHBoxLayout;
    top->addWidget(tuningLine_, 1);
    top->addWidget(compareLabel_);
    top->addWidget(compareBox_);
    top->addSpacing(12);
    top->addWidget(orderLabel_);
    top->addWidget(orderBox_);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("IntervalsSplitter"));
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(table_);
    splitter_->addWidget(wheel_);
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter_, 1);
    layout->addWidget(statusLine_);

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("IntervalsMenu"));
    menu_->setAccessibleName(QStringLiteral("Intervalmenu"));
    saveCsvAction_ = new QAction(QStringLiteral("Gem som CSV..."), this);
    saveCsvAction_->setObjectName(QStringLiteral("actGemCsv"));
    saveCsvAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveImageAction_ = new QAction(QStringLiteral("Gem billede..."), this);
    saveImageAction_->setObjectName(QStringLiteral("actGemBillede"));
    saveImageAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    for (QAction *action : {saveCsvAction_, saveImageAction_}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        menu_->addAction(action);
    }
    connect(saveCsvAction_, &QAction::triggered, this, &IntervalsWindow::saveCsv);
    connect(saveImageAction_, &QAction::triggered, this, &IntervalsWindow::saveImage);

    setTabOrder(compareBox_, orderBox_);
    setTabOrder(orderBox_, table_);
    table_->setFocus();
}

// The table as wide as the working tuning's columns, the wheel beside it in
// the rest; a compared tuning's columns scroll.
void IntervalsWindow::openingSize() {
    int columns = 0;
    for (int column = 0; column < kFirstComparedColumn; ++column)
        columns += table_->columnWidth(column);
    const int tableWidth = columns + 2 * table_->frameWidth() +
                           table_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                        table_->verticalScrollBar());
    const QMargins margins = layout()->contentsMargins();
    const int room = kOpeningSize.width() - margins.left() - margins.right();
    splitter_->setSizes({tableWidth, std::max(0, room - splitter_->handleWidth() - tableWidth)});
    resize(kOpeningSize);
}

QTreeView *IntervalsWindow::noteColumns() const {
    return noteColumns_;
}

void IntervalsWindow::present() {
    show();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

// ---- Following the session -------------------------------------------------

void IntervalsWindow::sessionChanged(const SessionChange &change) {
    if (change.stores)
        showStoreEntries();
    if (change.table || change.name || change.decimalSeparator)
        showTuning();
    if (change.volume && held_)
        player_.setVolume(session_.volume());
}

QString IntervalsWindow::workingName() const {
    return FromUtf8(TuningNameText(session_.name(), session_.decimalSeparator()));
}

void IntervalsWindow::showTuning() {
    const IntervalTable intervals = TuningIntervals(session_.exactPitches());
    model_->setIntervals(intervals);
    showTuningLine();
    std::optional<WheelTuning> compared;
    if (compared_)
        compared = MakeWheelTuning(compared_->name, compared_->exact);
    wheel_->setTunings({workingName(), intervals}, compared);
    if (held_)
        sound();
}

void IntervalsWindow::showCompared() {
    model_->setCompared(compared_ ? std::optional(TuningIntervals(compared_->exact))
                                  : std::nullopt);
    for (int column = kFirstComparedColumn; column < kIntervalColumnCount; ++column) {
        table_->setColumnHidden(column, !compared_);
        if (compared_)
            table_->resizeColumnToContents(column);
    }
    showTuning();
}

// "Stemning: " and the working tuning's name, cut in its title where it
// would not fit, so that a concert pitch stays in view.
void IntervalsWindow::showTuningLine() {
    NameParts line = namePartsOf(session_.name(), session_.decimalSeparator());
    line.title.prepend(QStringLiteral("Stemning: "));
    tuningLine_->setText(cutNameToWidth(line, tuningLine_->fontMetrics(), tuningLine_->width()));
    tuningLine_->setToolTip(nameForToolTip(line));
}

QString IntervalsWindow::comparedName() const {
    return compared_ ? compared_->name : QString();
}

// ---- The compared tuning ---------------------------------------------------

void IntervalsWindow::showStoreEntries() {
    compareBox_->refresh();
    // A compared store follows what it holds; emptied, there is nothing left
    // to compare with.
    if (!compared_ || compared_->choice.kind != TuningChoice::Kind::Store)
        return;
    const StoreId id = compared_->choice.store;
    const TuningStore &store = session_.store(id);
    if (store.used) {
        compared_->name = FromUtf8(store.name);
        compared_->exact = session_.storeExactPitches(id);
    } else {
        compared_.reset();
        compareBox_->setChoice(TuningChoice::none());
    }
    showCompared();
}

void IntervalsWindow::compareChosen() {
    const TuningChoice choice = compareBox_->choice();
    std::optional<Compared> chosen;
    switch (choice.kind) {
    case TuningChoice::Kind::Store:
        if (const TuningStore &store = session_.store(choice.store); store.used)
            chosen =
                Compared{choice, FromUtf8(store.name), session_.storeExactPitches(choice.store)};
        break;
    case TuningChoice::Kind::Named:
        if (const std::optional<NamedTuning> tuning = FindNamedTuning(choice.name))
            chosen = Compared{choice, NamedTuningTitle(choice.name), tuning->exact};
        break;
    case TuningChoice::Kind::OpenFile:
        chosen = comparedFromFile();
        if (!chosen) {
            // Cancelled or refused: the comparison stays as it was.
            compareBox_->restore();
            return;
        }
        break;
    case TuningChoice::Kind::File:
        chosen = loadedFile_;
        break;
    case TuningChoice::Kind::None:
    case TuningChoice::Kind::Working:
        break;
    }
    compared_ = chosen;
    compareBox_->setChoice(compared_ ? compared_->choice : TuningChoice::none());
    showCompared();
}

void IntervalsWindow::orderChosen(int index) {
    model_->setNoteOrder(static_cast<NoteOrder>(orderBox_->itemData(index).toInt()));
    // The rows in the chosen order, not sorted by a column any more.
    table_->sortByColumn(-1, Qt::AscendingOrder);
}

std::optional<IntervalsWindow::Compared> IntervalsWindow::comparedFromFile() {
    // A FIFO, device or socket chosen is refused in the dialog.
    PlainFileDialog dialog(this, QStringLiteral("Sammenlign med Scala-fil"), lastFolder_,
                           QStringLiteral("Scala-skalaer (*.scl);;Alle filer (*)"));
    dialog.setObjectName(QStringLiteral("CompareFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    lastFolder_ = dialog.directory().absolutePath();
    const std::vector<std::filesystem::path> chosen{PathFromText(dialog.selectedFiles().front())};
    ScalaLoad load = LoadScalaFiles(chosen);
    if (!load.loaded) {
        reportError(load.refusal);
        return std::nullopt;
    }
    const ScalaTuning &tuning = load.loaded->tuning;
    const QString name = FromUtf8(tuning.name);
    // One entry for the file last chosen, just before "Fra fil...".
    compareBox_->setFileTitles({name});
    loadedFile_ = Compared{TuningChoice::ofFile(0), name, tuning.exact};
    return loadedFile_;
}

// ---- Hearing a row ---------------------------------------------------------

void IntervalsWindow::rowChosen(const QModelIndex &proxyIndex) {
    const QModelIndex index = sorted_->mapToSource(proxyIndex);
    if (!index.isValid() || !index.parent().isValid())
        return; // a group's caption
    toggleInterval(static_cast<IntervalKind>(index.data(kIntervalKindRole).toInt()),
                   index.data(kLowerPitchClassRole).toInt());
}

void IntervalsWindow::toggleInterval(IntervalKind kind, int lowerPitchClass) {
    if (lowerPitchClass < 0 || lowerPitchClass >= FreqTable::kPitchClasses)
        return;
    const HeldInterval chosen{kind, lowerPitchClass};
    if (held_ == chosen) {
        stopInterval();
        return;
    }
    const bool wasHolding = held_.has_value();
    held_ = chosen;
    if (!wasHolding)
        player_.setVolume(session_.volume());
    sound();
}

void IntervalsWindow::stopInterval() {
    if (!held_)
        return;
    held_.reset();
    player_.stop();
    model_->setHeld(std::nullopt);
    showStatus();
}

// Starts the held interval, or moves it to the working tuning's pitches.
void IntervalsWindow::sound() {
    if (!held_)
        return;
    const Interval interval =
        FindInterval(TuningIntervals(session_.exactPitches()), held_->kind, held_->lowerPitchClass);
    const std::array<double, 2> voices = {interval.lower, interval.upper};
    if (player_.holding())
        player_.retune(voices);
    else
        player_.start(voices);
    model_->setHeld(std::pair{held_->kind, held_->lowerPitchClass});
    showStatus();
}

// Every failed attempt ends the held interval and says so; the next click
// starts it afresh, with a new connection.
void IntervalsWindow::pollSound() {
    const HeldChordStatus status = player_.status();
    if (status == lastSound_)
        return;
    lastSound_ = status;
    if (status.state == HeldChordStatus::State::Failed && held_) {
        held_.reset();
        player_.stop();
        model_->setHeld(std::nullopt);
    }
    showStatus();
}

void IntervalsWindow::showStatus() {
    const bool failed = lastSound_.state == HeldChordStatus::State::Failed;
    statusLine_->setToolTip(held_ ? QString() : DanishSoundDetail(lastSound_));
    if (!held_) {
        statusLine_->setText(
            failed ? DanishSoundLine(lastSound_, QStringLiteral("Næste klik prøver igen."))
                   : QStringLiteral(
                         "Klik på et interval, eller vælg det og tryk Enter, for at høre det."));
        return;
    }
    const Interval interval =
        FindInterval(TuningIntervals(session_.exactPitches()), held_->kind, held_->lowerPitchClass);
    statusLine_->setText(QStringLiteral("Holder %1–%2 (%3 Hz og %4 Hz). Klik igen eller tryk "
                                        "Esc for at stoppe.")
                             .arg(FromUtf8(NoteName(interval.lowerSlot % 12)),
                                  FromUtf8(NoteName(interval.upperSlot % 12)),
                                  locale().toString(interval.lower, 'f', 2),
                                  locale().toString(interval.upper, 'f', 2)));
}

// ---- Saving ----------------------------------------------------------------

QString IntervalsWindow::askSaveFile(const QString &caption, const QStringList &filters,
                                     const QStringList &suffixes, int &chosenFilter) {
    // Qt's own dialog, so that the suffix is added to a typed name before
    // the dialog asks whether an existing file may be replaced.
    // A FIFO, device or socket is refused before that question.
    PlainFileDialog dialog(this, caption, lastFolder_);
    dialog.setObjectName(QStringLiteral("IntervalsSaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(suffixes.front());
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString &filter) {
        const qsizetype i = filters.indexOf(filter);
        if (i >= 0)
            dialog.setDefaultSuffix(suffixes[i]);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    lastFolder_ = dialog.directory().absolutePath();
    chosenFilter =
        static_cast<int>(std::max<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter())));
    return dialog.selectedFiles().front();
}

void IntervalsWindow::writeFile(const QString &path, const QByteArray &bytes) {
    WriteFileReplacing(PathFromText(path),
                       std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void IntervalsWindow::saveCsv() {
    int filter = 0;
    const QString path =
        askSaveFile(QStringLiteral("Gem som CSV"), {QStringLiteral("CSV-filer (*.csv)")},
                    {QStringLiteral("csv")}, filter);
    if (path.isEmpty())
        return;
    try {
        writeFile(path, QByteArray::fromStdString(
                            IntervalsCsv(TuningIntervals(session_.exactPitches()))));
    } catch (const std::exception &error) {
        reportError(error);
    }
}

void IntervalsWindow::saveImage() {
    const QStringList suffixes = {QStringLiteral("svg"), QStringLiteral("png")};
    int filter = 0;
    const QString path = askSaveFile(
        QStringLiteral("Gem billede"),
        {QStringLiteral("SVG-billeder (*.svg)"), QStringLiteral("PNG-billeder (*.png)")}, suffixes,
        filter);
    if (path.isEmpty())
        return;
    // The name's own suffix decides; a name with another one is written in
    // the format of the chosen filter.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool png = suffix == suffixes[1] || (suffix != suffixes[0] && filter == 1);
    try {
        const WheelTuning &tuning = wheel_->tuning();
        const WheelTuning *compared = wheel_->compared() ? &*wheel_->compared() : nullptr;
        const WheelStyle style{palette(), locale()};
        writeFile(path, png ? TemperamentWheelPng(tuning, compared, style,
                                                  devicePixelRatioF() > 1.0 ? 2 : 1)
                            : TemperamentWheelSvg(tuning, compared, style));
    } catch (const std::exception &error) {
        reportError(error);
    }
}

void IntervalsWindow::reportError(const std::exception &error) {
    reportError(DanishErrorMessage(error));
}

void IntervalsWindow::reportError(const QString &message) {
    QMessageBox box(QMessageBox::Critical, kWindowTitle, message, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("IntervalsError"));
    // The message can quote a file name or a file's text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// ---- Events ----------------------------------------------------------------

void IntervalsWindow::contextMenuEvent(QContextMenuEvent *event) {
    menu_->exec(event->globalPos());
}

void IntervalsWindow::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && held_) {
        stopInterval();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool IntervalsWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == tuningLine_ && event->type() == QEvent::Resize)
        showTuningLine();
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                rowChosen(table_->currentIndex());
                return true;
            }
            if (key->key() == Qt::Key_Escape && held_) {
                stopInterval();
                return true;
            }
            if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
                stepAcrossRow(key->key() == Qt::Key_Left ? -1 : 1);
                return true;
            }
        }
    }
    // A screen reader is told the cell the keyboard is on as the focus
    // enters the table, so that the row is read at once, not the table's
    // name alone. Queued: the table's own focus is told first.
    if (watched == table_ && event->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(
            this, [this] { tellCurrentCell(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void IntervalsWindow::stepAcrossRow(int step) {
    const QModelIndex current = table_->currentIndex();
    if (!current.isValid())
        return;
    // Rows are chosen whole; the arrows move the cell read within the row,
    // over the columns shown, and stop at either end.
    for (int column = current.column() + step; column >= 0 && column < kIntervalColumnCount;
         column += step) {
        if (table_->isColumnHidden(column))
            continue;
        const QModelIndex next = current.siblingAtColumn(column);
        if (!next.isValid())
            return;
        table_->selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
        table_->scrollTo(next);
        return;
    }
}

void IntervalsWindow::tellCurrentCell() {
    const QModelIndex current = table_->currentIndex();
    if (!table_->hasFocus() || !current.isValid())
        return;
    // The tree's cells are numbered as the view tells its own moves: row by
    // row of the rows shown, the header first, every column counted.
    int shownRow = 0;
    for (QModelIndex above = table_->indexAbove(current); above.isValid();
         above = table_->indexAbove(above))
        ++shownRow;
    QAccessibleEvent focus(table_, QAccessible::Focus);
    focus.setChild((shownRow + 1) * table_->model()->columnCount() + current.column());
    QAccessible::updateAccessibility(&focus);
}

void IntervalsWindow::hideEvent(QHideEvent *event) {
    // Nothing sounds from a window that is not there.
    if (!event->spontaneous())
        stopInterval();
    QWidget::hideEvent(event);
}

void IntervalsWindow::changeEvent(QEvent *event) {
    if (model_ && event->type() == QEvent::PaletteChange)
        model_->setPalette(palette());
    if (model_ && event->type() == QEvent::LocaleChange) {
        model_->setLocale(locale());
        showTuning();
    }
    QWidget::changeEvent(event);
}

} // namespace harmovik
