// Program entry: the application, its window and the message loop.
#include "app/render_command.h"
#include "gui/Main.h"
#ifdef _WIN32
#include "audio/windows_output.h"
#else
#include "audio/pulse_output.h"
#endif

#include <QApplication>

#include <clocale>
#include <iostream>

int main(int argc, char *argv[]) {
    if (harmovik::IsRenderCommand(argc, argv)) // before any Qt object: needs no display
        return harmovik::RunRenderCommand(argc, argv, std::cout, std::cerr);
    QApplication application(argc, argv);
    // Numbers in the window follow the user's locale through QLocale; the C
    // library's own number handling stays in the neutral form.
    std::setlocale(LC_NUMERIC, "C");
    QGuiApplication::setDesktopFileName(QStringLiteral("harmovik"));
    QApplication::setWindowIcon(TForm1::applicationIcon());

#ifdef _WIN32
    harmovik::WindowsOutput output;
#else
    harmovik::PulseOutput output;
#endif
    TForm1 form(output);
    form.show();
    return QApplication::exec();
}
