// Which files a tuning is read from: a scale and, where there is one, the
// keyboard mapping that goes with it. One rule for every way a file comes in:
// the window's dialog, a drop, the command line and the display-free modes.
#pragma once

#include <filesystem>
#include <optional>
#include <span>

namespace harmovik {

// The keyboard mapping that goes with `scale` when none is named: the file in
// the same folder with the scale's base name and the suffix .kbm in any
// letter case ("UP.SCL" finds "UP.KBM", "tune.scl" finds "tune.Kbm"). An
// exact lower-case "NAME.kbm" wins over other spellings. Nothing when there
// is no such regular file (or link to one).
std::optional<std::filesystem::path> FindMappingBeside(const std::filesystem::path &scale);

// Whether `file` is, or once written would be, a keyboard mapping that goes
// with `scale`: in the same folder (however either is spelt), with the
// scale's base name and the suffix .kbm in any letter case. Whether it
// exists or not: an output given that name would be read as the scale's
// mapping from then on.
bool IsMappingBeside(const std::filesystem::path &scale, const std::filesystem::path &file);

struct ScalaFiles {
    std::filesystem::path scale;
    std::optional<std::filesystem::path> mapping;
};

// A scale and at most one keyboard mapping, given in any order, told apart
// by their suffix in any letter case: "foo.kbm foo.scl" is the scale foo.scl
// with the mapping foo.kbm. Throws ScalaError, naming the file (its base
// name) where there is one: TooManyFiles beyond two, NotAScalaFile for
// another suffix, TwoScales, TwoMappings, MappingWithoutScale for a .kbm
// alone, NoFiles for none.
ScalaFiles SortScalaFiles(std::span<const std::filesystem::path> paths);

// SortScalaFiles, and the mapping beside the scale (FindMappingBeside) when
// none is among the paths.
ScalaFiles ScalaFilesToOpen(std::span<const std::filesystem::path> paths);

} // namespace harmovik
