// Reading a Scala scale and its keyboard mapping for a window: the one way
// every window opens a tuning file. A file that cannot be used is told in
// Danish, as the window shows it; no window words the core's errors itself.
#pragma once

#include "core/scala_paths.h"
#include "core/scala_reader.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <span>

namespace harmovik {

struct LoadedScala {
    ScalaFiles files; // the scale and the mapping read with it
    ScalaTuning tuning;
};

// The tuning, or why there is none, in Danish.
struct ScalaLoad {
    std::optional<LoadedScala> loaded;
    QString refusal; // empty when loaded
};

enum class SpecialFiles { Refuse, Read };

// Reads a scale and at most one mapping, in either order, told apart by
// their suffix; with no mapping among them, the .kbm of the same base name
// beside the scale, when there is one. A mapping alone is refused as
// needing its scale; so is, unless `special` is Read (the files the command
// line named), a FIFO, device or socket, which would hold the window until
// another program took its other end.
ScalaLoad LoadScalaFiles(std::span<const std::filesystem::path> paths,
                         SpecialFiles special = SpecialFiles::Refuse);

} // namespace harmovik
