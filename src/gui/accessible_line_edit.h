// The text boxes as a screen reader reads them: every QLineEdit of the
// program (the frequency boxes, the names, the key box, the editors of spin
// boxes and dialogs, the file dialogs' name field) gets an accessible text
// interface whose character, word, sentence and line units are found here,
// in a bounded walk over the text.
//
// Qt 6.4's own implementation walks past the end of the text when a unit
// ends there, for ever, so that a screen reader asking for the word at the
// cursor after Ctrl+Right freezes the program.
#pragma once

#include <QAccessible>
#include <QString>
#include <QStringView>

namespace harmovik {

// A unit of text: [start, end) in UTF-16 offsets, as the accessible text
// interface counts them.
struct TextUnit {
    int start = 0;
    int end = 0;
    bool operator==(const TextUnit &) const = default;
};

// The unit of `boundary` that holds `offset`, the one before it and the one
// after it. Offsets run 0..text.size(); -1 stands for the end. At the end,
// and for an empty text, the unit at the offset is empty; where there is no
// unit before or after, the result is the empty unit at the start or the end.
// Line, paragraph and no boundary all give the whole text, which is a single
// line in a line edit. An offset outside the text gives {-1, -1}.
TextUnit TextUnitAt(QStringView text, int offset, QAccessible::TextBoundaryType boundary);
TextUnit TextUnitBefore(QStringView text, int offset, QAccessible::TextBoundaryType boundary);
TextUnit TextUnitAfter(QStringView text, int offset, QAccessible::TextBoundaryType boundary);

// Makes every QLineEdit created from now on (and every one not yet asked
// for by a screen reader) use that interface. Call once, after the
// application object exists; calling again does nothing.
void InstallAccessibleLineEdits();

} // namespace harmovik
