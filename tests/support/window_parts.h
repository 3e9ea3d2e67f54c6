// Finding a window's controls as a test reaches them: by their object names,
// the names the window's layout gives them.
#pragma once

#include <QCoreApplication>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <QtTest>

namespace harmovik::testing {

// The child of `window` named `name`; a missing one ends the test run, since
// every later step would only fail for that same reason.
template <class T = QWidget> T *part(const QWidget &window, const char *name) {
    T *found = window.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("the window has no %s of the expected kind", name);
    return found;
}

// Frequency box p, C (0) to H (11): edt1 ... edt12.
inline QLineEdit *freqBox(const QWidget &window, int p) {
    const QByteArray name = QStringLiteral("edt%1").arg(p + 1).toLatin1();
    return part<QLineEdit>(window, name.constData());
}

// Types over what a box holds and stays in it. A tab is put in as text: its
// key would leave the box.
inline void typeInto(QLineEdit *edit, const QString &text) {
    edit->setFocus(Qt::MouseFocusReason);
    QVERIFY(edit->hasFocus());
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    if (text.contains(QLatin1Char('\t')))
        edit->insert(text);
    else
        QTest::keyClicks(edit, text);
    QCOMPARE(edit->text(), text);
}

// The same, then leaves the box with the tab key.
inline void typeAndLeave(QLineEdit *edit, const QString &text) {
    typeInto(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
    QCoreApplication::processEvents();
}

} // namespace harmovik::testing
