#include "gui/save_dialog.h"

#include "gui/file_names.h"
#include "gui/program_name.h"
#include "gui/special_files.h"

#include <QFileInfo>
#include <QMessageBox>

#include <filesystem>
#include <system_error>
#include <utility>

namespace harmovik {

QString WithSuffix(const QString &name, const QString &suffix) {
    if (QFileInfo(name).suffix().compare(suffix, Qt::CaseInsensitive) == 0)
        return name;
    return name + QLatin1Char('.') + suffix;
}

QStringList SaveTargets(const QString &chosen, const SaveKind &kind) {
    const QString file = WithSuffix(chosen, kind.suffix);
    QStringList targets{file};
    if (kind.withMapping)
        targets << ShownPath(PartnerMapping(PathFromText(file)));
    return targets;
}

QStringList FilesAlreadyThere(const QStringList &targets) {
    QStringList existing;
    for (const QString &target : targets) {
        std::error_code error;
        const auto status = std::filesystem::symlink_status(PathFromText(target), error);
        if (!error && status.type() != std::filesystem::file_type::not_found)
            existing << target;
    }
    return existing;
}

bool ConfirmReplacing(QWidget *parent, const QStringList &existing) {
    if (existing.isEmpty())
        return true;
    const QString text =
        existing.size() == 1
            ? QStringLiteral("Filen findes allerede:\n\n%1\n\nVil du erstatte den?")
                  .arg(existing.front())
            : QStringLiteral("Disse filer findes allerede:\n\n%1\n\nVil du erstatte dem?")
                  .arg(existing.join(QLatin1Char('\n')));
    QMessageBox question(QMessageBox::Warning, ProgramName(), text,
                         QMessageBox::Yes | QMessageBox::No, parent);
    question.setObjectName(QStringLiteral("ReplaceQuestion"));
    // File names are shown as they are, never as markup.
    question.setTextFormat(Qt::PlainText);
    question.setDefaultButton(QMessageBox::No);
    return question.exec() == QMessageBox::Yes;
}

SaveDialog::SaveDialog(QWidget *parent, const QString &caption, const QString &folder,
                       const QString &filter, SaveKind kind)
    : QFileDialog(parent, caption, folder, filter), kind_(std::move(kind)) {
    setObjectName(QStringLiteral("SaveDialog"));
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setDefaultSuffix(kind_.suffix);
    // The question below covers the named file and its mapping in one go.
    setOption(QFileDialog::DontConfirmOverwrite);
}

QString SaveDialog::chosenFile() const {
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : WithSuffix(files.front(), kind_.suffix);
}

void SaveDialog::accept() {
    const QStringList files = selectedFiles();
    // A folder typed or chosen is opened, as the dialog does by itself.
    if (files.isEmpty() || QFileInfo(files.front()).isDir()) {
        QFileDialog::accept();
        return;
    }
    // A FIFO, device or socket is refused before anything is asked, and
    // answered no, the dialog stays open for another name.
    const QStringList targets = SaveTargets(files.front(), kind_);
    if (RefuseSpecialFiles(this, targets) || !ConfirmReplacing(this, FilesAlreadyThere(targets)))
        return;
    QFileDialog::accept();
}

} // namespace harmovik
