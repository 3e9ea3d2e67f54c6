#include "core/scala_paths.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace harmovik {

namespace {

bool IsKeyboardMappingSuffix(const std::filesystem::path &extension) {
    std::string text = extension.string();
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text == ".kbm";
}

bool IsRegularFile(const std::filesystem::path &path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

std::optional<std::filesystem::path> FindMappingBeside(const std::filesystem::path &scale) {
    std::filesystem::path exact = scale;
    exact.replace_extension(".kbm");
    if (IsRegularFile(exact))
        return exact;

    const std::filesystem::path folder =
        scale.has_parent_path() ? scale.parent_path() : std::filesystem::path(".");
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return std::nullopt;
    std::optional<std::filesystem::path> found;
    for (const std::filesystem::directory_entry &entry : entries) {
        const std::filesystem::path name = entry.path().filename();
        if (name.stem() != scale.stem() || !IsKeyboardMappingSuffix(name.extension()))
            continue;
        const std::filesystem::path candidate = scale.has_parent_path() ? folder / name : name;
        // Of several spellings, the first in byte order, so the choice does
        // not depend on the order the folder lists them in.
        if (IsRegularFile(candidate) && (!found || candidate < *found))
            found = candidate;
    }
    return found;
}

} // namespace harmovik
