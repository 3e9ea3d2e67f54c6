#include "core/scala_paths.h"

#include "core/file_io.h"
#include "core/scala_error.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace harmovik {

namespace {

bool HasSuffix(const std::filesystem::path &path, std::string_view suffix) {
    std::string text = path.extension().string();
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text == suffix;
}

[[noreturn]] void Refuse(ScalaReason reason, const std::filesystem::path &path,
                         std::int64_t files = 0) {
    ScalaProblem problem;
    problem.reason = reason;
    problem.fileName = path.filename().string();
    problem.files = files;
    throw ScalaError(problem);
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
        if (name.stem() != scale.stem() || !HasSuffix(name, ".kbm"))
            continue;
        const std::filesystem::path candidate = scale.has_parent_path() ? folder / name : name;
        // Of several spellings, the first in byte order, so the choice does
        // not depend on the order the folder lists them in.
        if (IsRegularFile(candidate) && (!found || candidate < *found))
            found = candidate;
    }
    return found;
}

bool IsMappingBeside(const std::filesystem::path &scale, const std::filesystem::path &file) {
    if (file.stem() != scale.stem() || !HasSuffix(file, ".kbm"))
        return false;
    const auto folder = [](const std::filesystem::path &path) {
        return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    };
    return IsSameFile(folder(scale), folder(file));
}

ScalaFiles SortScalaFiles(std::span<const std::filesystem::path> paths) {
    if (paths.size() > 2)
        Refuse(ScalaReason::TooManyFiles, {}, static_cast<std::int64_t>(paths.size()));
    std::optional<std::filesystem::path> scale;
    std::optional<std::filesystem::path> mapping;
    for (const std::filesystem::path &path : paths) {
        if (HasSuffix(path, ".scl")) {
            if (scale)
                Refuse(ScalaReason::TwoScales, path);
            scale = path;
        } else if (HasSuffix(path, ".kbm")) {
            if (mapping)
                Refuse(ScalaReason::TwoMappings, path);
            mapping = path;
        } else {
            Refuse(ScalaReason::NotAScalaFile, path);
        }
    }
    if (!scale) {
        if (mapping)
            Refuse(ScalaReason::MappingWithoutScale, *mapping);
        Refuse(ScalaReason::NoFiles, {});
    }
    return ScalaFiles{*scale, mapping};
}

ScalaFiles ScalaFilesToOpen(std::span<const std::filesystem::path> paths) {
    ScalaFiles files = SortScalaFiles(paths);
    if (!files.mapping)
        files.mapping = FindMappingBeside(files.scale);
    return files;
}

} // namespace harmovik
