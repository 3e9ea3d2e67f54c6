// Sound through the desktop's sound server with libpulse-simple.
//
// A phrase keeps one connection and one playback stream with a small buffer
// (about 40 ms) open from its first chord to its end. Each clip is written in
// pieces of about 10 ms; writing blocks while the buffer is full, so when
// play() has written the last piece only the last few milliseconds of the
// clip are still to be heard, and the next clip is queued right behind them:
// the chords follow one another with no gap. endPhrase() waits for the end
// (drain) and closes. A lone clip outside a phrase is opened, played, drained
// and closed within play().

#include "audio/pulse_output.h"

#include "core/wav.h"

#include <pulse/error.h>
#include <pulse/sample.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cstdio>

namespace harmovik {

namespace {

constexpr pa_usec_t kTargetBufferUsec = 40 * 1000; // queued ahead of the speaker
constexpr pa_usec_t kRequestUsec = 5 * 1000;       // smallest refill the server asks for
constexpr pa_usec_t kPieceUsec = 10 * 1000;        // written between two idle() calls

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

struct PulseOutput::Stream {
    pa_simple *connection = nullptr;
    pa_sample_spec sampleFormat{};
    // The server could not be reached in this phrase: its other chords are
    // skipped at once. The next phrase tries again.
    bool unreachable = false;
    int phraseDepth = 0;

    // Closes the connection after the queued sound has been heard (drain)
    // or thrown away (flush).
    void close(bool drain) {
        if (connection == nullptr)
            return;
        int error = 0;
        if (drain)
            pa_simple_drain(connection, &error);
        else
            pa_simple_flush(connection, &error);
        pa_simple_free(connection);
        connection = nullptr;
    }

    // Drops a connection that failed, without waiting for anything.
    void drop() {
        if (connection == nullptr)
            return;
        pa_simple_free(connection);
        connection = nullptr;
    }
};

PulseOutput::PulseOutput(std::string applicationName, std::string serverName)
    : stream_(std::make_unique<Stream>()), applicationName_(std::move(applicationName)),
      serverName_(std::move(serverName)) {}

PulseOutput::~PulseOutput() {
    stream_->close(false);
}

void PulseOutput::beginPhrase() {
    if (stream_->phraseDepth++ > 0)
        return; // a phrase started from within a phrase joins it
    resetCancel();
    inPhrase_ = true;
    stream_->unreachable = false;
}

void PulseOutput::endPhrase() {
    if (stream_->phraseDepth == 0 || --stream_->phraseDepth > 0)
        return;
    inPhrase_ = false;
    stream_->close(!cancelled());
    stream_->unreachable = false;
}

void PulseOutput::play(std::span<const std::uint8_t> wavImage) {
    if (cancelled())
        return;
    const std::optional<WavImage> wav = ParseWavImage(wavImage);
    pa_sample_spec sampleFormat{};
    if (!wav || !SampleFormatOf(*wav, sampleFormat))
        return; // nothing this output can play
    const std::size_t frame = pa_frame_size(&sampleFormat);
    const std::span<const std::uint8_t> data =
        wav->data.first(wav->data.size() - wav->data.size() % frame);
    if (data.empty())
        return; // an empty clip lasts no time

    Stream &s = *stream_;
    if (!inPhrase_)
        s.unreachable = false; // a lone clip is its own attempt
    if (s.unreachable)
        return;

    if (s.connection != nullptr && pa_sample_spec_equal(&sampleFormat, &s.sampleFormat) == 0)
        s.close(true); // a new format needs a new stream; the last clip ends first
    if (s.connection == nullptr) {
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = BytesFor(kTargetBufferUsec, sampleFormat);
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = BytesFor(kRequestUsec, sampleFormat);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        int error = 0;
        s.connection = pa_simple_new(serverName_.empty() ? nullptr : serverName_.c_str(),
                                     applicationName_.c_str(), PA_STREAM_PLAYBACK, nullptr, "Chord",
                                     &sampleFormat, nullptr, &attr, &error);
        if (s.connection == nullptr) {
            s.unreachable = true;
            if (!reportedFailure_) {
                reportedFailure_ = true;
                std::fprintf(stderr, "harmovik: no sound: %s\n", pa_strerror(error));
            }
            return;
        }
        s.sampleFormat = sampleFormat;
    }

    const std::size_t piece = BytesFor(kPieceUsec, sampleFormat);
    for (std::size_t offset = 0; offset < data.size();) {
        const std::size_t count = std::min(piece, data.size() - offset);
        int error = 0;
        if (pa_simple_write(s.connection, data.data() + offset, count, &error) < 0) {
            // The server went away: this clip is lost, the next one reconnects.
            s.drop();
            if (!reportedFailure_) {
                reportedFailure_ = true;
                std::fprintf(stderr, "harmovik: no sound: %s\n", pa_strerror(error));
            }
            return;
        }
        offset += count;
        if (offset < data.size())
            idle();
        if (cancelled())
            break;
    }

    if (!inPhrase_)
        s.close(!cancelled());
}

} // namespace harmovik
