// A GoogleTest fixture for tests through a private sound server: the server
// started for each test and stopped by its PID after it, also after a
// failure, and a recorder of its monitor while the test listens.
#pragma once

#include "sound/private_sound_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace harmovik::soundtest {

class SoundServerTest : public ::testing::Test {
protected:
    void SetUp() override { startServer(); }
    void TearDown() override {
        recorder_.reset();
        server_.reset();
    }

    // A fresh server, its sink at the clips' format or at `rate` in
    // `format` (a PulseAudio sample format name).
    void startServer() { startServer(std::make_unique<PrivateSoundServer>()); }
    void startServer(int rate, const std::string &format) {
        startServer(std::make_unique<PrivateSoundServer>(rate, format));
    }

    MonitorRecorder &startRecorder() {
        recorder_ = std::make_unique<MonitorRecorder>(*server_);
        std::string why;
        EXPECT_TRUE(recorder_->start(why)) << why;
        return *recorder_;
    }
    // The recording once the recorder has flushed what it heard.
    std::vector<std::uint8_t> finishRecording() {
        recorder_->waitForTrailingSilence(2000, std::chrono::seconds(5));
        std::vector<std::uint8_t> recording = recorder_->stop();
        recorder_.reset();
        return recording;
    }

    std::unique_ptr<PrivateSoundServer> server_;
    std::unique_ptr<MonitorRecorder> recorder_;

private:
    void startServer(std::unique_ptr<PrivateSoundServer> server) {
        recorder_.reset();
        server_ = std::move(server);
        std::string why;
        ASSERT_TRUE(server_->start(why)) << why;
    }
};

} // namespace harmovik::soundtest
