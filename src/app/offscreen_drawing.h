// The window system a display-free mode that draws needs (--wheel, the
// tuning guide's PDF), without a display: Qt's offscreen platform.
#pragma once

#include <QByteArray>
#include <QGuiApplication>

#include <memory>
#include <string>
#include <vector>

namespace harmovik::cli {

// A QGuiApplication on the offscreen platform that lives as long as the
// object, with Qt's notes about its surroundings ("XDG_RUNTIME_DIR not
// set") kept off standard error. A program that already has a graphical
// application (a test's) draws in it; one with only a QCoreApplication is
// refused with RunFailure, naming `what` ("the wheel").
class OffscreenDrawing {
public:
    explicit OffscreenDrawing(const std::string &what);
    ~OffscreenDrawing();
    OffscreenDrawing(const OffscreenDrawing &) = delete;
    OffscreenDrawing &operator=(const OffscreenDrawing &) = delete;

private:
    // QGuiApplication keeps references to both for its lifetime.
    int argc_ = 1;
    std::string name_ = "harmovik";
    std::vector<char *> argv_ = {name_.data(), nullptr};
    bool hadPlatform_ = false;
    QByteArray previous_;
    std::unique_ptr<QGuiApplication> application_;
};

} // namespace harmovik::cli
