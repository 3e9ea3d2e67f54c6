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

std::filesystem::path PartnerMapping(const std::filesystem::path &scale) {
    std::filesystem::path mapping = scale;
    mapping.replace_extension(".kbm");
    return mapping;
}

} // namespace harmovik
