#include "recording_watch.h"

#include <fstream>
#include <vector>

namespace harmovik::bench {

RecordingWatcher::RecordingWatcher(std::string path, std::uintmax_t offset, Test arrived)
    : path_(std::move(path)), offset_(offset), arrived_(std::move(arrived)),
      thread_([this] { watch(); }) {}

RecordingWatcher::~RecordingWatcher() {
    stop_ = true;
    thread_.join();
}

bool RecordingWatcher::wait(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!found_ && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return found_;
}

void RecordingWatcher::watch() {
    std::ifstream in(path_, std::ios::binary);
    std::uintmax_t position = offset_;
    std::vector<char> buffer(4096);
    while (!stop_ && !found_) {
        in.clear();
        in.seekg(static_cast<std::streamoff>(position));
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        const auto now = Clock::now();
        if (arrived_(std::span(reinterpret_cast<const std::uint8_t *>(buffer.data()), got))) {
            arrival_ = now;
            found_ = true;
            return;
        }
        position += got;
        if (got < buffer.size())
            std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
}

} // namespace harmovik::bench
