// File names as the window handles them: kept as the bytes the system gave
// (a name need not be valid UTF-8) and shown with replacement characters
// only where a person reads them.
#pragma once

#include <QString>

#include <filesystem>

namespace harmovik {

// The path a name typed or chosen in the window stands for.
std::filesystem::path PathFromText(const QString &text);
// A path as a message or tool tip shows it; bytes that are no character
// become U+FFFD there, and only there.
QString ShownPath(const std::filesystem::path &path);

// The mapping saved beside a scale: the same base name with ".kbm", which
// is the one reading the scale back finds first.
std::filesystem::path PartnerMapping(const std::filesystem::path &scale);

} // namespace harmovik
