#include "gui/file_names.h"

#include <QFile>

#include <string>

namespace harmovik {

std::filesystem::path PathFromText(const QString &text) {
#ifdef _WIN32
    return std::filesystem::path(text.toStdWString());
#else
    const QByteArray bytes = QFile::encodeName(text);
    return std::filesystem::path(
        std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
#endif
}

QString ShownPath(const std::filesystem::path &path) {
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    // Decoded as the window toolkit decodes names, with U+FFFD for every
    // byte that is no part of a character.
    const std::string &bytes = path.native();
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
#endif
}

bool HasSuffix(const std::filesystem::path &path, const char *suffix) {
    const std::string extension = path.extension().string();
    const std::string wanted = suffix;
    if (extension.size() != wanted.size())
        return false;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        char c = extension[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != wanted[i])
            return false;
    }
    return true;
}

bool IsScaleName(const std::filesystem::path &path) {
    return HasSuffix(path, ".scl");
}

bool IsMappingName(const std::filesystem::path &path) {
    return HasSuffix(path, ".kbm");
}

SortedTuningFiles SortTuningFiles(const std::vector<std::filesystem::path> &paths) {
    SortedTuningFiles sorted;
    if (paths.size() > 2) {
        sorted.problem = TuningFilesProblem::TooMany;
        sorted.named = paths[2];
        return sorted;
    }
    // The named kinds first, so that a file of another kind finds the place
    // they leave.
    std::vector<std::filesystem::path> others;
    for (const std::filesystem::path &path : paths) {
        if (IsMappingName(path)) {
            if (sorted.files.mapping) {
                sorted.problem = TuningFilesProblem::TwoMappings;
                sorted.named = path;
                return sorted;
            }
            sorted.files.mapping = path;
        } else if (IsScaleName(path)) {
            if (sorted.files.scale) {
                sorted.problem = TuningFilesProblem::TwoScales;
                sorted.named = path;
                return sorted;
            }
            sorted.files.scale = path;
        } else {
            others.push_back(path);
        }
    }
    for (const std::filesystem::path &path : others) {
        if (!sorted.files.scale)
            sorted.files.scale = path;
        else
            sorted.files.mapping = path;
    }
    if (sorted.files.mapping && !sorted.files.scale) {
        sorted.problem = TuningFilesProblem::MappingWithoutScale;
        sorted.named = *sorted.files.mapping;
    }
    return sorted;
}

std::filesystem::path PartnerMapping(const std::filesystem::path &scale) {
    std::filesystem::path mapping = scale;
    mapping.replace_extension(".kbm");
    return mapping;
}

} // namespace harmovik
