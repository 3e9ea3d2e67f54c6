// The yardstick for Harmovik's start-up: the smallest Qt Widgets program that
// shows a window, started and measured the same way.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("Harmovik"));
    window.setWindowTitle(QStringLiteral("minimal"));
    window.resize(320, 200);
    window.show();
    return QApplication::exec();
}
