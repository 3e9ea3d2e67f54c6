/*
 * Opens shared libraries at run time and looks up their symbols, reporting failure as text beside
 * a null handle or address. OpenModule tries the directories of ModuleDirectories in order, while
 * OpenSystemLibrary leaves the search to the dynamic loader. ModuleSymbol takes the result of
 * either. Nothing here closes a handle.
 */
#include "core/loadable_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

// Where the modules are installed, from the installed program's directory.
#ifndef HARMOVIK_MODULE_DIR_FROM_PROGRAM
#define HARMOVIK_MODULE_DIR_FROM_PROGRAM "../lib/harmovik" // set by the build
#endif

namespace harmovik {

namespace {

std::string ProgramDirectory() {
    std::error_code failed;
    // The link names the running executable whatever the working directory is. An empty result
    // makes ModuleDirectories leave out both directories derived from it.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed)
        return {};
    return program.parent_path().string();
}

std::string LoaderError() {
    const char *text = dlerror();
    return text != nullptr ? std::string(text) : std::string("unknown error");
}

} // namespace

std::vector<std::string> ModuleDirectories() {
    std::vector<std::string> directories;
    // The order is the priority, so the variable overrides the other places. Set but empty counts
    // as unset.
    if (const char *chosen = std::getenv("HARMOVIK_MODULE_DIR"); chosen != nullptr && *chosen)
        directories.emplace_back(chosen);
    if (const std::string program = ProgramDirectory(); !program.empty()) {
        directories.push_back(program);
        // With the default macro, /usr/bin becomes /usr/lib/harmovik; the ".." is folded as text,
        // without consulting the disk.
        directories.push_back((std::filesystem::path(program) / HARMOVIK_MODULE_DIR_FROM_PROGRAM)
                                  .lexically_normal()
                                  .string());
    }
    return directories;
}

LoadedModule OpenModule(std::string_view fileName) {
    LoadedModule module;
    std::string tried;
    for (const std::string &directory : ModuleDirectories()) {
        const std::filesystem::path file = std::filesystem::path(directory) / fileName;
        // Only a missing file moves the search on. The first one present decides, so its load
        // error is reported, not hidden by a later directory.
        if (access(file.c_str(), F_OK) != 0) {
            tried += (tried.empty() ? "" : ", ") + file.string();
            continue;
        }
        // RTLD_NOW makes an unresolved function fail here, not at its first call; RTLD_LOCAL keeps
        // the module's symbols from libraries loaded later.
        module.handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module.handle == nullptr)
            module.error = LoaderError();
        return module;
    }
    module.error = std::string(fileName) + " not found (looked for " + tried + ")";
    return module;
}

void *ModuleSymbol(const LoadedModule &module, const char *symbol, std::string &error) {
    // A null handle must not reach dlsym, which may take it as a request to search the whole
    // program. The reason the opening failed is passed on instead.
    if (module.handle == nullptr) {
        error = module.error;
        return nullptr;
    }
    dlerror(); // clear an earlier error, so that the next one is this lookup's
    void *address = dlsym(module.handle, symbol);
    if (address == nullptr)
        error = LoaderError();
    return address;
}

LoadedModule OpenSystemLibrary(const char *soname) {
    LoadedModule library;
    library.handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library.handle == nullptr)
        library.error = LoaderError();
    return library;
}

} // namespace harmovik
