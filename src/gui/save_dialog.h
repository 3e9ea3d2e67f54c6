// The dialog a file is saved through: Qt's own, never the platform's, so
// that the suffix is added before anything is checked and it speaks the
// window's language; and one question for every file a save would replace.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

namespace harmovik {

// What a save writes.
struct SaveKind {
    QString suffix;           // "wav", "scl": added when the name has another one
    bool withMapping = false; // a scale: its keyboard mapping is written beside it
};

// The name given with the kind's suffix: "take1" becomes "take1.wav", and so
// does "take.1"; "TAKE1.WAV" stays as it is.
QString WithSuffix(const QString &name, const QString &suffix);

// Every file a save to `chosen` writes, the named file first.
QStringList SaveTargets(const QString &chosen, const SaveKind &kind);

// Those of `targets` that are there already (a dangling link counts: the
// save would write through it).
QStringList FilesAlreadyThere(const QStringList &targets);

// Asks once whether all of `existing` may be replaced; true for yes.
bool ConfirmReplacing(QWidget *parent, const QStringList &existing);

class SaveDialog : public QFileDialog {
    Q_OBJECT

public:
    SaveDialog(QWidget *parent, const QString &caption, const QString &folder,
               const QString &filter, SaveKind kind);

    // The file chosen, with its suffix; empty when cancelled.
    QString chosenFile() const;

    void accept() override;

private:
    SaveKind kind_;
};

} // namespace harmovik
