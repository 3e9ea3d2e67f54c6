// Which files a tuning is read from: a scale and, where there is one, the
// keyboard mapping that goes with it. One rule for every way a file comes in:
// the window's dialog, a drop, the command line and the display-free modes.
#pragma once

#include <filesystem>
#include <optional>

namespace harmovik {

// The keyboard mapping that goes with `scale` when none is named: the file in
// the same folder with the scale's base name and the suffix .kbm in any
// letter case ("UP.SCL" finds "UP.KBM", "tune.scl" finds "tune.Kbm"). An
// exact lower-case "NAME.kbm" wins over other spellings. Nothing when there
// is no such regular file (or link to one).
std::optional<std::filesystem::path> FindMappingBeside(const std::filesystem::path &scale);

} // namespace harmovik
