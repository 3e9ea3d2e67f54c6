// Finding a window's controls as a test reaches them: by their object names,
// the names the window's layout gives them.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <QtGlobal>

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

} // namespace harmovik::testing
