#include "bare_sine_client.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace harmovik::bench {

namespace {

using Clock = std::chrono::steady_clock;

struct SinkRate {
    pa_threaded_mainloop *loop;
    int rate = 0;
    bool done = false;
};

void OnServerInfo(pa_context *, const pa_server_info *info, void *userdata) {
    auto *query = static_cast<SinkRate *>(userdata);
    query->rate = info != nullptr ? static_cast<int>(info->sample_spec.rate) : 0;
}

void OnSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *userdata) {
    auto *query = static_cast<SinkRate *>(userdata);
    if (info != nullptr && eol == 0)
        query->rate = static_cast<int>(info->sample_spec.rate);
    if (eol != 0) {
        query->done = true;
        pa_threaded_mainloop_signal(query->loop, 0);
    }
}

// Waits on the loop (its lock held) until `done()` or five seconds pass.
template <typename Condition> bool WaitLocked(pa_threaded_mainloop *loop, Condition done) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        pa_threaded_mainloop_unlock(loop);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pa_threaded_mainloop_lock(loop);
    }
    return true;
}

} // namespace

BareSineClient::BareSineClient(std::string serverName) : serverName_(std::move(serverName)) {}

BareSineClient::~BareSineClient() {
    if (loop_ == nullptr)
        return;
    pa_threaded_mainloop_lock(loop_);
    if (stream_ != nullptr) {
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
    }
    if (context_ != nullptr) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

void BareSineClient::onContextState(pa_context *, void *self) {
    pa_threaded_mainloop_signal(static_cast<BareSineClient *>(self)->loop_, 0);
}

void BareSineClient::onStreamState(pa_stream *, void *self) {
    pa_threaded_mainloop_signal(static_cast<BareSineClient *>(self)->loop_, 0);
}

void BareSineClient::onUnderflow(pa_stream *, void *self) {
    ++static_cast<BareSineClient *>(self)->underruns_;
}

void BareSineClient::onWrite(pa_stream *s, std::size_t bytes, void *userdata) {
    auto *self = static_cast<BareSineClient *>(userdata);
    void *data = nullptr;
    std::size_t size = bytes;
    if (pa_stream_begin_write(s, &data, &size) < 0 || data == nullptr)
        return;
    auto *out = static_cast<float *>(data);
    const double step = self->hz_.load(std::memory_order_relaxed) / self->rate_;
    const std::size_t frames = size / sizeof(float);
    for (std::size_t i = 0; i < frames; ++i) {
        out[i] =
            static_cast<float>(self->amplitude_ * std::sin(2 * std::numbers::pi * self->phase_));
        self->phase_ += step;
        if (self->phase_ >= 1)
            self->phase_ -= 1;
    }
    pa_stream_write(s, data, frames * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
}

bool BareSineClient::start(double hz, double amplitude) {
    hz_ = hz;
    amplitude_ = amplitude;
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr || pa_threaded_mainloop_start(loop_) < 0)
        return false;
    pa_threaded_mainloop_lock(loop_);
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Harmovik floor");
    pa_context_set_state_callback(context_, &BareSineClient::onContextState, this);
    bool ok = pa_context_connect(context_, serverName_.c_str(), PA_CONTEXT_NOFLAGS, nullptr) >= 0 &&
              WaitLocked(loop_,
                         [&] {
                             const pa_context_state_t state = pa_context_get_state(context_);
                             return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
                         }) &&
              pa_context_get_state(context_) == PA_CONTEXT_READY;
    if (ok) {
        SinkRate query{loop_};
        pa_operation_unref(pa_context_get_server_info(context_, OnServerInfo, &query));
        WaitLocked(loop_, [&] { return query.rate != 0; });
        pa_operation_unref(
            pa_context_get_sink_info_by_name(context_, "@DEFAULT_SINK@", OnSinkInfo, &query));
        WaitLocked(loop_, [&] { return query.done; });
        rate_ = query.rate > 0 ? query.rate : 48000;

        pa_sample_spec format{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(rate_), 1};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(10000, &format));
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(2500, &format));
        attr.fragsize = static_cast<std::uint32_t>(-1);
        stream_ = pa_stream_new(context_, "Floor sine", &format, nullptr);
        pa_stream_set_state_callback(stream_, &BareSineClient::onStreamState, this);
        pa_stream_set_write_callback(stream_, &BareSineClient::onWrite, this);
        pa_stream_set_underflow_callback(stream_, &BareSineClient::onUnderflow, this);
        ok = pa_stream_connect_playback(stream_, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr,
                                        nullptr) >= 0 &&
             WaitLocked(loop_,
                        [&] {
                            const pa_stream_state_t state = pa_stream_get_state(stream_);
                            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
                        }) &&
             pa_stream_get_state(stream_) == PA_STREAM_READY;
    }
    pa_threaded_mainloop_unlock(loop_);
    return ok;
}

} // namespace harmovik::bench
