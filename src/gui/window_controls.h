// Pieces the program's windows build their controls from: the classic
// font, faces and text colours, captions on one line and cut to fit, bars
// that screen readers read by their readouts, number boxes that never cut a
// number, and a box's cents tool tip.
#pragma once

#include "core/session.h"
#include "core/tuning.h"

#include <QAbstractSlider>
#include <QColor>
#include <QFont>
#include <QLocale>
#include <QString>
#include <QValidator>

#include <optional>

class QFontMetrics;
class QObject;
class QScrollBar;
class QWidget;

namespace harmovik {

// The window font, `pixelSize` pixels high, with stand-ins where the classic
// dialog face is not installed.
QFont windowFont(int pixelSize);

// The decimal separator the windows show numbers with under `locale`: its
// own when it is one character that can be typed as one, else '.'. The
// program hands it to the session, which every window reads it from.
char decimalSeparatorOf(const QLocale &locale);

void setColours(QWidget *widget, const QColor &face, const QColor &text);
// Black on a light face, white on a dark one.
QColor textColourOn(const QColor &face);

// A caption on one line: every kind of line break becomes a blank, and so
// does U+009C, which the toolkit's text cutting would take as the border
// between two forms of one text.
QString oneLine(QString text);
// As much of `text` as fits in `width` pixels, cut with "…".
QString cutToWidth(const QString &text, const QFontMetrics &metrics, int width);
// A tuning's name in the two parts a cut keeps apart: its title on one
// line, and the concert pitch it closes with, "(A = 442 Hz)" with the given
// decimal separator, or nothing.
struct NameParts {
    QString title;
    QString pitch;
};
NameParts namePartsOf(const TuningName &name, char decimalSeparator);
// As much of the name as fits in `width` pixels: the title is cut,
// "Ligesvævende st… (A = 442 Hz)", so that the pitch stays in view, unless
// not even the pitch and a letter of the title fit.
QString cutNameToWidth(const NameParts &name, const QFontMetrics &metrics, int width);
// The name as a tool tip writes it: the pitch held on one line by no-break
// spaces.
QString nameForToolTip(const NameParts &name);

// Bars read by screen readers with the readout beside them as their value
// and in their name ("Volumen, 60", "Transponer melodien, Fis eller Ges"),
// told to the reader on every move: InstallBarReadouts once, before any bar
// is read, and SetBarReadout on each bar when it is made, naming the sibling
// whose text is its value.
void InstallBarReadouts();
void SetBarReadout(QScrollBar *bar, const QString &readoutName);
// True for a bar given a readout with SetBarReadout.
bool IsReadoutBar(const QObject *object);

// The arrow keys move a bar towards Right and Down, whatever its
// orientation; QScrollBar's own handling runs a horizontal bar the other way.
std::optional<QAbstractSlider::SliderAction> barActionForKey(int key);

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

// "C: 263,7 Hz, +13,7 cent fra ligesvævende": the box's value, and the
// cents of the note's exact pitch from equal temperament at the exact A; or
// "C: 0 Hz" when the note or A is no positive frequency.
QString CentsToolTip(const MiddleOctave &middleOctave, const ExactPitches &exact, int pitchClass,
                     char decimalSeparator);
// The same for a screen reader, the note named as it is said: "Cis eller
// Des: 277,2 Hz, +0,1 cent fra ligesvævende".
QString SpokenCentsText(const MiddleOctave &middleOctave, const ExactPitches &exact, int pitchClass,
                        char decimalSeparator);

// A text the window shows with its note names as they are said: "F#/Gb"
// becomes "Fis eller Ges"; any other text stays as it is.
QString SpokenNotes(const QString &shown);

} // namespace harmovik
