#include "app/offscreen_drawing.h"

#include "app/display_free_mode.h"

#include <QCoreApplication>

namespace harmovik::cli {

namespace {

// Only Qt's errors reach standard error.
QtMessageHandler previousHandler = nullptr;

void KeepQtErrors(QtMsgType type, const QMessageLogContext &where, const QString &message) {
    if ((type == QtCriticalMsg || type == QtFatalMsg) && previousHandler != nullptr)
        previousHandler(type, where, message);
}

} // namespace

OffscreenDrawing::OffscreenDrawing(const std::string &what) {
    if (QCoreApplication::instance() != nullptr) {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
            throw RunFailure(what + " cannot be drawn without a graphical application");
        return;
    }
    hadPlatform_ = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    previous_ = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    previousHandler = qInstallMessageHandler(KeepQtErrors);
    application_ = std::make_unique<QGuiApplication>(argc_, argv_.data());
}

OffscreenDrawing::~OffscreenDrawing() {
    if (application_ == nullptr)
        return;
    application_.reset();
    qInstallMessageHandler(previousHandler);
    if (hadPlatform_)
        qputenv("QT_QPA_PLATFORM", previous_);
    else
        qunsetenv("QT_QPA_PLATFORM");
}

} // namespace harmovik::cli
