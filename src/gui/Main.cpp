#include "gui/Main.h"

#include "core/keys.h"
#include "gui/error_messages.h"
#include "gui/program_name.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QValidator>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

using harmovik::Temperament;
using harmovik::Tenths;

namespace {

QString qs(const std::string &text) {
    return QString::fromStdString(text);
}

// The window font: 11 pixels high, with stand-ins where the classic dialog
// face is not installed.
QFont windowFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("Helvetica"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

// The twelve frequency boxes in pitch order, C to H.
constexpr std::array<QLineEdit * TForm1::*, 12> kFreqBoxMembers = {
    &TForm1::edt1, &TForm1::edt2, &TForm1::edt3, &TForm1::edt4,  &TForm1::edt5,  &TForm1::edt6,
    &TForm1::edt7, &TForm1::edt8, &TForm1::edt9, &TForm1::edt10, &TForm1::edt11, &TForm1::edt12};

void setColours(QWidget *widget, const QColor &face, const QColor &text) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, face);
    palette.setColor(QPalette::Text, text);
    widget->setPalette(palette);
}

// Black on a light face, white on a dark one.
QColor textColourOn(const QColor &face) {
    return face.lightness() >= 128 ? QColor(Qt::black) : QColor(Qt::white);
}

// A caption shows on one line: every kind of line break becomes a blank.
// So does U+009C, which the toolkit's text cutting would take as the border
// between two forms of one text.
QString oneLine(QString text) {
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\v' || u == u'\f' || u == 0x85 || u == 0x9c ||
            u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return text;
}

// As much of `text` as fits in `width` pixels, cut with "…". Of a very long
// text only its start is measured: far fewer characters than that fit.
QString cutToWidth(const QString &text, const QFontMetrics &metrics, int width) {
    constexpr qsizetype kMeasured = 4096;
    if (text.size() <= kMeasured)
        return metrics.elidedText(text, Qt::ElideRight, width);
    qsizetype end = kMeasured;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return metrics.elidedText(text.left(end) + QChar(0x2026), Qt::ElideRight, width);
}

// Where a bar's value text comes from: the object name of the readout or
// display beside it. Set when the bar is made, before anything asks for the
// bar's accessible interface, which is made once and kept.
constexpr const char *kValueTextSource = "harmovikValueTextSource";

// A bar as a screen reader reads it: its name, and as its value the readout
// that the window shows for it ("500 ms", "F#/Gb") rather than the bar's
// bare position.
class BarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit BarAccessible(QScrollBar *bar) : QAccessibleWidget(bar, QAccessible::ScrollBar) {}

    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Value)
            return QAccessibleWidget::text(kind);
        const QString source = bar()->property(kValueTextSource).toString();
        if (const QObject *readout = bar()->parentWidget()
                                         ? bar()->parentWidget()->findChild<QObject *>(
                                               source, Qt::FindDirectChildrenOnly)
                                         : nullptr)
            return readout->property("text").toString().trimmed();
        return QString::number(bar()->value());
    }

    QVariant currentValue() const override { return bar()->value(); }
    void setCurrentValue(const QVariant &value) override { bar()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override { return bar()->singleStep(); }

private:
    QScrollBar *bar() const { return static_cast<QScrollBar *>(widget()); }
};

QAccessibleInterface *barAccessibleFactory(const QString &className, QObject *object) {
    if (className != QLatin1String("QScrollBar") || !object || !object->isWidgetType() ||
        object->property(kValueTextSource).toString().isEmpty())
        return nullptr;
    return new BarAccessible(static_cast<QScrollBar *>(object));
}

// The arrow keys move a bar towards Right and Down, whatever its orientation;
// QScrollBar's own handling runs a horizontal bar the other way.
std::optional<QAbstractSlider::SliderAction> barActionForKey(int key) {
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        return QAbstractSlider::SliderSingleStepAdd;
    case Qt::Key_Left:
    case Qt::Key_Up:
        return QAbstractSlider::SliderSingleStepSub;
    case Qt::Key_PageDown:
        return QAbstractSlider::SliderPageStepAdd;
    case Qt::Key_PageUp:
        return QAbstractSlider::SliderPageStepSub;
    case Qt::Key_Home:
        return QAbstractSlider::SliderToMinimum;
    case Qt::Key_End:
        return QAbstractSlider::SliderToMaximum;
    default:
        return std::nullopt;
    }
}

// A line edit cuts a text that reaches its maximum length without a word.
// In a frequency box the cut text would be another number, so an edit that
// would fill the box to that length is refused as a whole and the box keeps
// what it held.
class WholeTextValidator : public QValidator {
public:
    WholeTextValidator(int maxLength, QObject *parent) : QValidator(parent), limit(maxLength) {}
    State validate(QString &text, int & /*position*/) const override {
        return text.size() < limit ? Acceptable : Invalid;
    }

private:
    int limit;
};

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// A copy of an event to be handed on later. A pointer event shares its
// points with the device's running state, which later events move on, so a
// mouse or wheel event is copied from its values.
std::unique_ptr<QEvent> copyForLater(const QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove: {
        const auto *m = static_cast<const QMouseEvent *>(event);
        auto copy = std::make_unique<QMouseEvent>(m->type(), m->position(), m->scenePosition(),
                                                  m->globalPosition(), m->button(), m->buttons(),
                                                  m->modifiers(), m->pointingDevice());
        copy->setTimestamp(m->timestamp());
        return copy;
    }
    case QEvent::Wheel: {
        const auto *w = static_cast<const QWheelEvent *>(event);
        auto copy = std::make_unique<QWheelEvent>(
            w->position(), w->globalPosition(), w->pixelDelta(), w->angleDelta(), w->buttons(),
            w->modifiers(), w->phase(), w->inverted(), w->source(), w->pointingDevice());
        copy->setTimestamp(w->timestamp());
        return copy;
    }
    default:
        return std::unique_ptr<QEvent>(event->clone());
    }
}

bool isMouseButtonEvent(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

} // namespace

// Watches every event of the application. While holding (a phrase sounds),
// the user's input on its way to a widget (mouse, wheel, keys and the
// shortcuts they trigger; touch and pen arrive as mouse events) is kept in
// order and handed on again to the same widget when the phrase is over, so
// that a click made during a phrase acts after it. Everything else (paints,
// timers, the window system's close request) goes on at once. It also
// follows the mouse buttons, so that the window can wait for a click to be
// delivered.
class TForm1::HeldInput : public QObject {
public:
    HeldInput() { QCoreApplication::instance()->installEventFilter(this); }
    ~HeldInput() override {
        if (QCoreApplication *application = QCoreApplication::instance())
            application->removeEventFilter(this);
    }
    HeldInput(const HeldInput &) = delete;
    HeldInput &operator=(const HeldInput &) = delete;

    void hold() { holding = true; }

    // Ends the hold: what was held is posted again, in the order it came,
    // to be handled by the event loop once the current handler has returned.
    void release() {
        holding = false;
        std::vector<Held> events = std::exchange(held, {});
        for (Held &h : events)
            if (h.receiver)
                QCoreApplication::postEvent(h.receiver, h.event.release());
    }

    // Forgets what was held so far; the hold goes on.
    void drop() { held.clear(); }

    bool mouseButtonDown() const { return buttons != Qt::NoButton; }

    // Runs `then` from the event loop once the mouse button now down has
    // been released and that release has been handled.
    void afterMouseUp(std::function<void()> then) { waitingForMouseUp = std::move(then); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        // The window lets its widgets' input through: the window works out
        // which widget an event is for, where, and what the press grabs,
        // and the event is taken on its way to that widget.
        if (!isUserInput(type) || watched->isWindowType())
            return false;
        if (holding) {
            keep(watched, event);
            return true;
        }
        if (isMouseButtonEvent(type)) {
            buttons = static_cast<const QMouseEvent *>(event)->buttons();
            if (buttons == Qt::NoButton && waitingForMouseUp) {
                // Posted: it runs after the release has reached its widget.
                QTimer::singleShot(0, this, std::exchange(waitingForMouseUp, {}));
            }
        }
        return false;
    }

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };

    void keep(QObject *receiver, const QEvent *event) {
        // Of a run of moves over one receiver only the last one matters.
        if (event->type() == QEvent::MouseMove && !held.empty() &&
            held.back().event->type() == QEvent::MouseMove && held.back().receiver == receiver) {
            held.back().event = copyForLater(event);
            return;
        }
        held.push_back({receiver, copyForLater(event)});
    }

    bool holding = false;
    std::vector<Held> held;
    Qt::MouseButtons buttons = Qt::NoButton;
    std::function<void()> waitingForMouseUp;
};

TForm1::TForm1(harmovik::AudioOutput &output, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      Output(output), Input(std::make_unique<HeldInput>()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(harmovik::ProgramName());
    setWindowIcon(windowIconImage());
    setFixedSize(kClientWidth, kClientHeight);
    setFont(windowFont(11));
    readDecimalSeparator();

    static const bool barReadoutsInstalled = [] {
        QAccessible::installFactory(barAccessibleFactory);
        return true;
    }();
    (void)barReadoutsInstalled;
    createControls();
    describeControls();
    setTabOrderChain();
    connectHandlers();
    setUpFileActions(); // context menu, shortcuts, drops (TuningFiles.cpp)

    // While a phrase sounds, the window goes on repainting and answering the
    // desktop, and a close request ends the phrase; mouse and keys are held
    // back (HeldInput) until the phrase is over.
    Output.setIdleHandler([this] {
        if (Playing)
            QCoreApplication::processEvents();
    });

    FormCreate();
    ScrollBar1->setFocus(Qt::OtherFocusReason);
    centreOnScreen();
}

TForm1::~TForm1() {
    Output.setIdleHandler({});
    for (QLineEdit *box : FreqBoxes)
        if (box)
            box->removeEventFilter(this);
    for (QScrollBar *bar : {ScrollBar1, ScrollBar2, scbTrans})
        bar->removeEventFilter(this);
}

QIcon TForm1::applicationIcon() {
    // Sizes for the program's own windows and the window list; launchers and
    // the task bar take the larger sizes from the installed icon theme.
    // Every size here is decoded at start-up, so it stays small.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/harmovik-%1.png").arg(size), QSize(size, size));
    return icon;
}

QIcon TForm1::windowIconImage() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/harmovik-window-%1.png").arg(size), QSize(size, size));
    return icon;
}

void TForm1::createControls() {
    auto label = [this](QLabel *&member, const char *name, int x, int y, int w, int h,
                        const QString &caption) {
        member = new QLabel(this);
        member->setObjectName(QLatin1String(name));
        // Captions can be names the user typed: never markup, never a link.
        member->setTextFormat(Qt::PlainText);
        member->setText(oneLine(caption));
        member->setGeometry(x, y, w, h);
        member->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // A label lies under every other control and never takes a click,
        // however far its caption reaches.
        member->setAttribute(Qt::WA_TransparentForMouseEvents);
    };
    auto button = [](QPushButton *&member, const char *name, QWidget *parent, int x, int y, int w,
                     int h, const QString &caption) {
        member = new QPushButton(caption, parent);
        member->setObjectName(QLatin1String(name));
        member->setGeometry(x, y, w, h);
        member->setAutoDefault(false);
    };
    auto edit = [this](QLineEdit *&member, const char *name, int x, int y, int w, int h,
                       const QString &text) {
        member = new QLineEdit(text, this);
        member->setObjectName(QLatin1String(name));
        member->setGeometry(x, y, w, h);
    };
    auto bar = [this](QScrollBar *&member, const char *name, Qt::Orientation orientation, int x,
                      int y, int w, int h, int min, int max, int start, const char *readout) {
        member = new QScrollBar(orientation);
        member->setObjectName(QLatin1String(name));
        member->setProperty(kValueTextSource, QLatin1String(readout));
        member->setParent(this);
        member->setGeometry(x, y, w, h);
        member->setRange(min, max);
        member->setSingleStep(1);
        member->setPageStep(1);
        member->setValue(start);
        member->setFocusPolicy(Qt::StrongFocus);
        member->installEventFilter(this);
    };
    auto frame = [this](QGroupBox *&member, const char *name, int x, int y, int w, int h,
                        const QString &caption) {
        member = new QGroupBox(caption, this);
        member->setObjectName(QLatin1String(name));
        member->setGeometry(x, y, w, h);
    };

    // The frames first, so that the window's own buttons inside them lie on top.
    frame(GroupBox1, "GroupBox1", 528, 16, 161, 185, QStringLiteral("Spil en ..."));
    frame(GroupBox2, "GroupBox2", 40, 208, 201, 145, QStringLiteral("A = 440Hz"));
    frame(GroupBox3, "GroupBox3", 256, 208, 185, 145,
          QStringLiteral("A = 415Hz C = 249 Hz (Barok)"));

    label(Label1, "Label1", 18, 14, 41, 13, QStringLiteral("Volumen"));
    label(Label2, "Label2", 18, 76, 40, 13, QStringLiteral("Længde"));
    label(VolumeLbl, "VolumeLbl", 184, 31, 49, 13, QStringLiteral("VolumeLbl"));
    label(DurationLbl, "DurationLbl", 184, 94, 32, 13, QStringLiteral("Label4"));
    label(Label4, "Label4", 280, 64, 56, 24, QStringLiteral("Label4"));
    {
        QFont font = windowFont(19);
        Label4->setFont(font);
        QPalette palette = Label4->palette();
        palette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
        Label4->setPalette(palette);
    }
    label(Label5, "Label5", 32, 136, 7, 13, QStringLiteral("C"));
    label(Label6, "Label6", 120, 136, 8, 13, QStringLiteral("D"));
    label(Label7, "Label7", 200, 136, 7, 13, QStringLiteral("E"));
    label(Label8, "Label8", 232, 136, 6, 13, QStringLiteral("F"));
    label(Label9, "Label9", 320, 136, 8, 13, QStringLiteral("G"));
    label(Label10, "Label10", 400, 136, 7, 13, QStringLiteral("A"));
    label(Label11, "Label11", 480, 136, 8, 13, QStringLiteral("H"));
    label(Label3, "Label3", 560, 320, 134, 13, QStringLiteral("TRANSPONER MELODIEN"));
    for (QLabel *l : {Label1, Label2, VolumeLbl, DurationLbl, Label4, Label5, Label6, Label7,
                      Label8, Label9, Label10, Label11, Label3}) {
        l->adjustSize();
        l->lower();
    }

    bar(ScrollBar1, "ScrollBar1", Qt::Horizontal, 16, 30, 150, 16, 0, 127, 60, "VolumeLbl");
    bar(ScrollBar2, "ScrollBar2", Qt::Horizontal, 16, 92, 150, 16, 0, 100, 50, "DurationLbl");
    bar(scbTrans, "scbTrans", Qt::Vertical, 536, 312, 17, 121, -6, 7, 0, "edtGrundt");

    const std::array<const char *, 12> designTexts = {"23",  "44",  "444", "4",   "44", "44",
                                                      "444", "444", "44",  "444", "4",  "44"};
    for (std::size_t p = 0; p < kFreqBoxMembers.size(); ++p) {
        QLineEdit *&box = this->*kFreqBoxMembers[p];
        const QString name = QStringLiteral("edt%1").arg(p + 1);
        box = new QLineEdit(QLatin1String(designTexts[p]), this);
        box->setObjectName(name);
        box->setGeometry(24 + 40 * static_cast<int>(p), 160, 33, 21);
        box->setValidator(new WholeTextValidator(box->maxLength(), box));
        box->installEventFilter(this);
    }
    for (QLineEdit *black : {edt2, edt4, edt7, edt9})
        setColours(black, Qt::black, Qt::white);
    // A#/Bb takes its face from the system's menu-text colour, which is light
    // in a dark desktop; its text is written in whatever stands out from it.
    const QColor menuText =
        QApplication::palette("QMenu").color(QPalette::Active, QPalette::WindowText);
    setColours(edt11, menuText, textColourOn(menuText));

    button(btnVohltemp440, "btnVohltemp440", GroupBox2, 56 - 40, 248 - 208, 97, 17,
           QStringLiteral("\"Wohltemperierte\""));
    button(btnPyt440, "btnPyt440", GroupBox2, 56 - 40, 272 - 208, 97, 17,
           QStringLiteral("Pytagoræisk"));
    button(btnRen440, "btnRen440", this, 56, 296, 97, 17, QStringLiteral("Ren"));
    button(btnIndsaetLigesvaev, "btnIndsaetLigesvaev", this, 56, 320, 97, 17,
           QStringLiteral("Ligesvævende"));
    button(btnVohltemp415, "btnVohltemp415", GroupBox3, 264 - 256, 248 - 208, 97, 17,
           QStringLiteral("\"Wohltemperierte\""));
    button(btnPyt415, "btnPyt415", this, 264, 272, 97, 17, QStringLiteral("Pytagoræisk"));
    button(btnRen415, "btnRen415", this, 264, 296, 97, 17, QStringLiteral("Ren"));
    button(btnLigesvaev415, "btnLigesvaev415", this, 264, 320, 97, 17,
           QStringLiteral("Ligesvævende"));
    for (QPushButton *above :
         {btnRen440, btnIndsaetLigesvaev, btnPyt415, btnRen415, btnLigesvaev415})
        above->raise();

    button(btnSingleSkala, "btnSingleSkala", GroupBox1, 560 - 528, 48 - 16, 75, 25,
           QStringLiteral("Skala"));
    button(btnTreklang, "btnTreklang", GroupBox1, 560 - 528, 88 - 16, 75, 25,
           QStringLiteral("Treklang"));
    button(btnKadence, "btnKadence", GroupBox1, 560 - 528, 128 - 16, 75, 25,
           QStringLiteral("Kadence"));

    button(btnGem1, "btnGem1", this, 40, 376, 89, 25, QStringLiteral("Gem stemning 1"));
    button(btnIndsaet1, "btnIndsaet1", this, 136, 376, 105, 25,
           QStringLiteral("Indsæt stemning 1"));
    edit(edtNavn1, "edtNavn1", 256, 376, 81, 21, QStringLiteral("Min Skala 1"));
    button(btnRyd1, "btnRyd1", this, 352, 376, 89, 25, QStringLiteral("Ryd stemning 1"));
    button(btnGem2, "btnGem2", this, 40, 416, 89, 25, QStringLiteral("Gem stemning 2"));
    button(btnIndsaet2, "btnIndsaet2", this, 136, 416, 105, 25,
           QStringLiteral("Indsæt stemning 2"));
    edit(edtNavn2, "edtNavn2", 256, 416, 81, 21, QStringLiteral("Min Skala 2"));
    button(btnRyd2, "btnRyd2", this, 352, 416, 89, 25, QStringLiteral("Ryd stemning 2"));

    edit(edtGrundt, "edtGrundt", 584, 352, 81, 37, QStringLiteral(" C"));
    edtGrundt->setFont(windowFont(24));
}

void TForm1::describeControls() {
    auto describe = [](QWidget *control, const QString &name, const QString &description = {}) {
        control->setAccessibleName(name);
        if (!description.isEmpty())
            control->setAccessibleDescription(description);
    };
    // Each bar reads out what the window shows for it (set where the bars
    // are made); the captions and readouts are tied to the control they
    // belong to.
    auto bar = [&](QScrollBar *b, const QString &name, const QString &description,
                   std::initializer_list<QLabel *> labels) {
        describe(b, name, description);
        for (QLabel *label : labels)
            label->setBuddy(b);
    };
    bar(ScrollBar1, QStringLiteral("Volumen"), QStringLiteral("Lydstyrke fra 0 til 127"),
        {Label1, VolumeLbl});
    bar(ScrollBar2, QStringLiteral("Længde"),
        QStringLiteral("Længden af skalaens første, midterste og sidste tone"),
        {Label2, DurationLbl});
    bar(scbTrans, QStringLiteral("Transponer melodien"),
        QStringLiteral("Tonearten, som skala, treklang og kadence spilles i"), {Label3});

    // The boxes' own descriptions are their cents tool tips.
    static constexpr std::array<const char *, 12> notes = {
        "C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "H"};
    for (std::size_t p = 0; p < kFreqBoxMembers.size(); ++p)
        describe(this->*kFreqBoxMembers[p],
                 QLatin1String(notes[p]) + QStringLiteral(", frekvens i hertz"));
    for (const auto &[label, box] : std::array<std::pair<QLabel *, QLineEdit *>, 7>{{
             {Label5, edt1},
             {Label6, edt3},
             {Label7, edt5},
             {Label8, edt6},
             {Label9, edt8},
             {Label10, edt10},
             {Label11, edt12},
         }})
        label->setBuddy(box);

    // "Ren" at 440 and at 415 sound alike without their pitch.
    auto preset = [&](QPushButton *button, const QString &tuning, int pitchA) {
        describe(button, QStringLiteral("%1, A = %2 Hz").arg(tuning).arg(pitchA));
    };
    for (const auto &[button440, button415, tuning] :
         std::array<std::tuple<QPushButton *, QPushButton *, QString>, 4>{{
             {btnIndsaetLigesvaev, btnLigesvaev415, qs(harmovik::kEqualTemperamentName)},
             {btnRen440, btnRen415, qs(harmovik::TemperamentName(Temperament::Just))},
             {btnPyt440, btnPyt415, qs(harmovik::TemperamentName(Temperament::Pythagorean))},
             {btnVohltemp440, btnVohltemp415,
              qs(harmovik::TemperamentName(Temperament::WellTempered))},
         }}) {
        preset(button440, tuning, 440);
        preset(button415, tuning, 415);
    }

    describe(btnSingleSkala, QStringLiteral("Spil en skala"),
             QStringLiteral("Spiller durskalaen op og ned i stemningen og tonearten"));
    describe(btnTreklang, QStringLiteral("Spil en treklang"),
             QStringLiteral("Spiller en durtreklang i stemningen og tonearten"));
    describe(btnKadence, QStringLiteral("Spil en kadence"),
             QStringLiteral("Spiller en skala og en kadence i stemningen og tonearten"));

    for (const auto &[save, recall, nameBox, clear, number] :
         std::array<std::tuple<QPushButton *, QPushButton *, QLineEdit *, QPushButton *, int>, 2>{{
             {btnGem1, btnIndsaet1, edtNavn1, btnRyd1, 1},
             {btnGem2, btnIndsaet2, edtNavn2, btnRyd2, 2},
         }}) {
        describe(save, save->text(),
                 QStringLiteral("Gemmer frekvenserne i boksene under navnet i feltet til "
                                "stemning %1")
                     .arg(number));
        describe(recall, recall->text(),
                 QStringLiteral("Sætter den gemte stemning %1 ind i boksene").arg(number));
        describe(nameBox, QStringLiteral("Navn til stemning %1").arg(number));
        describe(clear, clear->text(),
                 QStringLiteral("Tømmer stemning %1, så den kan gemmes igen").arg(number));
    }
    describe(edtGrundt, QStringLiteral("Toneart"),
             QStringLiteral("Tonearten, som transponeringsbjælken har valgt"));
}

void TForm1::setTabOrderChain() {
    // Tab order of the window's children, with each frame's own buttons in
    // its place: ScrollBar1 (0) ... edtGrundt (23), GroupBox1 (24),
    // btnIndsaetLigesvaev (25), btnRen415 (27), GroupBox2 (28), GroupBox3 (29),
    // btnRen440 (30), btnPyt415 (31), btnLigesvaev415 (32).
    const std::array<QWidget *, 35> chain = {
        ScrollBar1,
        ScrollBar2,
        edt1,
        edt2,
        edt3,
        edt4,
        edt5,
        edt6,
        edt7,
        edt8,
        edt10,
        edt9,
        edt11,
        edt12,
        btnGem1,
        btnIndsaet1,
        btnGem2,
        btnIndsaet2,
        edtNavn1,
        edtNavn2,
        btnRyd1,
        btnRyd2,
        scbTrans,
        edtGrundt,
        btnSingleSkala,
        btnKadence,
        btnTreklang,
        btnIndsaetLigesvaev,
        btnRen415,
        btnPyt440,
        btnVohltemp440,
        btnVohltemp415,
        btnRen440,
        btnPyt415,
        btnLigesvaev415,
    };
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TForm1::connectHandlers() {
    auto onClick = [this](QPushButton *b, void (TForm1::*handler)()) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    onClick(btnIndsaetLigesvaev, &TForm1::btnIndsaetLigesvaevClick);
    onClick(btnLigesvaev415, &TForm1::btnLigesvaev415Click);
    onClick(btnRen440, &TForm1::btnRen440Click);
    onClick(btnRen415, &TForm1::btnRen415Click);
    onClick(btnPyt440, &TForm1::btnPyt440Click);
    onClick(btnPyt415, &TForm1::btnPyt415Click);
    onClick(btnVohltemp440, &TForm1::btnVohltemp440Click);
    onClick(btnVohltemp415, &TForm1::btnVohltemp415Click);
    onClick(btnSingleSkala, &TForm1::btnSingleSkalaClick);
    onClick(btnTreklang, &TForm1::btnTreklangClick);
    onClick(btnKadence, &TForm1::btnKadenceClick);
    onClick(btnGem1, &TForm1::btnGem1Click);
    onClick(btnIndsaet1, &TForm1::btnIndsaet1Click);
    onClick(btnRyd1, &TForm1::btnRyd1Click);
    onClick(btnGem2, &TForm1::btnGem2Click);
    onClick(btnIndsaet2, &TForm1::btnIndsaet2Click);
    onClick(btnRyd2, &TForm1::btnRyd2Click);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this] { ScrollBar1Change(); });
    connect(ScrollBar2, &QScrollBar::valueChanged, this, [this] { ScrollBar2Change(); });
    connect(scbTrans, &QScrollBar::valueChanged, this, [this] { scbTransChange(); });
}

void TForm1::centreOnScreen() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

template <class Handler> void TForm1::guarded(Handler &&handler) {
    try {
        handler();
    } catch (const std::exception &error) {
        reportError(error);
    } catch (...) {
        reportError(std::runtime_error("Ukendt fejl"));
    }
}

void TForm1::reportError(const std::exception &error) {
    // Scala and file errors in Danish; the conversion errors of a box keep
    // their own wording.
    reportMessage(harmovik::DanishErrorMessage(error));
}

void TForm1::reportMessage(const QString &text) {
    QString message = text;
    if (!message.endsWith(QLatin1Char('.')))
        message += QLatin1Char('.');
    QMessageBox box(QMessageBox::Critical, harmovik::ProgramName(), message, QMessageBox::Ok, this);
    // The message can quote what the user typed.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TForm1::reportLater(const QString &message) {
    QTimer::singleShot(0, this, [this, message] { reportMessage(message); });
}

// ---- Start-up -------------------------------------------------------------

void TForm1::FormCreate() {
    ScrollBar1Change();
    ScrollBar2Change();
    Store1.used = false;
    Store2.used = false;
    btnlagerClick();
    for (std::size_t p = 0; p < kFreqBoxMembers.size(); ++p)
        FreqBoxes[p] = this->*kFreqBoxMembers[p];
    btnIndsaetLigesvaevClick();
    btnRestenAfFREKClick();
}

void TForm1::readDecimalSeparator() {
    // A point of more than one character (or none) cannot be typed as one.
    const QList<uint> codePoints = QLocale::system().decimalPoint().toUcs4();
    const char separator =
        codePoints.size() == 1 ? harmovik::UsableDecimalSeparator(codePoints.front()) : '.';
    if (separator == DecimalSeparator)
        return;
    // Boxes that show a number in the old form are shown in the new one, so
    // that leaving them still reads the same value.
    const char old = DecimalSeparator;
    DecimalSeparator = separator;
    for (QLineEdit *box : FreqBoxes) {
        if (!box)
            continue;
        try {
            const Tenths value = harmovik::TextToTenths(box->text().toStdString(), old);
            box->setText(qs(harmovik::TenthsToText(value, separator)));
        } catch (const std::exception &) {
            // A box the user is still correcting keeps its text.
        }
    }
}

void TForm1::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        readDecimalSeparator();
    QWidget::changeEvent(event);
}

// ---- Display operations of a tuning load ---------------------------------

void TForm1::setBoxText(int pitchClass, const std::string &text) {
    if (pitchClass < 0 || pitchClass >= static_cast<int>(FreqBoxes.size()))
        throw std::out_of_range("frequency box index");
    FreqBoxes[static_cast<std::size_t>(pitchClass)]->setText(qs(text));
}

std::string TForm1::boxText(int pitchClass) const {
    if (pitchClass < 0 || pitchClass >= static_cast<int>(FreqBoxes.size()))
        throw std::out_of_range("frequency box index");
    return FreqBoxes[static_cast<std::size_t>(pitchClass)]->text().toStdString();
}

void TForm1::setTuningName(const std::string &name) {
    showTuningName(qs(name));
}

void TForm1::showTuningName(const QString &name, const QStringList &files) {
    TuningName = name;
    Opened.reset();
    const QString shown = oneLine(name);
    Label4->setText(cutToWidth(shown, Label4->fontMetrics(), freeWidthForName()));
    Label4->adjustSize();
    Label4->resize(std::min(Label4->width(), freeWidthForName()), Label4->height());

    // The whole name and the files, as plain text: a name is never markup.
    QString tip;
    if (!shown.isEmpty())
        tip += QStringLiteral("<p style=\"white-space:pre-wrap\">") + shown.toHtmlEscaped() +
               QStringLiteral("</p>");
    if (!files.isEmpty()) {
        QStringList lines;
        for (const QString &file : files)
            lines << file.toHtmlEscaped();
        tip += QStringLiteral("<p style=\"white-space:pre\">") +
               lines.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
    }
    Label4->setToolTip(tip);
    Label4->setAccessibleName(shown);
    Label4->setAccessibleDescription(files.join(QLatin1Char('\n')));
}

// From the name's corner to the nearest control on its right that reaches
// into the name's line, less a small gap.
int TForm1::freeWidthForName() const {
    constexpr int kGap = 8;
    const QRect line(Label4->pos(), QSize(width() - Label4->x(), Label4->sizeHint().height()));
    int right = width();
    for (const QWidget *other : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (other == Label4 || other->isHidden() || other->isWindow())
            continue;
        const QRect at = other->geometry();
        if (at.x() > line.x() && at.intersects(line))
            right = std::min(right, at.x());
    }
    return std::max(0, right - kGap - line.x());
}

// A label keeps its top left corner and takes the size of its caption.
void TForm1::setCaption(QLabel *label, const QString &text) {
    label->setText(oneLine(text));
    label->adjustSize();
}

// ---- Readouts and transposition ------------------------------------------

void TForm1::ScrollBar1Change() {
    setCaption(VolumeLbl, QString::number(ScrollBar1->value()));
}

void TForm1::ScrollBar2Change() {
    setCaption(DurationLbl, QString::number(10 * ScrollBar2->value()) + QStringLiteral(" ms"));
}

void TForm1::scbTransChange() {
    const auto key = harmovik::KeyAtBarPosition(scbTrans->value());
    if (!key)
        return;
    edtGrundt->setText(
        QString::fromUtf8(key->name.data(), static_cast<qsizetype>(key->name.size())));
    KeyOffset = key->offset;
}

// ---- Bar keys and frequency boxes -----------------------------------------

bool TForm1::event(QEvent *event) {
    // The name lets the mouse through to the window beneath it, so the window
    // shows the name's tool tip.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (Label4->geometry().contains(help->pos()) && !Label4->toolTip().isEmpty()) {
            QToolTip::showText(help->globalPos(), Label4->toolTip(), this, Label4->geometry());
            return true;
        }
    }
    return QWidget::event(event);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == ScrollBar1 || watched == ScrollBar2 || watched == scbTrans)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // With or without modifiers: the keypad's arrows come with one.
        const auto action = barActionForKey(key->key());
        if (!action)
            return QWidget::eventFilter(watched, event);
        static_cast<QScrollBar *>(watched)->triggerAction(*action);
        return true;
    }
    if (event->type() != QEvent::FocusOut)
        return QWidget::eventFilter(watched, event);
    const auto reason = static_cast<QFocusEvent *>(event)->reason();
    // The window losing activation or the box's own menu opening is no
    // leaving of the box.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return QWidget::eventFilter(watched, event);
    for (std::size_t p = 0; p < FreqBoxes.size(); ++p) {
        if (watched != FreqBoxes[p])
            continue;
        // The box finishes its own focus handling first; then it is committed.
        watched->event(event);
        guarded([this, p] { leaveBox(p); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::leaveBox(std::size_t p) {
    static constexpr std::array<void (TForm1::*)(), 12> exits = {
        &TForm1::edt1Exit, &TForm1::edt2Exit,  &TForm1::edt3Exit,  &TForm1::edt4Exit,
        &TForm1::edt5Exit, &TForm1::edt6Exit,  &TForm1::edt7Exit,  &TForm1::edt8Exit,
        &TForm1::edt9Exit, &TForm1::edt10Exit, &TForm1::edt11Exit, &TForm1::edt12exit,
    };
    (this->*exits.at(p))();
}

void TForm1::setMiddleOctave(const harmovik::MiddleOctave &values) {
    for (std::size_t p = 0; p < values.size(); ++p) {
        FreqTab.set(static_cast<int>(p), values[p]);
        FreqBoxes.at(p)->setText(qs(harmovik::TenthsToText(values[p], DecimalSeparator)));
    }
}

harmovik::MiddleOctave TForm1::middleOctave() const {
    harmovik::MiddleOctave values{};
    for (std::size_t p = 0; p < values.size(); ++p)
        values[p] = FreqTab.at(static_cast<int>(p));
    return values;
}

void TForm1::edt1Exit() {
    commitBox(0);
}
void TForm1::edt2Exit() {
    commitBox(1);
}
void TForm1::edt3Exit() {
    commitBox(2);
}
void TForm1::edt4Exit() {
    commitBox(3);
}
void TForm1::edt5Exit() {
    commitBox(4);
}
void TForm1::edt6Exit() {
    commitBox(5);
}
void TForm1::edt7Exit() {
    commitBox(6);
}
void TForm1::edt8Exit() {
    commitBox(7);
}
void TForm1::edt9Exit() {
    commitBox(8);
}
void TForm1::edt10Exit() {
    commitBox(9);
}
void TForm1::edt11Exit() {
    commitBox(10);
}
void TForm1::edt12exit() {
    commitBox(11);
}

void TForm1::commitBox(int pitchClass) {
    if (pitchClass < 0 || pitchClass >= static_cast<int>(FreqBoxes.size()))
        throw std::out_of_range("frequency box index");
    const auto p = static_cast<std::size_t>(pitchClass);
    if (Playing) {
        // The table stays as it is while a phrase sounds.
        CommitsAfterPhrase.set(p);
        return;
    }
    QLineEdit *box = FreqBoxes[p];
    try {
        const Tenths value = harmovik::TextToTenths(box->text().toStdString(), DecimalSeparator);
        FreqTab.set(pitchClass, value);
        box->setText(qs(harmovik::TenthsToText(value, DecimalSeparator)));
    } catch (const harmovik::ConversionError &) {
        box->clear();
        refocusLater(box);
    }
    btnRestenAfFREKClick();
}

// The focus goes back once the focus change under way has ended and, when
// the box was left by pressing a button, once that button's click has been
// delivered: a button that loses the focus while pressed drops its click.
// While one box waits for it, another failing on the way does not take it
// over.
void TForm1::refocusLater(QLineEdit *box) {
    if (RefocusPending)
        return;
    RefocusPending = box;
    QTimer::singleShot(0, this, &TForm1::refocusPendingBox);
}

void TForm1::refocusPendingBox() {
    if (Input->mouseButtonDown()) {
        Input->afterMouseUp([this] { refocusPendingBox(); });
        return;
    }
    QLineEdit *target = std::exchange(RefocusPending, nullptr);
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

void TForm1::btnRestenAfFREKClick() {
    harmovik::DeriveOctaves(FreqTab);
    showCentsToolTips();
}

// ---- Tunings -------------------------------------------------------------

void TForm1::loadEqual(int pitchA) {
    if (Playing)
        return;
    harmovik::LoadEqualTemperament(FreqTab, pitchA, *this, DecimalSeparator);
    showCentsToolTips();
}

void TForm1::loadPreset(Temperament temperament, int pitchA) {
    if (Playing)
        return;
    harmovik::LoadPreset(FreqTab, temperament, pitchA, *this, DecimalSeparator);
    showCentsToolTips();
}

void TForm1::btnIndsaetLigesvaevClick() {
    loadEqual(440);
}
void TForm1::btnLigesvaev415Click() {
    loadEqual(415);
}
void TForm1::btnRen440Click() {
    loadPreset(Temperament::Just, 440);
}
void TForm1::btnRen415Click() {
    loadPreset(Temperament::Just, 415);
}
void TForm1::btnPyt440Click() {
    loadPreset(Temperament::Pythagorean, 440);
}
void TForm1::btnPyt415Click() {
    loadPreset(Temperament::Pythagorean, 415);
}
void TForm1::btnVohltemp440Click() {
    loadPreset(Temperament::WellTempered, 440);
}
void TForm1::btnVohltemp415Click() {
    loadPreset(Temperament::WellTempered, 415);
}

// ---- Phrases -------------------------------------------------------------

harmovik::PhraseSettings TForm1::phraseSettings() const {
    return {ScrollBar1->value(), ScrollBar2->value()};
}

void TForm1::btnSingleSkalaClick() {
    if (!Playing)
        play(harmovik::ScalePhrase(phraseSettings()));
}

void TForm1::btnTreklangClick() {
    if (!Playing)
        play(harmovik::TriadPhrase(phraseSettings()));
}

void TForm1::btnKadenceClick() {
    if (!Playing)
        play(harmovik::CadencePhrase(phraseSettings()));
}

void TForm1::play(const harmovik::Phrase &phrase) {
    if (Playing)
        return;
    Playing = true;
    Input->hold();
    std::exception_ptr failure;
    try {
        harmovik::PlayPhrase(phrase, FreqTab, KeyOffset, Output);
    } catch (...) {
        failure = std::current_exception();
    }
    // Every way out of the phrase, a failing output included, ends here, so
    // that neither the hold nor a close request outlives it.
    Playing = false;
    if (std::exchange(CloseAfterPhrase, false)) {
        // The user is leaving: what they did meanwhile is dropped, and a
        // failure of the phrase has nobody left to be shown to.
        Input->drop();
        Input->release();
        CommitsAfterPhrase.reset();
        close();
        return;
    }
    Input->release();
    // Boxes left while the phrase sounded are committed now, before the
    // input held back meanwhile is handled.
    const std::bitset<12> pending = CommitsAfterPhrase;
    CommitsAfterPhrase.reset();
    for (std::size_t p = 0; p < pending.size(); ++p)
        if (pending.test(p))
            guarded([this, p] { commitBox(static_cast<int>(p)); });
    if (failure)
        std::rethrow_exception(failure);
}

void TForm1::closeEvent(QCloseEvent *event) {
    if (Playing) {
        // The rest of the phrase is dropped and the window closes as soon as
        // the output has returned, which it does within a few milliseconds.
        CloseAfterPhrase = true;
        Input->drop();
        Output.cancel();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// ---- Tuning stores -------------------------------------------------------

void TForm1::saveStore(TuningStore &store, const QLineEdit *nameBox) {
    if (Playing)
        return;
    store.name = nameBox->text();
    showTuningName(store.name);
    for (std::size_t p = 0; p < store.values.size(); ++p) {
        store.values[p] =
            harmovik::TextToTenths(FreqBoxes[p]->text().toStdString(), DecimalSeparator);
        btnRestenAfFREKClick();
    }
    store.used = true;
    btnlagerClick();
}

void TForm1::recallStore(const TuningStore &store) {
    if (Playing)
        return;
    setMiddleOctave(store.values);
    showTuningName(store.name);
    btnRestenAfFREKClick();
}

void TForm1::clearStore(TuningStore &store, QLineEdit *nameBox, const QString &defaultName) {
    if (Playing)
        return;
    store.used = false;
    nameBox->setText(defaultName);
    btnlagerClick();
    showTuningName(QString());
}

void TForm1::btnGem1Click() {
    saveStore(Store1, edtNavn1);
}
void TForm1::btnIndsaet1Click() {
    recallStore(Store1);
}
void TForm1::btnRyd1Click() {
    clearStore(Store1, edtNavn1, QStringLiteral("Min Skala 1"));
}
void TForm1::btnGem2Click() {
    saveStore(Store2, edtNavn2);
}
void TForm1::btnIndsaet2Click() {
    recallStore(Store2);
}
void TForm1::btnRyd2Click() {
    clearStore(Store2, edtNavn2, QStringLiteral("Min Skala 2"));
}

void TForm1::showStoreState(const TuningStore &store, QPushButton *save, QPushButton *recall,
                            QLineEdit *nameBox) {
    const bool used = store.used;
    // Enable before disabling, so that the focus leaving a disabled button
    // finds the one that has just become usable.
    if (used) {
        recall->setEnabled(true);
        save->setEnabled(false);
    } else {
        save->setEnabled(true);
        recall->setEnabled(false);
    }
    nameBox->setVisible(true);
    QPalette palette = nameBox->palette();
    palette.setColor(QPalette::Base, used ? QApplication::palette().color(QPalette::Midlight)
                                          : QApplication::palette().color(QPalette::Base));
    nameBox->setPalette(palette);
    nameBox->setReadOnly(used);
}

void TForm1::btnlagerClick() {
    showStoreState(Store1, btnGem1, btnIndsaet1, edtNavn1);
    showStoreState(Store2, btnGem2, btnIndsaet2, edtNavn2);
}
