// A FIFO, a device or a socket chosen in a window, to open or to save, is
// refused with a Danish message naming it before anything is asked, and
// nothing changes; the window's thread never waits on it. Each case runs
// under a watch that rescues a window stuck on the FIFO, so that a fault
// fails the test instead of hanging it.
#include "audio/clip_phrase_player.h"
#include "core/session.h"
#include "gui/IntervalsWindow.h"
#include "gui/ListeningWindow.h"
#include "gui/Main.h"
#include "gui/toolkit_translation.h"
#include "support/message_boxes.h"
#include "support/recording_held_chord.h"
#include "support/recording_output.h"
#include "support/scratch_folder.h"
#include "support/window_fixture.h"
#include "support/window_parts.h"
#include "support/window_watch.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

using harmovik::FileDialogKind;
using harmovik::testing::part;
using harmovik::testing::RecordingOutput;
using harmovik::testing::ScratchFolder;
using harmovik::testing::WindowWatch;

// What a case does to the main window once the chooser answers the special
// file: the key or menu entry that asks for a file.
using Act = std::function<void(TForm1 &)>;
Q_DECLARE_METATYPE(Act)

namespace {

enum class Special { Fifo, Device, Socket };

QString qs(const std::filesystem::path &path) {
    return QString::fromStdString(path.string());
}

void trigger(TForm1 &form, const char *action) {
    auto *found = form.findChild<QAction *>(QLatin1String(action));
    QVERIFY2(found, action);
    found->trigger();
}

void keyOnWindow(TForm1 &form, Qt::Key key) {
    part<QScrollBar>(form, "ScrollBar1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier);
}

// Drops `path` onto the window as a file manager does.
void dropOnto(TForm1 &form, const QString &path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at(460, 90);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
}

// Answers the next modal file dialog with `path` typed into its name box and
// Enter; once a message box has come and gone, cancels the dialog, which a
// refusal has left open. Notes the message boxes in the order they came.
class FileDialogDriver : public QObject {
public:
    explicit FileDialogDriver(QString path) : path_(std::move(path)) {
        // Two timers: each goes on while the other's step waits in a box or
        // dialog it opened (a timer does not fire inside its own step).
        connect(&dialogTimer_, &QTimer::timeout, this, &FileDialogDriver::dialogStep);
        connect(&boxTimer_, &QTimer::timeout, this, &FileDialogDriver::boxStep);
        dialogTimer_.start(20);
        boxTimer_.start(20);
    }
    QStringList boxes; // "objectName: text"
    bool typed = false;
    bool cancelled = false;

private:
    void boxStep() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == lastBox_)
            return;
        lastBox_ = box;
        boxes << box->objectName() + QStringLiteral(": ") + box->text();
        // Never yes: a question answered no leaves everything as it was.
        if (QAbstractButton *no = box->button(QMessageBox::No))
            no->click();
        else
            box->button(QMessageBox::Ok)->click();
    }

    void dialogStep() {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (!typed) {
            typed = true;
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setFocus(Qt::MouseFocusReason);
            // The whole name at once: typed key by key, the name box's
            // completer may take the Enter once the folder has been read.
            name->setText(path_);
            QTest::keyClick(name, Qt::Key_Return);
        } else if (!boxes.isEmpty() && !cancelled) {
            cancelled = true;
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        }
    }

    QString path_;
    QTimer dialogTimer_;
    QTimer boxTimer_;
    QPointer<QMessageBox> lastBox_;
};

} // namespace

class SpecialFilesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchFolder> folder;
    std::filesystem::path fifo;
    int socketFd = -1;

    // Makes `name` in the folder as the special file asked for; its path.
    std::filesystem::path make(Special kind, const std::string &name) {
        const std::filesystem::path path = folder->path() / name;
        switch (kind) {
        case Special::Fifo:
            if (::mkfifo(path.c_str(), 0600) != 0)
                qFatal("mkfifo failed");
            break;
        case Special::Device:
            std::filesystem::create_symlink("/dev/null", path); // a link to a device
            break;
        case Special::Socket: {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            if (::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
                qFatal("bind failed");
            break;
        }
        }
        return path;
    }

    // The refusal names the file and says what it is, in Danish.
    static void verifyRefusal(const QString &text, const std::filesystem::path &path,
                              Special kind) {
        QVERIFY2(text.contains(qs(path)), qPrintable(text));
        const char *what = kind == Special::Fifo     ? "navngivet rør (FIFO)"
                           : kind == Special::Device ? "en enhed"
                                                     : "sokkel";
        QVERIFY2(text.contains(QString::fromUtf8(what)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("ikke en almindelig fil")), qPrintable(text));
    }

    // Nothing but the special file itself is left in the folder, as it was.
    void verifyFolderUntouched(const std::filesystem::path &special) {
        QCOMPARE(folder->names(), std::set<std::string>{special.filename().string()});
        QVERIFY(!std::filesystem::is_regular_file(std::filesystem::symlink_status(special)));
    }

private slots:
    void initTestCase() {
        std::setlocale(LC_NUMERIC, "C");
        QVERIFY(harmovik::InstallToolkitTranslation(*qApp));
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void init() { folder = std::make_unique<ScratchFolder>("harmovik-special-"); }

    void cleanup() {
        if (socketFd >= 0)
            ::close(socketFd);
        socketFd = -1;
        folder.reset();
    }

    // Every entry of the main window that asks for a file, the chooser
    // answering with a special file; and a drop.
    void mainWindowRefuses_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Act>("act");
        const Act open = [](TForm1 &form) { keyOnWindow(form, Qt::Key_O); };
        const Act saveScala = [](TForm1 &form) { keyOnWindow(form, Qt::Key_S); };
        const Act wav = [](TForm1 &form) { trigger(form, "actGemSkalaWav"); };
        const Act syx = [](TForm1 &form) { trigger(form, "actGemMts"); };
        const Act mid = [](TForm1 &form) { trigger(form, "actGemKadenceMidi"); };
        const struct {
            const char *row;
            Special kind;
            const char *name;
            Act act;
        } rows[] = {
            {"open a FIFO with Ctrl+O", Special::Fifo, "pipe.scl", open},
            {"open a device", Special::Device, "null.scl", open},
            {"open a socket", Special::Socket, "socket.scl", open},
            {"Scala save onto a FIFO", Special::Fifo, "pipe.scl", saveScala},
            {"Scala save whose mapping is a FIFO", Special::Fifo, "pipe.kbm", saveScala},
            {"WAV onto a FIFO", Special::Fifo, "pipe.wav", wav},
            {"WAV onto a device", Special::Device, "null.wav", wav},
            {"WAV onto a socket", Special::Socket, "socket.wav", wav},
            {"MIDI tuning onto a FIFO", Special::Fifo, "pipe.syx", syx},
            {"MIDI file onto a FIFO", Special::Fifo, "pipe.mid", mid},
        };
        for (const auto &row : rows)
            QTest::newRow(row.row)
                << static_cast<int>(row.kind) << QString::fromLatin1(row.name) << row.act;
    }

    void mainWindowRefuses() {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(Act, act);
        const auto special = static_cast<Special>(kind);
        const std::filesystem::path path = make(special, name.toStdString());
        RecordingOutput output;
        harmovik::TuningSession session;
        harmovik::ClipPhrasePlayer player(output);
        TForm1 form(session, player);
        // The Scala save is chosen as the scale; its mapping is the special one.
        const QString answer =
            name.endsWith(QLatin1String(".kbm")) ? qs(folder->path() / "pipe.scl") : qs(path);
        form.setFileChooser(
            [&](FileDialogKind, const QString &, const QString &) { return answer; });
        QVERIFY(harmovik::testing::ShowExposed(form));
        const auto table = session.table();
        const QString shownName = form.tuningName();

        WindowWatch watch(path);
        const auto seen = harmovik::testing::closeNextMessageBox();
        act(form);
        QTRY_VERIFY(seen->shown);
        QVERIFY(!watch.froze());
        verifyRefusal(seen->text, path, special);
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QVERIFY(session.table() == table);
        QCOMPARE(form.tuningName(), shownName);
        verifyFolderUntouched(path);
    }

    void dropOfAFifoRefused() {
        const std::filesystem::path path = make(Special::Fifo, "dropped.scl");
        RecordingOutput output;
        harmovik::TuningSession session;
        harmovik::ClipPhrasePlayer player(output);
        TForm1 form(session, player);
        QVERIFY(harmovik::testing::ShowExposed(form));
        const auto table = session.table();
        WindowWatch watch(path);
        const auto seen = harmovik::testing::closeNextMessageBox();
        dropOnto(form, qs(path));
        QTRY_VERIFY(seen->shown);
        QVERIFY(!watch.froze());
        verifyRefusal(seen->text, path, Special::Fifo);
        QVERIFY(session.table() == table);
    }

    // Qt's own save dialog refuses the FIFO typed into it before it asks
    // whether the file may be replaced, and stays open.
    void saveDialogRefusesBeforeTheQuestion() {
        const std::filesystem::path path = make(Special::Fifo, "take.wav");
        RecordingOutput output;
        harmovik::TuningSession session;
        harmovik::ClipPhrasePlayer player(output);
        TForm1 form(session, player);
        QVERIFY(harmovik::testing::ShowExposed(form));
        WindowWatch watch(path);
        FileDialogDriver driver(qs(path));
        trigger(form, "actGemSkalaWav");
        QTRY_VERIFY(driver.cancelled);
        QVERIFY(!watch.froze());
        QCOMPARE(driver.boxes.size(), 1);
        QVERIFY2(driver.boxes.front().startsWith(QStringLiteral("SpecialFileRefusal: ")),
                 qPrintable(driver.boxes.front()));
        verifyRefusal(driver.boxes.front(), path, Special::Fifo);
        verifyFolderUntouched(path);
    }

    // The intervals window's CSV, image and compared file through its dialogs.
    void intervalsWindowRefuses_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("entry"); // 0 CSV, 1 image, 2 compare
        QTest::newRow("CSV") << QStringLiteral("pipe.csv") << 0;
        QTest::newRow("image") << QStringLiteral("pipe.svg") << 1;
        QTest::newRow("compared scale") << QStringLiteral("pipe.scl") << 2;
    }

    void intervalsWindowRefuses() {
        QFETCH(QString, name);
        QFETCH(int, entry);
        const std::filesystem::path path = make(Special::Fifo, name.toStdString());
        harmovik::TuningSession session;
        harmovik::testing::RecordingHeldChord player;
        harmovik::IntervalsWindow window(session, player);
        QVERIFY(harmovik::testing::ShowExposed(window));
        WindowWatch watch(path);
        FileDialogDriver driver(qs(path));
        if (entry == 0)
            window.saveCsv();
        else if (entry == 1)
            window.saveImage();
        else
            window.compareBox()->setCurrentIndex(
                window.compareBox()->findText(QStringLiteral("Fra fil...")));
        QTRY_VERIFY(driver.cancelled);
        QVERIFY(!watch.froze());
        QCOMPARE(driver.boxes.size(), 1);
        verifyRefusal(driver.boxes.front(), path, Special::Fifo);
        QCOMPARE(window.comparedName(), QString());
        verifyFolderUntouched(path);
    }

    // The listening window says so where it tells why a file is not used.
    void listeningWindowRefuses() {
        const std::filesystem::path path = make(Special::Fifo, "pipe.scl");
        harmovik::TuningSession session;
        harmovik::ListeningSettings settings;
        ListeningWindow window(session, settings,
                               std::make_unique<harmovik::testing::RecordingHeldChord>());
        window.setFileChooser([&](QWidget *) { return qs(path); });
        QVERIFY(harmovik::testing::ShowExposed(window));
        const QString before = window.titleOf(ListeningWindow::Side::A);
        WindowWatch watch(path);
        auto *box = window.findChildren<QComboBox *>().front();
        box->setCurrentIndex(box->findText(QStringLiteral("Fra fil...")));
        QVERIFY(!watch.froze());
        QLabel *status = nullptr;
        for (QLabel *label : window.findChildren<QLabel *>())
            if (label->text().startsWith(QStringLiteral("Filen kan ikke bruges")))
                status = label;
        QVERIFY(status);
        verifyRefusal(status->text(), path, Special::Fifo);
        QCOMPARE(window.titleOf(ListeningWindow::Side::A), before);
    }
};

QTEST_MAIN(SpecialFilesTest)
#include "special_files_test.moc"
