// The program's display-free modes: everything it does without a window or a
// sound server, run before any window toolkit object exists. One grammar
// for all of them (app/display_free_mode.h says what a mode is):
//   harmovik --render PHRASE --output FILE.wav [tuning options] [...]
#pragma once

#include "app/display_free_mode.h"

#include <ostream>
#include <span>
#include <string>

namespace harmovik {

// True when the arguments name a display-free mode ("--render" among them).
bool IsDisplayFreeCommand(int argc, const char *const *argv);

// Runs the mode the arguments name and returns the exit status: 0 done (or
// help shown), 1 a file could not be read or written or a Scala file was
// refused, 2 bad arguments. Messages go to `err` as one line
// "harmovik: ...", the help and any output to standard output to `out`.
int RunDisplayFreeCommand(int argc, const char *const *argv, std::ostream &out, std::ostream &err);

// The help of every display-free mode: their options, the tuning options,
// the built-in tunings and the keys.
std::string DisplayFreeUsage();

namespace cli {

// The program's modes, in the order the help lists them.
std::span<const Mode> Modes();

// The grammar over any table of modes, for the two functions above.
int RunModes(std::span<const Mode> modes, std::span<const std::string_view> args, std::ostream &out,
             std::ostream &err);
std::string UsageOf(std::span<const Mode> modes);

} // namespace cli

} // namespace harmovik
