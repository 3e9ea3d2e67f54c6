// What the window tests share about the locale they run under: each is
// registered once under a point locale and once under a comma locale.
#pragma once

#include <QByteArray>
#include <QLatin1Char>
#include <QLocale>
#include <QString>
#include <QTest>

namespace harmovik::testing {

// The decimal separator the window should use under the locale of the run.
inline char expectedSeparator() {
    return QLocale::system().decimalPoint() == QLatin1String(",") ? ',' : '.';
}

// "261.6" in the locale's form.
inline QString local(QString pointText) {
    pointText.replace(QLatin1Char('.'), QLatin1Char(expectedSeparator()));
    return pointText;
}

// The test is registered once per kind of locale (HARMOVIK_EXPECT_SEPARATOR
// names it): fails unless the locale really is the one it was registered for.
inline void verifyRegisteredLocale() {
    const QByteArray expect = qgetenv("HARMOVIK_EXPECT_SEPARATOR");
    if (expect == "comma")
        QCOMPARE(expectedSeparator(), ',');
    else if (expect == "point")
        QCOMPARE(expectedSeparator(), '.');
}

} // namespace harmovik::testing
