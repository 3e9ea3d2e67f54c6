#include "gui/special_files.h"

#include "gui/file_names.h"
#include "gui/program_name.h"

#include <QFileInfo>
#include <QMessageBox>

#include <system_error>

namespace harmovik {

namespace {

// What such a file is, as the refusal names it; empty for any other file.
QString SpecialKind(const std::filesystem::path &path) {
    std::error_code error;
    switch (std::filesystem::status(path, error).type()) {
    case std::filesystem::file_type::fifo:
        return QStringLiteral("et navngivet rør (FIFO)");
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
        return QStringLiteral("en enhed");
    case std::filesystem::file_type::socket:
        return QStringLiteral("en sokkel (socket)");
    default:
        return {};
    }
}

} // namespace

QString SpecialFileRefusal(const std::filesystem::path &path) {
    const QString kind = SpecialKind(path);
    if (kind.isEmpty())
        return {};
    return ShownPath(path) + QStringLiteral(": det er ") + kind +
           QStringLiteral(", ikke en almindelig fil. Vinduet åbner og gemmer kun almindelige "
                          "filer; vælg en anden.");
}

QString SpecialFileRefusal(std::span<const std::filesystem::path> paths) {
    for (const std::filesystem::path &path : paths)
        if (QString refusal = SpecialFileRefusal(path); !refusal.isEmpty())
            return refusal;
    return {};
}

QString SpecialFileRefusal(const QStringList &paths) {
    for (const QString &path : paths)
        if (QString refusal = SpecialFileRefusal(PathFromText(path)); !refusal.isEmpty())
            return refusal;
    return {};
}

bool RefuseSpecialFiles(QWidget *parent, const QStringList &paths) {
    const QString refusal = SpecialFileRefusal(paths);
    if (refusal.isEmpty())
        return false;
    QMessageBox box(QMessageBox::Critical, ProgramName(), refusal, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("SpecialFileRefusal"));
    // The name is shown as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return true;
}

void PlainFileDialog::accept() {
    const QStringList files = selectedFiles();
    if (!files.isEmpty() && !QFileInfo(files.front()).isDir() && RefuseSpecialFiles(this, files))
        return;
    QFileDialog::accept();
}

} // namespace harmovik
