// The held chord's stream. Everything that touches the server runs on
// libpulse's threaded main loop; the caller's thread only posts settings to
// the mailbox and, to connect or to wake a paused stream, takes the loop's
// lock for a moment (the loop holds it only while it dispatches, never
// while it waits on the server).
//
// The write callback takes the newest settings from the mailbox, applies
// them to the generator and renders what the server asked for, straight
// into the stream's own buffer. Nothing Harmovik runs on the loop takes a
// lock the caller takes or allocates: the generator and its history are
// values made with the player, and the loop hands its state and any
// failure back through atomics; the caller's thread words a failure and
// prints its line when it next looks at the status.
//
// The buffer is deep (30 ms), so that a stall of the machine of a few
// milliseconds does not empty it; a change still sounds soon because it is
// written over the sound already queued, with a relative seek back: from a
// margin ahead of what the sink plays now (the stream's interpolated time),
// and never from before what the server may already have read (a sink that
// reads ahead and does not rewind would play the old sound up to there and
// the new one after it, the phase broken). The generator's state is kept at
// the start of every written block, so the rewrite starts from the state at
// that very sample and the phase goes on without a jump. A posted change
// wakes the loop through a pipe (a write that never blocks), so it need not
// wait for the next request either. Once a chord has faded out and the
// buffer holds nothing but silence, the stream is corked, so an idle player
// costs nothing; the next start() flushes the silence and uncorks it.
//
// A watchdog on the loop gives up a connection that has not come up within
// kStallLimit, or a playing stream the server has not asked for more for as
// long (a stopped server), with one line on standard error for each run of
// failures, as the clip player does.

#include "audio/held_chord_player.h"

#include "core/phrase_score.h"
#include "core/tone_generator.h"
#include "core/tone_mailbox.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop-api.h>
#include <pulse/sample.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>

namespace harmovik {

namespace {

using Clock = std::chrono::steady_clock;

constexpr pa_usec_t kWatchdogUsec = 200 * 1000;
// Silence written after a fade before the stream is corked: more than the
// whole buffer, so that the fade itself has been heard.
constexpr pa_usec_t kSilenceBeforeCorkUsec = 50 * 1000;
constexpr int kFallbackRate = 48000;
// A change is written over the queued sound from this far ahead of what
// the sink plays now: room for the server to take it before it is heard.
constexpr pa_usec_t kRewriteMarginUsec = 5 * 1000;
// The generator's state is kept at the start of every block of at most
// this length, for as many blocks as cover the queue and the sink's share.
constexpr pa_usec_t kBlockUsec = 2500;
constexpr std::size_t kHistoryBlocks = 64;
// The rates a generator takes; a server outside them gets the fallback
// rate, which it resamples.
constexpr int kLowestRate = 1000, kHighestRate = 768000;
// Frames rendered at a time only to move the phase on.
constexpr std::size_t kScratchFrames = 512;

// Why a connection was given up; worded on the caller's thread.
enum class Fault : std::uint32_t {
    None,
    LibraryStart, // the sound library could not start
    Connect,      // cannot connect
    Ask,          // cannot ask the sound server
    OpenStream,   // cannot open a stream
    Write,        // cannot write to the stream
    ServerGone,   // the sound server went away
    Unreachable,  // cannot reach the sound server (it never came up)
    StreamEnded,  // the stream ended
    NoAnswer,     // the sound server did not answer for 2 s
};

// A failure and the server's error code in one word, so that the two are
// read together.
std::uint64_t PackFailure(Fault failure, int code) {
    return std::uint64_t{static_cast<std::uint32_t>(failure)} << 32 |
           static_cast<std::uint32_t>(code);
}

// The kind a window words the failure by.
HeldChordStatus::Failure FailureKind(std::uint64_t packed) {
    using Kind = HeldChordStatus::Failure;
    switch (static_cast<Fault>(packed >> 32)) {
    case Fault::None:
        return Kind::None;
    case Fault::LibraryStart:
        return Kind::NoSoundLibrary;
    case Fault::Connect:
    case Fault::Unreachable:
        return Kind::NotReached;
    case Fault::Ask:
    case Fault::ServerGone:
        return Kind::WentAway;
    case Fault::OpenStream:
    case Fault::Write:
    case Fault::StreamEnded:
        return Kind::StreamRefused;
    case Fault::NoAnswer:
        return Kind::NoAnswer;
    }
    return Kind::None;
}

std::string FailureText(std::uint64_t packed) {
    const auto failure = static_cast<Fault>(packed >> 32);
    const int code = static_cast<int>(static_cast<std::uint32_t>(packed & 0xFFFFFFFFu));
    const auto withCode = [&](const char *what) {
        return std::string(what) + ": " + pa_strerror(code);
    };
    switch (failure) {
    case Fault::None:
        return {};
    case Fault::LibraryStart:
        return "the sound library could not start";
    case Fault::Connect:
        return withCode("cannot connect");
    case Fault::Ask:
        return withCode("cannot ask the sound server");
    case Fault::OpenStream:
        return withCode("cannot open a stream");
    case Fault::Write:
        return withCode("cannot write to the stream");
    case Fault::ServerGone:
        return withCode("the sound server went away");
    case Fault::Unreachable:
        return withCode("cannot reach the sound server");
    case Fault::StreamEnded:
        return withCode("the stream ended");
    case Fault::NoAnswer:
        return "the sound server did not answer for 2 s";
    }
    return {};
}

std::int64_t NowTicks() {
    return Clock::now().time_since_epoch().count();
}

std::int64_t Ticks(std::chrono::milliseconds ms) {
    return std::chrono::duration_cast<Clock::duration>(ms).count();
}

} // namespace

struct HeldChordPlayer::Engine {
    std::string applicationName;
    std::string serverName;

    // The caller's side.
    std::mutex settingsMutex;
    ToneSettings settings;
    ToneMailbox mailbox;
    // The phrase: the caller's last one (with settingsMutex) and its mailbox.
    PhraseMailbox phraseMailbox;
    std::uint32_t phraseId = 0;
    bool phrasePosted = false;
    // Which failures the caller has seen, and whether the present run of
    // them has had its line on standard error.
    std::mutex reportMutex;
    std::uint64_t seenFailures = 0, seenRecoveries = 0;
    bool runReported = false;

    // The loop's side; touched only with the loop's lock held.
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    pa_time_event *watchdog = nullptr;
    std::optional<ToneGenerator> generator; // from the stream's opening on
    // Where each recently written block starts in the stream (bytes, the
    // server's write index) and the generator as it was there, so that a
    // change can be written over the queue with the phase going on.
    struct Block {
        std::int64_t start = 0;
        ToneGenerator state{kFallbackRate};
        PhraseCursor cursor;
    };
    std::array<Block, kHistoryBlocks> history{}; // a ring, oldest at historyFirst
    std::size_t historyFirst = 0, historyCount = 0;
    std::array<float, kScratchFrames> scratch{}; // rendered only to move the phase on
    std::size_t blockFrames = 0;
    pa_sample_spec format{};
    // The caller wakes the loop through this pipe, without its lock.
    int wakeRead = -1;
    std::atomic<int> wakeWrite{-1};
    pa_io_event *wakeEvent = nullptr;
    ToneSettings taken, fresh;
    std::uint32_t seen = 0;
    // The phrase as the loop plays it: the score in force, the one just
    // taken, and where the stream is in it.
    PhraseScore score, incoming;
    std::uint32_t phraseSeen = 0;
    PhraseCursor cursor;
    bool corked = false;
    std::size_t silenceWritten = 0; // bytes since the chord faded out
    std::size_t silenceBeforeCork = 0;
    bool failedThisConnection = false;
    bool reached = false; // the context came up on this connection

    // Written by the loop, read from anywhere. A failure is stored before
    // the count that announces it, and the stream's coming up counts as a
    // recovery, which ends a run of failures.
    std::atomic<State> state{State::Idle};
    std::atomic<std::uint64_t> lastFailure{PackFailure(Fault::None, 0)};
    std::atomic<std::uint64_t> failures{0};
    std::atomic<std::uint64_t> recoveries{0};
    std::atomic<int> rate{0};
    std::atomic<std::uint64_t> underruns{0};
    std::atomic<std::uint64_t> requests{0};
    std::atomic<std::int64_t> lastRequest{0};
    std::atomic<std::int64_t> connectStarted{0};
    std::atomic<std::uint32_t> phraseEnded{0}; // the id of the last phrase played out

    // --- Reporting ------------------------------------------------------------

    // Any thread: flags the failure; the caller's thread reports it.
    void flagFailure(Fault failure, int code = 0) {
        lastFailure.store(PackFailure(failure, code), std::memory_order_relaxed);
        state.store(State::Failed, std::memory_order_release);
        failures.fetch_add(1, std::memory_order_release);
    }

    // The caller's thread: one line on standard error for each run of
    // failures, the first time the caller looks after it began.
    void reportFailures() {
        const std::lock_guard lock(reportMutex);
        const std::uint64_t recovered = recoveries.load(std::memory_order_acquire);
        const std::uint64_t failed = failures.load(std::memory_order_acquire);
        if (recovered != seenRecoveries) {
            seenRecoveries = recovered;
            runReported = false;
        }
        if (failed == seenFailures)
            return;
        seenFailures = failed;
        if (runReported)
            return;
        runReported = true;
        const std::string why = FailureText(lastFailure.load(std::memory_order_relaxed));
        std::fprintf(stderr, "harmovik: no sound: %s\n", why.c_str());
    }

    // --- Connection (loop lock held) ---------------------------------------

    void closeStream() {
        if (stream == nullptr)
            return;
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream); // the server drops whatever is queued
        pa_stream_unref(stream);
        stream = nullptr;
        corked = false;
    }

    void closeConnection() {
        closeStream();
        if (watchdog != nullptr) {
            pa_threaded_mainloop_get_api(loop)->time_free(watchdog);
            watchdog = nullptr;
        }
        if (context != nullptr) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
    }

    // Gives the connection up. It is closed on the loop's next turn, not
    // from inside the callback of the very stream or context being closed.
    void fail(Fault failure, int code = 0) {
        if (failedThisConnection)
            return;
        failedThisConnection = true;
        pa_mainloop_api_once(pa_threaded_mainloop_get_api(loop), &Engine::onDeferredClose, this);
        flagFailure(failure, code);
    }

    static void onDeferredClose(pa_mainloop_api *, void *userdata) {
        auto *self = static_cast<Engine *>(userdata);
        if (self->failedThisConnection) // not since replaced by a new connection
            self->closeConnection();
    }

    bool usable() const {
        return context != nullptr && PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) &&
               !failedThisConnection;
    }

    void failWithContextError(Fault failure) {
        fail(failure, context != nullptr ? pa_context_errno(context) : PA_ERR_UNKNOWN);
    }

    bool connect() {
        closeConnection();
        failedThisConnection = false;
        reached = false;
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(loop);
        context = pa_context_new(api, applicationName.c_str());
        if (context == nullptr) {
            fail(Fault::LibraryStart);
            return false;
        }
        pa_context_set_state_callback(context, &Engine::onContextState, this);
        connectStarted = NowTicks();
        state = State::Connecting;
        if (pa_context_connect(context, serverName.empty() ? nullptr : serverName.c_str(),
                               PA_CONTEXT_NOFLAGS, nullptr) < 0) {
            failWithContextError(Fault::Connect);
            return false;
        }
        watchdog = api->time_new(api, nullptr, &Engine::onWatchdog, this);
        armWatchdog();
        return true;
    }

    void armWatchdog() {
        if (watchdog == nullptr)
            return;
        timeval when{};
        pa_timeval_add(pa_gettimeofday(&when), kWatchdogUsec);
        pa_threaded_mainloop_get_api(loop)->time_restart(watchdog, &when);
    }

    void openStream(int sampleRate) {
        if (stream != nullptr)
            return;
        if (sampleRate < kLowestRate || sampleRate > kHighestRate)
            sampleRate = kFallbackRate;
        generator.emplace(sampleRate);
        seen = 0; // the new generator takes the settings afresh
        phraseSeen = 0;
        cursor = {};
        historyFirst = historyCount = 0;
        format = {};
        format.format = PA_SAMPLE_FLOAT32NE;
        format.rate = static_cast<std::uint32_t>(sampleRate);
        format.channels = 1;
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(
            pa_usec_to_bytes(static_cast<pa_usec_t>(kTargetBuffer.count()), &format));
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(
            pa_usec_to_bytes(static_cast<pa_usec_t>(kSmallestRequest.count()), &format));
        attr.fragsize = static_cast<std::uint32_t>(-1);
        silenceBeforeCork = pa_usec_to_bytes(kSilenceBeforeCorkUsec, &format);
        blockFrames =
            std::max<std::size_t>(1, pa_usec_to_bytes(kBlockUsec, &format) / sizeof(float));
        stream = pa_stream_new(context, "Held chord", &format, nullptr);
        if (stream == nullptr) {
            failWithContextError(Fault::OpenStream);
            return;
        }
        pa_stream_set_state_callback(stream, &Engine::onStreamState, this);
        pa_stream_set_write_callback(stream, &Engine::onWrite, this);
        pa_stream_set_underflow_callback(stream, &Engine::onUnderflow, this);
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
        if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0)
            failWithContextError(Fault::OpenStream);
    }

    // From silence, a paused stream starts again without the silence it
    // still holds.
    void wake() {
        if (stream == nullptr || !corked)
            return;
        corked = false;
        silenceWritten = 0;
        historyCount = 0; // the flush moves the indices
        pa_operation *flushed = pa_stream_flush(stream, nullptr, nullptr);
        if (flushed != nullptr)
            pa_operation_unref(flushed);
        pa_operation *uncorked = pa_stream_cork(stream, 0, nullptr, nullptr);
        if (uncorked != nullptr)
            pa_operation_unref(uncorked);
        lastRequest = NowTicks();
    }

    // --- Callbacks (on the loop) -------------------------------------------

    static void onContextState(pa_context *c, void *userdata) {
        auto *self = static_cast<Engine *>(userdata);
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY: {
            self->reached = true;
            pa_operation *o = pa_context_get_server_info(c, &Engine::onServerInfo, self);
            if (o != nullptr)
                pa_operation_unref(o);
            else
                self->failWithContextError(Fault::Ask);
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            // "Went away" only of a server this connection reached.
            self->failWithContextError(self->reached ? Fault::ServerGone : Fault::Unreachable);
            break;
        default:
            break;
        }
    }

    static void onServerInfo(pa_context *c, const pa_server_info *info, void *userdata) {
        auto *self = static_cast<Engine *>(userdata);
        if (info == nullptr || info->default_sink_name == nullptr) {
            self->openStream(info != nullptr && info->sample_spec.rate > 0
                                 ? static_cast<int>(info->sample_spec.rate)
                                 : kFallbackRate);
            return;
        }
        self->rate = static_cast<int>(info->sample_spec.rate);
        pa_operation *o =
            pa_context_get_sink_info_by_name(c, info->default_sink_name, &Engine::onSinkInfo, self);
        if (o != nullptr)
            pa_operation_unref(o);
        else
            self->failWithContextError(Fault::Ask);
    }

    static void onSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *userdata) {
        auto *self = static_cast<Engine *>(userdata);
        if (info != nullptr && eol == 0) {
            self->openStream(static_cast<int>(info->sample_spec.rate));
            return;
        }
        // The list ended: without the default sink, the server's own rate.
        if (self->stream == nullptr && self->context != nullptr) {
            const int serverRate = self->rate.load();
            self->openStream(serverRate > 0 ? serverRate : kFallbackRate);
        }
    }

    static void onStreamState(pa_stream *s, void *userdata) {
        auto *self = static_cast<Engine *>(userdata);
        switch (pa_stream_get_state(s)) {
        case PA_STREAM_READY:
            self->rate = static_cast<int>(pa_stream_get_sample_spec(s)->rate);
            self->lastRequest = NowTicks();
            self->state = State::Playing;
            // The server is back: its next failure is news.
            self->recoveries.fetch_add(1, std::memory_order_release);
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            self->failWithContextError(Fault::StreamEnded);
            break;
        default:
            break;
        }
    }

    static void onWrite(pa_stream *s, std::size_t bytes, void *userdata) {
        auto *self = static_cast<Engine *>(userdata);
        self->write(s, bytes);
    }

    void write(pa_stream *s, std::size_t bytes) {
        ++requests;
        lastRequest = NowTicks();
        refresh(s, bytes);
    }

    // Takes the newest settings and writes what the server asked for. A
    // change is written over the sound already queued, from just ahead of
    // what plays now, so that it is heard within a few milliseconds however
    // deep the buffer.
    void refresh(pa_stream *s, std::size_t bytes) {
        if (!generator || failedThisConnection)
            return;
        std::int64_t offset = 0; // where the writing starts, from the write index
        const bool settingsNew = mailbox.take(fresh, seen);
        const bool phraseNew = phraseMailbox.take(incoming, phraseSeen);
        if (settingsNew || phraseNew) {
            // Put back with what was played, then the change from there.
            offset = rewind(s);
            if (settingsNew)
                taken = fresh;
            if (phraseNew)
                takePhrase();
            if (cursor.active)
                cursor.chord = PhraseCursor::kNoChord; // the chord again, as changed
            else
                generator->apply(taken);
        }
        std::size_t left = static_cast<std::size_t>(-offset) + bytes - bytes % sizeof(float);
        const pa_timing_info *timing = pa_stream_get_timing_info(s);
        const bool indexed = timing != nullptr && !timing->write_index_corrupt;
        std::int64_t at = indexed ? timing->write_index + offset : 0;
        if (!indexed)
            historyCount = 0;
        // Straight into the stream's own memory where it offers enough.
        while (left > 0) {
            void *data = nullptr;
            std::size_t size = std::min(left, blockFrames * sizeof(float));
            if (pa_stream_begin_write(s, &data, &size) < 0 || data == nullptr ||
                size < sizeof(float)) {
                failWithContextError(Fault::Write);
                return;
            }
            size =
                std::min(size - size % sizeof(float), std::min(left, blockFrames * sizeof(float)));
            if (indexed)
                remember(at);
            render(std::span<float>(static_cast<float *>(data), size / sizeof(float)));
            if (pa_stream_write(s, data, size, nullptr, offset, PA_SEEK_RELATIVE) < 0) {
                failWithContextError(Fault::Write);
                return;
            }
            offset = 0;
            at += static_cast<std::int64_t>(size);
            left -= size;
        }
        if (generator->sounding() || cursor.active) { // a phrase's rest is not the end
            silenceWritten = 0;
            return;
        }
        silenceWritten += bytes;
        if (!corked && silenceWritten >= silenceBeforeCork) {
            corked = true;
            pa_operation *o = pa_stream_cork(s, 1, nullptr, nullptr);
            if (o != nullptr)
                pa_operation_unref(o);
        }
    }

    // A phrase newer than the one playing starts from its beginning here;
    // the same one goes on where it is at its new pitches; an empty score
    // ends it.
    void takePhrase() {
        score = incoming;
        if (score.count == 0) {
            cursor = {};
            return;
        }
        if (!cursor.active || cursor.id != score.id)
            cursor = PhraseCursor{score.id, true, 0, PhraseCursor::kNoChord};
    }

    // The generator through the phrase, if one plays.
    void render(std::span<float> out) {
        if (RenderPhrase(*generator, score, cursor, taken, out))
            phraseEnded.store(score.id, std::memory_order_release);
    }

    void remember(std::int64_t start) {
        Block &block = history[(historyFirst + historyCount) % history.size()];
        block.start = start;
        block.state = *generator;
        block.cursor = cursor;
        if (historyCount < history.size())
            ++historyCount;
        else
            historyFirst = (historyFirst + 1) % history.size();
    }

    // The earliest byte of the stream a change may be written from: a
    // margin ahead of what the sink plays now, and never before what the
    // server may already have read. A sink that cannot rewind plays what it
    // has read, so a change written behind that would be heard only from
    // there on, after the old sound and out of phase with it. The read
    // index is known as of the last timing update; since then the server
    // has read on at least as fast as the sink played, and it may read
    // ahead of the sink by as much as the sink's configured latency.
    std::int64_t earliestRewrite(const pa_timing_info &timing, pa_usec_t played) const {
        const auto bytes = [&](pa_usec_t usec) {
            return static_cast<std::int64_t>(pa_usec_to_bytes(usec, &format));
        };
        const pa_usec_t since = timing.playing != 0 ? pa_timeval_age(&timing.timestamp) : 0;
        const std::int64_t from =
            std::max({bytes(played + kRewriteMarginUsec), timing.read_index + bytes(since),
                      bytes(played + timing.configured_sink_usec)});
        const std::int64_t frame = sizeof(float);
        return from + (frame - from % frame) % frame; // on to a whole frame
    }

    // Puts the generator back to the earliest point a change may be written
    // from, and returns that point from the write index (0 or less). 0 when
    // the queue cannot be told apart: the change then follows what is
    // queued.
    std::int64_t rewind(pa_stream *s) {
        const pa_timing_info *timing = pa_stream_get_timing_info(s);
        pa_usec_t played = 0;
        if (timing == nullptr || timing->write_index_corrupt || timing->read_index_corrupt ||
            historyCount == 0 || pa_stream_get_time(s, &played) < 0)
            return 0;
        const std::int64_t frame = sizeof(float);
        std::int64_t from = earliestRewrite(*timing, played);
        const std::int64_t end = timing->write_index;
        // The oldest block kept, or a later one covering the point.
        std::size_t found = 0;
        const Block &oldest = history[historyFirst];
        if (from < oldest.start)
            from = oldest.start;
        if (from >= end)
            return 0;
        for (std::size_t k = historyCount; k-- > 0;) {
            if (history[(historyFirst + k) % history.size()].start <= from) {
                found = k;
                break;
            }
        }
        const Block &block = history[(historyFirst + found) % history.size()];
        if (block.start > from)
            return 0;
        *generator = block.state;
        cursor = block.cursor;
        std::size_t skip = static_cast<std::size_t>((from - block.start) / frame);
        while (skip > 0) {
            const std::size_t n = std::min(skip, scratch.size());
            render(std::span<float>(scratch.data(), n));
            skip -= n;
        }
        historyCount = found; // what was written from the block on is replaced
        return from - end;
    }

    // --- Waking the loop from the caller's thread ------------------------------

    void openWakePipe() {
        int fds[2];
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) < 0)
            return; // changes then wait for the next request
        wakeRead = fds[0];
        wakeWrite = fds[1];
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(loop);
        wakeEvent = api->io_new(api, wakeRead, PA_IO_EVENT_INPUT, &Engine::onWake, this);
    }

    void closeWakePipe() {
        if (wakeEvent != nullptr)
            pa_threaded_mainloop_get_api(loop)->io_free(wakeEvent);
        wakeEvent = nullptr;
        if (wakeRead >= 0)
            ::close(wakeRead);
        const int writer = wakeWrite.exchange(-1);
        if (writer >= 0)
            ::close(writer);
        wakeRead = -1;
    }

    void nudge() const {
        const int writer = wakeWrite;
        if (writer < 0)
            return;
        const char one = 1;
        // A full pipe already wakes the loop.
        [[maybe_unused]] const auto written = ::write(writer, &one, 1);
    }

    static void onWake(pa_mainloop_api *, pa_io_event *, int fd, pa_io_event_flags_t,
                       void *userdata) {
        auto *self = static_cast<Engine *>(userdata);
        char drain[64];
        while (::read(fd, drain, sizeof drain) > 0) {
        }
        if (self->stream != nullptr && !self->corked &&
            pa_stream_get_state(self->stream) == PA_STREAM_READY) {
            const std::size_t writable = pa_stream_writable_size(self->stream);
            self->refresh(self->stream, writable == static_cast<std::size_t>(-1) ? 0 : writable);
        }
    }

    static void onUnderflow(pa_stream *, void *userdata) {
        ++static_cast<Engine *>(userdata)->underruns;
    }

    static void onWatchdog(pa_mainloop_api *, pa_time_event *, const timeval *, void *userdata) {
        auto *self = static_cast<Engine *>(userdata);
        if (self->failedThisConnection)
            return;
        const std::int64_t now = NowTicks();
        const std::int64_t limit = Ticks(kStallLimit);
        const State current = self->state;
        const bool connecting = current == State::Connecting && now - self->connectStarted > limit;
        const bool stalled = current == State::Playing && self->stream != nullptr &&
                             !self->corked && now - self->lastRequest > limit;
        if (connecting || stalled) {
            self->fail(Fault::NoAnswer);
            return; // the watchdog went with the connection
        }
        self->armWatchdog();
    }
};

HeldChordPlayer::HeldChordPlayer(std::string applicationName, std::string serverName)
    : engine_(std::make_unique<Engine>()) {
    engine_->applicationName = std::move(applicationName);
    engine_->serverName = std::move(serverName);
}

HeldChordPlayer::~HeldChordPlayer() {
    Engine &e = *engine_;
    if (e.loop == nullptr)
        return;
    pa_threaded_mainloop_lock(e.loop);
    e.closeConnection();
    e.closeWakePipe();
    pa_threaded_mainloop_unlock(e.loop);
    pa_threaded_mainloop_stop(e.loop);
    pa_threaded_mainloop_free(e.loop);
    e.reportFailures();
}

void HeldChordPlayer::post() {
    engine_->mailbox.post(engine_->settings);
    engine_->nudge();
}

void HeldChordPlayer::postPhrase(std::span<const TimedChord> timeline, std::uint32_t id) {
    engine_->phraseMailbox.post(ScoreOf(timeline, id));
    engine_->nudge();
}

void HeldChordPlayer::start(std::span<const double> frequencies) {
    Engine &e = *engine_;
    e.reportFailures();
    {
        const std::lock_guard lock(e.settingsMutex);
        e.settings.setFrequencies(frequencies);
        e.settings.holding = true;
        post();
        if (e.phrasePosted) {
            e.phrasePosted = false;
            postPhrase({}, ++e.phraseId);
        }
    }
    connectOrWake();
}

void HeldChordPlayer::playPhrase(std::span<const TimedChord> timeline) {
    Engine &e = *engine_;
    e.reportFailures();
    {
        const std::lock_guard lock(e.settingsMutex);
        e.settings.holding = false; // what sounds after the phrase: nothing
        post();
        e.phrasePosted = true;
        postPhrase(timeline, ++e.phraseId);
    }
    connectOrWake();
}

void HeldChordPlayer::retunePhrase(std::span<const TimedChord> timeline) {
    Engine &e = *engine_;
    e.reportFailures();
    const std::lock_guard lock(e.settingsMutex);
    if (e.phrasePosted)
        postPhrase(timeline, e.phraseId);
}

bool HeldChordPlayer::playingPhrase() const {
    const Engine &e = *engine_;
    const std::lock_guard lock(engine_->settingsMutex);
    return e.phrasePosted && e.phraseEnded.load(std::memory_order_acquire) != e.phraseId;
}

void HeldChordPlayer::connectOrWake() {
    Engine &e = *engine_;
    if (e.loop == nullptr) {
        e.loop = pa_threaded_mainloop_new();
        if (e.loop == nullptr || pa_threaded_mainloop_start(e.loop) < 0) {
            if (e.loop != nullptr)
                pa_threaded_mainloop_free(e.loop);
            e.loop = nullptr;
            e.flagFailure(Fault::LibraryStart);
            e.reportFailures();
            return;
        }
    }
    pa_threaded_mainloop_lock(e.loop);
    if (e.wakeEvent == nullptr)
        e.openWakePipe();
    if (!e.usable())
        e.connect();
    else
        e.wake();
    pa_threaded_mainloop_unlock(e.loop);
}

void HeldChordPlayer::retune(std::span<const double> frequencies) {
    engine_->reportFailures();
    const std::lock_guard lock(engine_->settingsMutex);
    engine_->settings.setFrequencies(frequencies);
    post();
}

void HeldChordPlayer::stop() {
    engine_->reportFailures();
    const std::lock_guard lock(engine_->settingsMutex);
    engine_->settings.holding = false;
    post();
    if (engine_->phrasePosted) {
        engine_->phrasePosted = false;
        postPhrase({}, ++engine_->phraseId);
    }
}

void HeldChordPlayer::setVolume(int volume) {
    engine_->reportFailures();
    const std::lock_guard lock(engine_->settingsMutex);
    engine_->settings.volume = std::clamp(volume, 0, 127);
    post();
}

void HeldChordPlayer::setTimbre(Timbre timbre) {
    engine_->reportFailures();
    const std::lock_guard lock(engine_->settingsMutex);
    engine_->settings.timbre = timbre;
    post();
}

bool HeldChordPlayer::holding() const {
    const std::lock_guard lock(engine_->settingsMutex);
    return engine_->settings.holding;
}

HeldChordPlayer::Status HeldChordPlayer::status() const {
    Engine &e = *engine_;
    e.reportFailures();
    const State state = e.state.load(std::memory_order_acquire);
    const auto failures = static_cast<unsigned>(e.failures.load(std::memory_order_acquire));
    if (state != State::Failed)
        return {state, {}, Failure::None, failures};
    const std::uint64_t packed = e.lastFailure.load(std::memory_order_relaxed);
    return {state, FailureText(packed), FailureKind(packed), failures};
}

std::uint64_t HeldChordPlayer::failures() const {
    return engine_->failures.load(std::memory_order_acquire);
}

int HeldChordPlayer::sampleRate() const {
    return engine_->state == State::Playing ? engine_->rate.load() : 0;
}

std::uint64_t HeldChordPlayer::underruns() const {
    return engine_->underruns;
}

std::uint64_t HeldChordPlayer::writeRequests() const {
    return engine_->requests;
}

} // namespace harmovik
