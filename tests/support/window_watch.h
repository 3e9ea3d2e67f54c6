// A watch on the window thread for a test that offers the window a FIFO, a
// file that blocks whoever opens it until another process takes the other
// end. A timer on the window's thread beats while its event loop (or a
// dialog's) runs; a thread of the watch's own sees the beats stop for a
// second and then takes both ends of the FIFO, reading what is written into
// it, so that a window stuck in open(), read() or write() goes on and the
// test fails instead of hanging.
#pragma once

#include <QObject>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace harmovik::testing {

class WindowWatch {
public:
    explicit WindowWatch(std::filesystem::path fifo) : fifo_(std::move(fifo)) {
        beat();
        QObject::connect(&beats_, &QTimer::timeout, [this] { beat(); });
        beats_.start(20);
        watcher_ = std::thread([this] { watch(); });
    }
    ~WindowWatch() {
        stop_ = true;
        watcher_.join();
    }
    WindowWatch(const WindowWatch &) = delete;
    WindowWatch &operator=(const WindowWatch &) = delete;

    // Whether the window's thread stopped answering while watched.
    bool froze() const { return froze_; }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kFrozen = std::chrono::seconds(1);

    void beat() { lastBeat_ = Clock::now().time_since_epoch().count(); }

    void watch() {
        int reader = -1;
        while (!stop_) {
            const Clock::time_point last{Clock::duration(lastBeat_.load())};
            if (reader < 0 && Clock::now() - last > kFrozen) {
                froze_ = true;
                // A reader of our own lets a blocked writer on; a writer
                // that comes and goes lets a blocked reader on to the end.
                reader = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                const int writer = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0)
                    ::close(writer);
            }
            if (reader >= 0) {
                char drain[65536];
                while (::read(reader, drain, sizeof drain) > 0) {
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (reader >= 0)
            ::close(reader);
    }

    std::filesystem::path fifo_;
    QTimer beats_;
    std::atomic<Clock::rep> lastBeat_{0};
    std::atomic<bool> froze_{false};
    std::atomic<bool> stop_{false};
    std::thread watcher_;
};

} // namespace harmovik::testing
