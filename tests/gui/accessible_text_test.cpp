// The text boxes' accessible text, as a screen reader asks for it: the
// characters, words, sentences and lines at, before and after every offset
// of a few texts, and word moves with a reader listening that must never
// stop the window.
#include "audio/clip_phrase_player.h"
#include "core/session.h"
#include "gui/Main.h"
#include "gui/accessible_line_edit.h"
#include "support/recording_output.h"
#include "support/window_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using harmovik::TextUnit;

// Ends the run if the window's thread does not come back within a few
// seconds: a hang in the text code would otherwise only meet ctest's limit.
class Watchdog {
public:
    explicit Watchdog(const char *what) : what_(what) {
        thread_ = std::thread([this] {
            for (int i = 0; i < 100 && !done_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!done_) {
                std::fprintf(stderr, "the window stopped answering: %s\n", what_);
                std::abort();
            }
        });
    }
    ~Watchdog() {
        done_ = true;
        thread_.join();
    }

private:
    const char *what_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// A text and its units as a person counts them, written out by hand.
struct Segmented {
    const char *name;
    QString text;
    QStringList characters;
    QStringList words;
    QStringList sentences;
};

const std::vector<Segmented> &Texts() {
    static const std::vector<Segmented> texts = {
        {"empty", QString(), {}, {}, {}},
        {"frequency", QStringLiteral("261,6"), {"2", "6", "1", ",", "6"}, {"261,6"}, {"261,6"}},
        {"store name",
         QStringLiteral("Min Skala 1"),
         {"M", "i", "n", " ", "S", "k", "a", "l", "a", " ", "1"},
         {"Min", " ", "Skala", " ", "1"},
         {"Min Skala 1"}},
        {"key", QStringLiteral(" C"), {" ", "C"}, {" ", "C"}, {" C"}},
        {"long name",
         QStringLiteral("Ligesvævende stemning (A = 442,5 Hz)"),
         {"L", "i", "g", "e", "s", "v", "æ", "v", "e", "n", "d", "e", " ", "s", "t", "e", "m", "n",
          "i", "n", "g", " ", "(", "A", " ", "=", " ", "4", "4", "2", ",", "5", " ", "H", "z", ")"},
         {"Ligesvævende", " ", "stemning", " ", "(", "A", " ", "=", " ", "442,5", " ", "Hz", ")"},
         {"Ligesvævende stemning (A = 442,5 Hz)"}},
        {"two sentences",
         QStringLiteral("Ren stemning. Ny"),
         {"R", "e", "n", " ", "s", "t", "e", "m", "n", "i", "n", "g", ".", " ", "N", "y"},
         {"Ren", " ", "stemning", ".", " ", "Ny"},
         {"Ren stemning. ", "Ny"}},
    };
    return texts;
}

// What the reader must get at, before and after `offset`, from a list of
// units that together make the text: the unit holding the offset (empty at
// the end), the one before it, the one after it.
struct Expected {
    QString at, before, after;
    TextUnit atUnit, beforeUnit, afterUnit;
};

Expected ExpectedAt(const QStringList &units, int offset) {
    std::vector<int> starts;
    int position = 0;
    for (const QString &unit : units) {
        starts.push_back(position);
        position += static_cast<int>(unit.size());
    }
    const int size = position;
    int index = static_cast<int>(units.size()); // the end
    for (int i = 0; i < units.size(); ++i)
        if (offset >= starts[static_cast<std::size_t>(i)] &&
            offset < starts[static_cast<std::size_t>(i)] + units[i].size())
            index = i;
    auto unitAt = [&](int i, QString &text, TextUnit &unit, int emptyAt) {
        if (i < 0 || i >= units.size()) {
            text.clear();
            unit = {emptyAt, emptyAt};
            return;
        }
        text = units[i];
        unit = {starts[static_cast<std::size_t>(i)],
                starts[static_cast<std::size_t>(i)] + static_cast<int>(units[i].size())};
    };
    Expected expected;
    unitAt(index, expected.at, expected.atUnit, size);
    unitAt(index - 1, expected.before, expected.beforeUnit, 0);
    unitAt(index + 1, expected.after, expected.afterUnit, size);
    return expected;
}

void VerifyUnits(QAccessibleTextInterface *reader, const Segmented &text,
                 QAccessible::TextBoundaryType boundary, const QStringList &units) {
    for (int offset = 0; offset <= text.text.size(); ++offset) {
        const Expected expected = ExpectedAt(units, offset);
        const QByteArray where = QStringLiteral("%1, boundary %2, offset %3")
                                     .arg(text.name)
                                     .arg(boundary)
                                     .arg(offset)
                                     .toUtf8();
        int start = -9;
        int end = -9;
        QCOMPARE(reader->textAtOffset(offset, boundary, &start, &end), expected.at);
        QVERIFY2((TextUnit{start, end} == expected.atUnit), where.constData());
        QCOMPARE(reader->textBeforeOffset(offset, boundary, &start, &end), expected.before);
        QVERIFY2((TextUnit{start, end} == expected.beforeUnit), where.constData());
        QCOMPARE(reader->textAfterOffset(offset, boundary, &start, &end), expected.after);
        QVERIFY2((TextUnit{start, end} == expected.afterUnit), where.constData());
    }
}

// The interface a screen reader gets for `edit`.
QAccessibleTextInterface *ReaderOf(QWidget *edit) {
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(edit);
    return accessible ? accessible->textInterface() : nullptr;
}

} // namespace

class AccessibleTextTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { harmovik::InstallAccessibleLineEdits(); }

    // Every unit at, before and after every offset, through a real box.
    void unitsOfEveryOffset() {
        QLineEdit edit;
        QAccessibleTextInterface *reader = ReaderOf(&edit);
        QVERIFY(reader);
        for (const Segmented &text : Texts()) {
            edit.setText(text.text);
            const Watchdog watchdog(text.name);
            VerifyUnits(reader, text, QAccessible::CharBoundary, text.characters);
            VerifyUnits(reader, text, QAccessible::WordBoundary, text.words);
            VerifyUnits(reader, text, QAccessible::SentenceBoundary, text.sentences);
            for (const auto boundary : {QAccessible::LineBoundary, QAccessible::ParagraphBoundary,
                                        QAccessible::NoBoundary}) {
                for (int offset = 0; offset <= text.text.size(); ++offset) {
                    int start = -9;
                    int end = -9;
                    QCOMPARE(reader->textAtOffset(offset, boundary, &start, &end), text.text);
                    QCOMPARE(start, 0);
                    QCOMPARE(end, static_cast<int>(text.text.size()));
                    QCOMPARE(reader->textBeforeOffset(offset, boundary, &start, &end), QString());
                    QCOMPARE(reader->textAfterOffset(offset, boundary, &start, &end), QString());
                }
            }
        }
    }

    // The whole text is one run of attributes, wherever it is asked for: a
    // screen reader joins runs to find what to speak.
    void attributesRunOverTheWholeText() {
        QLineEdit edit(QStringLiteral("261,6"));
        QAccessibleTextInterface *reader = ReaderOf(&edit);
        QVERIFY(reader);
        for (int offset = 0; offset <= 5; ++offset) {
            int start = -9;
            int end = -9;
            reader->attributes(offset, &start, &end);
            QCOMPARE(start, 0);
            QCOMPARE(end, 5);
        }
    }

    // -1 is the end; offsets outside the text give nothing.
    void offsetsAtAndBeyondTheEnds() {
        const QString text = QStringLiteral("Min Skala 1");
        QCOMPARE(harmovik::TextUnitBefore(text, -1, QAccessible::WordBoundary), (TextUnit{10, 11}));
        QCOMPARE(harmovik::TextUnitAt(text, -1, QAccessible::WordBoundary), (TextUnit{11, 11}));
        for (const int offset : {-2, 12, 1000}) {
            QCOMPARE(harmovik::TextUnitAt(text, offset, QAccessible::WordBoundary),
                     (TextUnit{-1, -1}));
            QCOMPARE(harmovik::TextUnitBefore(text, offset, QAccessible::CharBoundary),
                     (TextUnit{-1, -1}));
            QCOMPARE(harmovik::TextUnitAfter(text, offset, QAccessible::LineBoundary),
                     (TextUnit{-1, -1}));
        }
    }

    // The editors inside spin boxes and file dialogs are line edits too.
    void editorsOfOtherControlsAnswer() {
        QSpinBox trials;
        trials.setValue(10);
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QList<QLineEdit *> edits = dialog.findChildren<QLineEdit *>();
        edits.append(trials.findChildren<QLineEdit *>());
        QVERIFY(edits.size() >= 2);
        for (QLineEdit *edit : edits) {
            edit->setText(QStringLiteral("navn.scl"));
            QAccessibleTextInterface *reader = ReaderOf(edit);
            QVERIFY(reader);
            const Watchdog watchdog("an editor's word at its end");
            int start = 0;
            int end = 0;
            QCOMPARE(reader->textAtOffset(static_cast<int>(edit->text().size()),
                                          QAccessible::WordBoundary, &start, &end),
                     QString());
            QCOMPARE(reader->textBeforeOffset(static_cast<int>(edit->text().size()),
                                              QAccessible::WordBoundary, &start, &end),
                     QStringLiteral("scl"));
        }
    }

    // Ctrl+Left and Ctrl+Right in every text box of the main window while a
    // reader asks, after each move, for the character, word and line at the
    // cursor, as a screen reader does.
    void wordMovesInEveryBoxWithAReaderListening() {
        harmovik::TuningSession session;
        harmovik::testing::RecordingOutput output;
        harmovik::ClipPhrasePlayer player(output);
        TForm1 form(session, player);
        QVERIFY(harmovik::testing::ShowExposed(form));
        const QList<QLineEdit *> edits = form.findChildren<QLineEdit *>();
        QVERIFY(edits.size() >= 15); // twelve boxes, two names, the key
        int questions = 0;
        for (QLineEdit *edit : edits) {
            if (!edit->isVisible() || !edit->isEnabled())
                continue;
            edit->setFocus(Qt::TabFocusReason);
            QAccessibleTextInterface *reader = ReaderOf(edit);
            QVERIFY(reader);
            const Watchdog watchdog(edit->objectName().toUtf8().constData());
            for (const Qt::Key key : {Qt::Key_End, Qt::Key_Left, Qt::Key_Right, Qt::Key_Home}) {
                for (int press = 0; press < 4; ++press) {
                    const bool wordMove = key == Qt::Key_Left || key == Qt::Key_Right;
                    QTest::keyClick(edit, key, wordMove ? Qt::ControlModifier : Qt::NoModifier);
                    const int cursor = reader->cursorPosition();
                    QCOMPARE(cursor, edit->cursorPosition());
                    int start = 0;
                    int end = 0;
                    for (const auto boundary :
                         {QAccessible::CharBoundary, QAccessible::WordBoundary,
                          QAccessible::LineBoundary}) {
                        reader->textAtOffset(cursor, boundary, &start, &end);
                        QVERIFY(start <= end);
                        reader->textBeforeOffset(cursor, boundary, &start, &end);
                        reader->textAfterOffset(cursor, boundary, &start, &end);
                        ++questions;
                    }
                }
            }
        }
        QVERIFY(questions > 0);
    }
};

QTEST_MAIN(AccessibleTextTest)
#include "accessible_text_test.moc"
