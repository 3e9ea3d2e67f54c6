// File names as the window handles them: kept as the bytes the system gave
// (a name need not be valid UTF-8), shown with replacement characters only
// where a person reads them, and told apart by their suffix.
#pragma once

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace harmovik {

// The path a name typed or chosen in the window stands for.
std::filesystem::path PathFromText(const QString &text);
// A path as a message or tool tip shows it; bytes that are no character
// become U+FFFD there, and only there.
QString ShownPath(const std::filesystem::path &path);

// A suffix compared without regard to letter case: ".scl", ".kbm", ".wav".
bool HasSuffix(const std::filesystem::path &path, const char *suffix);
bool IsScaleName(const std::filesystem::path &path);
bool IsMappingName(const std::filesystem::path &path);

// The files a tuning is read from.
struct TuningFiles {
    std::optional<std::filesystem::path> scale;
    std::optional<std::filesystem::path> mapping; // nothing: the one beside the scale, if any
};

enum class TuningFilesProblem {
    None,
    MappingWithoutScale, // a .kbm alone
    TwoScales,
    TwoMappings,
    TooMany, // more than a scale and a mapping
};

struct SortedTuningFiles {
    TuningFiles files;
    TuningFilesProblem problem = TuningFilesProblem::None;
    // The file the problem is about: the lone mapping, or the second file
    // of one kind.
    std::filesystem::path named;
};

// Sorts the files given in any order: a .kbm is the mapping, a .scl the
// scale, whatever their places; a file with another suffix (a pipe, a
// process's output) takes the place still free, the scale's first.
SortedTuningFiles SortTuningFiles(const std::vector<std::filesystem::path> &paths);

// The mapping saved beside a scale: the same base name with ".kbm", which
// is the one reading the scale back finds first.
std::filesystem::path PartnerMapping(const std::filesystem::path &scale);

} // namespace harmovik
