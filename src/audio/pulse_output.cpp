// Sound through the desktop's sound server with the asynchronous libpulse
// API, its main loop run from the calling thread in short steps. The window
// never calls it itself: the clip phrase player runs it on a thread of its
// own (clip_phrase_player.h).
//
// A phrase keeps one connection and one playback stream with a small buffer
// (about 40 ms) open from its first chord to its end. Each clip is written in
// pieces of about 10 ms as the server asks for them, so when play() has
// written the last piece only the last few milliseconds of the clip are still
// to be heard, and the next clip is queued right behind them: the chords
// follow one another with no gap. endPhrase() waits for the end (drain) and
// closes. A lone clip outside a phrase is opened, played, drained and closed
// within play().
//
// No wait on the server is ever longer than one step of the loop (at most
// 10 ms), so a cancel from another thread is seen at once. A server that
// makes no progress for kStallLimit (a stopped process, a socket that
// accepts and never answers) costs the rest of the phrase, with one line on
// standard error; the next phrase starts again from a new connection.

#include "audio/pulse_output.h"

#include "core/wav.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <pulse/sample.h>
#include <pulse/stream.h>

#include <algorithm>
#include <cstdio>

namespace harmovik {

namespace {

using Clock = std::chrono::steady_clock;

constexpr pa_usec_t kTargetBufferUsec = 40 * 1000; // queued ahead of the speaker
constexpr pa_usec_t kRequestUsec = 5 * 1000;       // smallest refill the server asks for
constexpr pa_usec_t kPieceUsec = 10 * 1000;        // written between two looks at a cancel
constexpr int kLongestStepUsec = 10 * 1000;        // longest wait between two looks at a cancel

// The stream format of a WAV image, or false when the server cannot play it.
bool SampleFormatOf(const WavImage &wav, pa_sample_spec &sampleFormat) {
    switch (wav.bitsPerSample) {
    case 8:
        sampleFormat.format = PA_SAMPLE_U8;
        break;
    case 16:
        sampleFormat.format = PA_SAMPLE_S16LE;
        break;
    default:
        return false;
    }
    sampleFormat.rate = wav.sampleRate;
    if (wav.channels > PA_CHANNELS_MAX)
        return false;
    sampleFormat.channels = static_cast<std::uint8_t>(wav.channels);
    return pa_sample_spec_valid(&sampleFormat) != 0;
}

std::uint32_t BytesFor(pa_usec_t usec, const pa_sample_spec &sampleFormat) {
    const std::size_t bytes = pa_usec_to_bytes(usec, &sampleFormat);
    const std::size_t frame = pa_frame_size(&sampleFormat);
    return static_cast<std::uint32_t>(std::max(bytes, frame));
}

} // namespace

// One connection to the server, its main loop and at most one stream.
// Closing never waits: the socket is closed and the server drops whatever
// was still queued.
struct PulseOutput::Connection {
    pa_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    pa_sample_spec sampleFormat{};
    // The reason a wait failed, for the line on standard error.
    int error = PA_OK;

    Connection() = default;
    ~Connection() { close(); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool contextGood() const {
        return context != nullptr && PA_CONTEXT_IS_GOOD(pa_context_get_state(context));
    }
    bool streamGood() const {
        return stream != nullptr && PA_STREAM_IS_GOOD(pa_stream_get_state(stream));
    }

    // Takes whatever the server has sent and sends what is queued, without
    // waiting; false when the loop has failed.
    bool dispatchPending() { return pa_mainloop_iterate(loop, 0, nullptr) >= 0; }

    void closeStream() {
        if (stream == nullptr)
            return;
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }
    void close() {
        closeStream();
        if (context != nullptr) {
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
        if (loop != nullptr) {
            pa_mainloop_free(loop);
            loop = nullptr;
        }
    }
};

PulseOutput::PulseOutput(std::string applicationName, std::string serverName)
    : applicationName_(std::move(applicationName)), serverName_(std::move(serverName)) {}

PulseOutput::~PulseOutput() = default;

// Steps the main loop until `done()` holds, looking at a cancel at least
// every kLongestStepUsec. Gives up after kStallLimit without `done()`.
template <typename Condition> PulseOutput::Wait PulseOutput::waitFor(Condition done) {
    Connection &c = *connection_;
    const auto start = Clock::now();
    for (;;) {
        if (done())
            return Wait::Done;
        if (!c.contextGood() || (c.stream != nullptr && !c.streamGood())) {
            c.error = pa_context_errno(c.context);
            return Wait::Failed;
        }
        if (cancelled())
            return Wait::Cancelled;
        if (Clock::now() - start >= kStallLimit)
            return Wait::Stalled;
        if (pa_mainloop_prepare(c.loop, kLongestStepUsec) < 0 || pa_mainloop_poll(c.loop) < 0 ||
            pa_mainloop_dispatch(c.loop) < 0) {
            c.error = PA_ERR_INTERNAL;
            return Wait::Failed;
        }
    }
}

void PulseOutput::report(const char *reason) {
    if (reportedFailure_)
        return;
    reportedFailure_ = true;
    std::fprintf(stderr, "harmovik: no sound: %s\n", reason);
}

// Drops the connection after a wait that did not end well. A stall gives up
// the rest of the phrase; a failed connection only the clip (the next one
// tries a new connection, which fails at once while the server is away).
void PulseOutput::giveUp(Wait why) {
    switch (why) {
    case Wait::Stalled:
        report("the sound server did not answer for 2 s");
        abandoned_ = true;
        break;
    case Wait::Failed:
        report(pa_strerror(connection_->error));
        break;
    case Wait::Cancelled:
    case Wait::Done:
        break;
    }
    connection_.reset();
}

bool PulseOutput::connect(const pa_sample_spec &sampleFormat) {
    if (!connection_) {
        connection_ = std::make_unique<Connection>();
        Connection &c = *connection_;
        c.loop = pa_mainloop_new();
        if (c.loop != nullptr)
            c.context = pa_context_new(pa_mainloop_get_api(c.loop), applicationName_.c_str());
        if (c.context == nullptr) {
            report("the sound library could not start");
            connection_.reset();
            return false;
        }
        if (pa_context_connect(c.context, serverName_.empty() ? nullptr : serverName_.c_str(),
                               PA_CONTEXT_NOFLAGS, nullptr) < 0) {
            c.error = pa_context_errno(c.context);
            giveUp(Wait::Failed);
            return false;
        }
        const Wait connected =
            waitFor([&c] { return pa_context_get_state(c.context) == PA_CONTEXT_READY; });
        if (connected != Wait::Done) {
            giveUp(connected);
            return false;
        }
    }

    Connection &c = *connection_;
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = BytesFor(kTargetBufferUsec, sampleFormat);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = BytesFor(kRequestUsec, sampleFormat);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    c.stream = pa_stream_new(c.context, "Chord", &sampleFormat, nullptr);
    if (c.stream == nullptr ||
        pa_stream_connect_playback(c.stream, nullptr, &attr,
                                   static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING |
                                                                  PA_STREAM_ADJUST_LATENCY |
                                                                  PA_STREAM_AUTO_TIMING_UPDATE),
                                   nullptr, nullptr) < 0) {
        c.error = pa_context_errno(c.context);
        giveUp(Wait::Failed);
        return false;
    }
    const Wait ready = waitFor([&c] { return pa_stream_get_state(c.stream) == PA_STREAM_READY; });
    if (ready != Wait::Done) {
        giveUp(ready);
        return false;
    }
    c.sampleFormat = sampleFormat;
    reportedFailure_ = false; // the server is back: its next failure is news
    return true;
}

// Waits until everything written has been heard.
bool PulseOutput::drain() {
    Connection &c = *connection_;
    pa_operation *operation = pa_stream_drain(c.stream, nullptr, nullptr);
    if (operation == nullptr) {
        c.error = pa_context_errno(c.context);
        giveUp(Wait::Failed);
        return false;
    }
    const Wait drained =
        waitFor([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    pa_operation_unref(operation);
    if (drained != Wait::Done) {
        giveUp(drained);
        return false;
    }
    return true;
}

// Writes a clip in pieces of kPieceUsec as the server makes room, looking at
// a cancel between them. False when the connection was lost.
bool PulseOutput::writeClip(std::span<const std::uint8_t> data) {
    Connection &c = *connection_;
    const std::size_t piece = BytesFor(kPieceUsec, c.sampleFormat);
    const std::size_t frame = pa_frame_size(&c.sampleFormat);
    for (std::size_t offset = 0; offset < data.size();) {
        const std::size_t pieceEnd = std::min(offset + piece, data.size());
        while (offset < pieceEnd) {
            const Wait room = waitFor([&c] {
                const std::size_t writable = pa_stream_writable_size(c.stream);
                return writable != static_cast<std::size_t>(-1) && writable > 0;
            });
            if (room != Wait::Done) {
                giveUp(room);
                return false;
            }
            std::size_t count = std::min(pa_stream_writable_size(c.stream), pieceEnd - offset);
            count -= count % frame;
            if (count == 0)
                count = std::min(frame, pieceEnd - offset);
            if (pa_stream_write(c.stream, data.data() + offset, count, nullptr, 0,
                                PA_SEEK_RELATIVE) < 0 ||
                !c.dispatchPending()) {
                c.error = pa_context_errno(c.context);
                giveUp(Wait::Failed);
                return false;
            }
            offset += count;
        }
        if (cancelled())
            break;
    }
    return true;
}

void PulseOutput::phraseBegun() {
    if (phraseDepth() == 1)
        abandoned_ = false;
}

void PulseOutput::phraseEnded() {
    if (phraseDepth() > 0)
        return;
    if (connection_ && connection_->stream != nullptr && !cancelled())
        drain();
    connection_.reset();
    abandoned_ = false;
}

void PulseOutput::playClip(std::span<const std::uint8_t> wavImage) {
    const std::optional<WavImage> wav = ParseWavImage(wavImage);
    pa_sample_spec sampleFormat{};
    if (!wav || !SampleFormatOf(*wav, sampleFormat))
        return; // nothing this output can play
    const std::size_t frame = pa_frame_size(&sampleFormat);
    const std::span<const std::uint8_t> data =
        wav->data.first(wav->data.size() - wav->data.size() % frame);
    if (data.empty())
        return; // an empty clip lasts no time

    if (!inPhrase())
        abandoned_ = false; // a lone clip is its own attempt
    if (abandoned_)
        return;

    if (connection_ && connection_->stream != nullptr &&
        pa_sample_spec_equal(&sampleFormat, &connection_->sampleFormat) == 0) {
        // A new format needs a new stream; the last clip ends first.
        if (!drain())
            return;
        connection_->closeStream();
    }
    if ((!connection_ || connection_->stream == nullptr) && !connect(sampleFormat))
        return;
    if (!writeClip(data))
        return;

    if (!inPhrase()) {
        if (!cancelled())
            drain();
        connection_.reset();
    }
}

} // namespace harmovik
