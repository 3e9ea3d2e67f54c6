// Parts of the program that pull in large libraries (the sound server's
// client, the SVG writer) are kept in modules of their own, opened with the
// dynamic loader when first needed, so that the window starts without them.
//
// A module is looked for, in this order, in the directory named by the
// environment variable HARMOVIK_MODULE_DIR, next to the running program (the
// build tree) and in the directory the modules are installed in, found from
// the installed program's own directory (e.g. /usr/bin/../lib/x86_64-linux-gnu/harmovik).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace harmovik {

struct LoadedModule {
    void *handle = nullptr; // nothing when the module could not be opened
    std::string error;      // why not, in English, naming every place tried
};

// The directories a module is looked for in, in order.
std::vector<std::string> ModuleDirectories();

// Opens the module file `fileName` (e.g. "harmovik_pulse.so") from the first
// of ModuleDirectories() that has it. A module once open stays open for the
// rest of the run.
LoadedModule OpenModule(std::string_view fileName);

// The address of `symbol` in an open module; nothing, with `error` set,
// when it has none.
void *ModuleSymbol(const LoadedModule &module, const char *symbol, std::string &error);

// Opens a library of the system (e.g. "libfftw3.so.3") by the loader's own
// search, as a program linked to it would find it.
LoadedModule OpenSystemLibrary(const char *soname);

} // namespace harmovik
