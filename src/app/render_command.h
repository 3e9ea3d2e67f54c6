// The program's command-line mode that writes a phrase to a WAV file without
// opening a window or using a sound server:
//   harmovik --render scale|triad|cadence --output FILE.wav [options]
#pragma once

#include <ostream>
#include <string>

namespace harmovik {

// True when the arguments ask for the render mode (a "--render" among them),
// which must then run before any window toolkit object exists.
bool IsRenderCommand(int argc, const char *const *argv);

// Runs the render mode and returns the exit status: 0 written (or help
// shown), 1 a file could not be read or written or a Scala file was refused,
// 2 bad arguments. Messages go to `err` as one line "harmovik: ...", the help
// and a WAV written to "-" to `out`.
int RunRenderCommand(int argc, const char *const *argv, std::ostream &out, std::ostream &err);

// The help of the render mode: the phrases, every option, the built-in
// tunings and the keys.
std::string RenderUsage();

} // namespace harmovik
