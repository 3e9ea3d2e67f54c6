// A program linked with the window library alone, each window's code pulled
// in: its link line is the library's, which the test beside it reads.
#include "gui/GuideWindow.h"
#include "gui/IntervalsWindow.h"
#include "gui/ListeningWindow.h"
#include "gui/Main.h"
#include "gui/TunerWindow.h"

#include <cstdio>

int main() {
    // The windows' code is taken from the library as it would be by the
    // program; nothing is run.
    const void *parts[] = {reinterpret_cast<const void *>(&OpenListeningWindow),
                           reinterpret_cast<const void *>(&OpenTunerWindow),
                           reinterpret_cast<const void *>(&TForm1::applicationIcon)};
    std::printf("%zu windows linked\n", sizeof parts / sizeof parts[0]);
    harmovik::IntervalsWindow *intervals = nullptr;
    harmovik::GuideWindow *guide = nullptr;
    delete intervals;
    delete guide;
    return 0;
}
