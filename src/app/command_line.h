// The program's display-free modes: everything it does without a window or a
// sound server, run before any window toolkit object exists. One grammar
// for all of them (app/display_free_mode.h says what a mode is):
//   harmovik --render PHRASE --output FILE.wav [tuning options] [...]
#pragma once

#include "app/display_free_mode.h"

#include <array>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace harmovik {

// True when the arguments name a display-free mode ("--render" among them),
// or an option only a mode takes ("--pitch"), which is refused there with
// the modes it belongs to.
bool IsDisplayFreeCommand(int argc, const char *const *argv);

// Runs the mode the arguments name and returns the exit status: 0 done (or
// help shown), 1 a file could not be read or written or a Scala file was
// refused, 2 bad arguments. Messages go to `err` as one line
// "harmovik: ...", the help and any output to standard output to `out`.
int RunDisplayFreeCommand(int argc, const char *const *argv, std::ostream &out, std::ostream &err);

// The program's one usage text, for --help: the window's command line,
// every display-free mode with its options, the tuning options, the
// built-in tunings and the keys, and the options for help and version.
std::string HelpText();

// HelpText and then the window toolkit's options (kToolkitOptions), for
// --help-all.
std::string HelpAllText();

// "harmovik VERSION", for --version.
std::string VersionText(std::string_view version);

// Writes `text` to `out` and returns the exit status: 0, or 1 with one line
// on `err` when it could not be written. `what` names it: "the help".
int PrintText(std::ostream &out, std::ostream &err, std::string_view text, std::string_view what);

// An option of the window toolkit that the window's command line lets
// through to it, with one dash: "-platform offscreen".
struct ToolkitOption {
    std::string_view name;  // "platform"
    std::string_view value; // "NAME"; empty for an option that takes none
    std::string_view help;
};
inline constexpr std::array<ToolkitOption, 17> kToolkitOptions = {{
    {"platform", "NAME", "the window system plug-in: xcb, wayland, offscreen"},
    {"platformpluginpath", "PATH", "where to look for window system plug-ins"},
    {"platformtheme", "NAME", "the desktop theme plug-in"},
    {"plugin", "NAME", "an input plug-in to load"},
    {"qwindowgeometry", "GEOMETRY", "the window's size and place: 600x400+10+10"},
    {"qwindowicon", "FILE", "the window's icon"},
    {"qwindowtitle", "TITLE", "the window's title"},
    {"display", "DISPLAY", "the X display to open"},
    {"geometry", "GEOMETRY", "as -qwindowgeometry"},
    {"style", "STYLE", "the widget style: fusion, windows"},
    {"stylesheet", "FILE", "a Qt style sheet"},
    {"session", "ID", "the session to restore"},
    {"reverse", "", "lays the window out from right to left"},
    {"widgetcount", "", "reports the widgets left at the end"},
    {"nograb", "", "never grabs the mouse or keyboard"},
    {"dograb", "", "overrides -nograb"},
    {"sync", "", "talks to the X server synchronously"},
}};

namespace cli {

// The program's modes, in the order the help lists them.
std::span<const Mode> Modes();

// The grammar over any table of modes, for the two functions above.
int RunModes(std::span<const Mode> modes, std::span<const std::string_view> args, std::ostream &out,
             std::ostream &err);
std::string UsageOf(std::span<const Mode> modes);

} // namespace cli

} // namespace harmovik
