// Files a window will not open or save: a FIFO, a character or block device
// or a socket. Opening one blocks until another program takes the other end,
// and a write blocks again once the pipe is full, so the window's thread
// would stop repainting for as long; the command line, which has no window
// to keep alive, still reads and writes them.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <span>

class QWidget;

namespace harmovik {

// Why the window refuses `path`, in Danish and naming it, or empty when it is
// a regular file, a folder or not there (links are followed).
QString SpecialFileRefusal(const std::filesystem::path &path);
// The first refusal among `paths`, or empty.
QString SpecialFileRefusal(std::span<const std::filesystem::path> paths);
QString SpecialFileRefusal(const QStringList &paths);

// Shows the refusal of the first such file among `paths` in a message box
// over `parent`; true when one was refused.
bool RefuseSpecialFiles(QWidget *parent, const QStringList &paths);

// Qt's own file dialog that refuses such a file when it is chosen, before
// anything else is asked, and stays open for another choice.
class PlainFileDialog : public QFileDialog {
    Q_OBJECT

public:
    using QFileDialog::QFileDialog;
    void accept() override;
};

} // namespace harmovik
