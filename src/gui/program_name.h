// The program's name as the window and its message boxes show it.
#pragma once

#include <QString>

namespace harmovik {

inline QString ProgramName() {
    return QStringLiteral("Harmovik");
}

} // namespace harmovik
