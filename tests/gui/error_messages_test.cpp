// The Danish wording of the core's errors: a few whole messages, every
// Scala reason worded, the common system reasons, and the rest as they are.
#include "gui/error_messages.h"

#include "core/file_io.h"
#include "core/scala_error.h"
#include "core/scala_paths.h"
#include "core/scala_reader.h"
#include "core/scala_writer.h"
#include "core/tuning.h"

#include <QCoreApplication>
#include <QTest>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

using harmovik::ScalaError;
using harmovik::ScalaText;

namespace {

constexpr const char *kJustScale =
    "Just\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n";

// The Danish message of what reading the pair refuses.
QString refusal(const std::string &scale, const std::optional<std::string> &mapping) {
    try {
        std::optional<ScalaText> map;
        if (mapping)
            map = ScalaText{"map.kbm", *mapping};
        harmovik::ReadScalaTuning({"skala.scl", scale}, map);
    } catch (const ScalaError &e) {
        return harmovik::DanishErrorMessage(e);
    }
    return QStringLiteral("<taget>");
}

} // namespace

class ErrorMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void readingInDanish_data() {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("mapping"); // empty: none
        QTest::addColumn<QString>("message");
        const QString just = QString::fromLatin1(kJustScale);
        QTest::newRow("zero denominator")
            << QStringLiteral("Navn\n12\n!\n5/0\n") << QString()
            << QStringLiteral("skala.scl, linje 4: '5/0' er ikke en tonehøjde: nævneren er nul");
        QTest::newRow("note count")
            << QStringLiteral("Navn\ntolv\n") << QString()
            << QStringLiteral("skala.scl, linje 2: 'tolv' kan ikke bruges som antal toner: "
                              "skriv et helt tal, f.eks. 12");
        QTest::newRow("pitches missing")
            << QStringLiteral("Navn\n12\n16/15\n\n9/8\n") << QString()
            << QStringLiteral("skala.scl: filen slutter efter 2 af sine 12 toner");
        QTest::newRow("one pitch missing")
            << QStringLiteral("Navn\n1\n") << QString()
            << QStringLiteral("skala.scl: filen slutter efter 0 af sin ene tone");
        QTest::newRow("one note without a mapping")
            << QStringLiteral("Navn\n1\n2/1\n") << QString()
            << QStringLiteral(
                   "skala.scl, linje 2: skalaen har 1 tone: uden en tastaturafbildning (.kbm) "
                   "skal den have præcis 12");
        QTest::newRow("period in cents")
            << QStringLiteral("Navn\n12\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1199.999999\n")
            << QString()
            << QStringLiteral("skala.scl, linje 14: skalaen gentager sig ved 1199,999999 cent, "
                              "ikke ved oktaven 2/1 (1200 cent): de ydre oktaver findes ved "
                              "fordobling");
        QTest::newRow("middle key")
            << just << QStringLiteral("0\n0\n127\nC4\n69\n440\n0\n")
            << QStringLiteral("map.kbm, linje 4: 'C4' kan ikke bruges som midtertangent: skriv "
                              "et helt tal");
        QTest::newRow("mapping cut short")
            << just << QStringLiteral("0\n0\n127\n60\n69\n")
            << QStringLiteral("map.kbm: filen slutter før referencefrekvensen: den er ikke en hel "
                              "tastaturafbildning");
        QTest::newRow("empty mapping entry")
            << just << QStringLiteral("12\n0\n127\n60\n69\n440\n12\n0\n\n")
            << QStringLiteral("map.kbm, linje 9: linjen er tom: her skulle et skalatrin eller x "
                              "stå");
        QTest::newRow("E unmapped")
            << just << QStringLiteral("12\n0\n127\n60\n69\n440\n12\n0\n1\n2\n3\nx\n5\n6\n7\n8\n9\n")
            << QStringLiteral("map.kbm, linje 12: tangent 64 (E) er ikke afbildet (x), men "
                              "tangenterne 60 til 71 (C til H) skal alle afbildes");
        QTest::newRow("frequency above the table")
            << just << QStringLiteral("0\n0\n127\n60\n71\n53687091.2\n0\n")
            << QStringLiteral("map.kbm: tangent 71 (H) ville klinge ved 53687091,2 Hz: en "
                              "frekvens skal ligge mellem 0,1 Hz og 53687091,1 Hz");
        QTest::newRow("binary")
            << QString::fromLatin1("\x89PNG\r\n\x1A\n\0\0", 10) << QString()
            << QStringLiteral("skala.scl: filen er ikke en tekstfil: den indeholder NUL-byte "
                              "(binære data eller UTF-16 uden BOM-mærke)");
    }

    void readingInDanish() {
        QFETCH(QString, scale);
        QFETCH(QString, mapping);
        QFETCH(QString, message);
        const QByteArray scaleBytes = scale.toLatin1();
        std::optional<std::string> map;
        if (!mapping.isEmpty())
            map = mapping.toStdString();
        QCOMPARE(refusal(std::string(scaleBytes.constData(),
                                     static_cast<std::size_t>(scaleBytes.size())),
                         map),
                 message);
    }

    void filesAndSavingInDanish() {
        const std::vector<std::filesystem::path> lone = {"mapper/foo.kbm"};
        try {
            harmovik::SortScalaFiles(lone);
            QFAIL("taken");
        } catch (const ScalaError &e) {
            QCOMPARE(harmovik::DanishErrorMessage(e),
                     QStringLiteral("foo.kbm: en tastaturafbildning (.kbm) kræver sin skala "
                                    "(.scl): åbn skalaen, eller begge sammen"));
        }
        harmovik::MiddleOctave octave = {2640, 2816, 2970, 3168, 3300, 3520,
                                         3712, 3960, 4224, 4400, 4752, -5};
        try {
            harmovik::WriteScalaTuning(octave, "x");
            QFAIL("written");
        } catch (const ScalaError &e) {
            QCOMPARE(harmovik::DanishErrorMessage(e),
                     QStringLiteral("H er -0,5 Hz: en Scala-skala kræver positive frekvenser"));
        }
    }

    // Every reason has a wording of its own, not the English one it falls
    // back to.
    void everyScalaReasonIsWorded() {
        for (int r = 0; r <= static_cast<int>(harmovik::ScalaReason::NoFiles); ++r) {
            harmovik::ScalaProblem problem;
            problem.reason = static_cast<harmovik::ScalaReason>(r);
            problem.item = harmovik::ScalaItem::MiddleKey;
            problem.key = 64;
            const QString danish = harmovik::DanishScalaMessage(problem);
            const QString english = QString::fromStdString(harmovik::EnglishScalaReason(problem));
            QVERIFY2(!danish.isEmpty() && danish != english, qPrintable(english));
        }
    }

    void fileErrorsInDanish_data() {
        QTest::addColumn<int>("errc");
        QTest::addColumn<QString>("message");
        const auto row = [](const char *name, std::errc errc, const char *message) {
            QTest::newRow(name) << static_cast<int>(errc) << QString::fromUtf8(message);
        };
        row("ENOENT", std::errc::no_such_file_or_directory,
            "/tmp/ny.kbm: Filen eller mappen findes ikke");
        row("EACCES", std::errc::permission_denied, "/tmp/ny.kbm: Adgang nægtet");
        row("EPERM", std::errc::operation_not_permitted, "/tmp/ny.kbm: Adgang nægtet");
        row("EISDIR", std::errc::is_a_directory, "/tmp/ny.kbm: Det er en mappe");
        row("ENOSPC", std::errc::no_space_on_device,
            "/tmp/ny.kbm: Der er ikke mere plads på disken");
        row("ENAMETOOLONG", std::errc::filename_too_long, "/tmp/ny.kbm: Filnavnet er for langt");
        row("EROFS", std::errc::read_only_file_system,
            "/tmp/ny.kbm: Filsystemet er skrivebeskyttet");
        row("ENOTDIR", std::errc::not_a_directory, "/tmp/ny.kbm: En del af stien er ikke en mappe");
        row("EEXIST", std::errc::file_exists, "/tmp/ny.kbm: Filen findes allerede");
        // No Danish wording here: the system's own, in whatever language
        // the C library speaks under the locale of the run.
        QTest::newRow("EIO") << static_cast<int>(std::errc::io_error)
                             << QStringLiteral("/tmp/ny.kbm: ") +
                                    QString::fromStdString(
                                        std::make_error_code(std::errc::io_error).message());
    }

    void fileErrorsInDanish() {
        QFETCH(int, errc);
        QFETCH(QString, message);
        const harmovik::FileError error("/tmp/ny.kbm",
                                        std::make_error_code(static_cast<std::errc>(errc)));
        QCOMPARE(harmovik::DanishErrorMessage(error), message);
    }

    void fileErrorsOfTheWriterAndReader() {
        try {
            harmovik::ReadWholeFile("/nonexistent/harmovik/gone.scl", 100);
            QFAIL("read");
        } catch (const harmovik::FileError &e) {
            QCOMPARE(harmovik::DanishFileMessage(e),
                     QStringLiteral("/nonexistent/harmovik/gone.scl: Filen eller mappen findes "
                                    "ikke"));
        }
        QCOMPARE(
            harmovik::DanishFileMessage(harmovik::FileError("stor.scl", std::uintmax_t{1048576})),
            QStringLiteral("stor.scl: filen er større end 1048576 byte"));
        QCOMPARE(harmovik::DanishFileMessage(harmovik::FileError(
                     "sok", harmovik::make_error_code(harmovik::FileErrc::kIsASocket))),
                 QStringLiteral("sok: det er en sokkel (socket), og den kan hverken skrives i "
                                "eller erstattes"));
        // A name that is no UTF-8 shows with a replacement character.
        QCOMPARE(harmovik::DanishFileMessage(harmovik::FileError(
                     "d\xFF.scl", std::make_error_code(std::errc::permission_denied))),
                 QStringLiteral("d\uFFFD.scl: Adgang nægtet"));
    }

    // The failed store's conversion errors keep their wording.
    void otherErrorsAsTheySay() {
        const harmovik::ConversionError conversion("'x' is not a valid floating point value");
        QCOMPARE(harmovik::DanishErrorMessage(conversion),
                 QStringLiteral("'x' is not a valid floating point value"));
    }
};

int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    ErrorMessagesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "error_messages_test.moc"
