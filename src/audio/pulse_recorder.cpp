/*
 * Records from a sound server source into a ring, and lists the server's sources on request.
 * Recording is a chain of callbacks on libpulse's own thread: a ready context asks about the
 * source, the answer opens a stream at that source's rate, and the running stream feeds the ring.
 * The calling thread sets up and tears down under the loop's lock, but takes samples, rate and
 * status without it, through the ring and atomics. Listing shares nothing with a recording: it
 * runs a separate connection and loop on the calling thread.
 */
#include "audio/pulse_recorder.h"

#include <pulse/pulseaudio.h>

#include <array>
#include <chrono>
#include <cstring>

namespace harmovik {

namespace {

// The stream delivers a fragment every 10 ms, so that the tuner's reading
// follows the sound closely.
constexpr std::uint32_t kFragmentMs = 10;

} // namespace

// The state of one recording. Its address is the userdata of the callbacks, so it must stay in
// place until the sound thread has ended. It has no destructor that closes the libpulse objects:
// stop() does that.
struct PulseRecorder::Engine {
    explicit Engine(std::string source) : sourceName(std::move(source)) {}

    std::string sourceName; // empty: the default source
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    SampleRing ring{kRingSamples};
    std::atomic<State> state{State::Connecting};
    std::atomic<int> rate{0};
    // Written once, by the sound thread, before the state turns Failed.
    std::array<char, 256> error{};

    // On the sound thread: no allocation, the message copied into place.
    void fail(const char *why) {
        // The array starts zeroed and its last byte is not written, so a message cut at 255
        // characters still ends in a zero.
        std::strncpy(error.data(), why, error.size() - 1);
        // Release pairs with the acquire in status(): a reader that sees Failed also sees the
        // whole message.
        state.store(State::Failed, std::memory_order_release);
    }

    static void onContextState(pa_context *context, void *userdata) {
        auto &e = *static_cast<Engine *>(userdata);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY: {
            const char *source = e.sourceName.empty() ? "@DEFAULT_SOURCE@" : e.sourceName.c_str();
            // The unref gives up only this reference; the request itself goes on and answers in
            // onSource.
            if (pa_operation *op =
                    pa_context_get_source_info_by_name(context, source, &Engine::onSource, &e))
                pa_operation_unref(op);
            else
                e.fail(pa_strerror(pa_context_errno(context)));
            break;
        }
        case PA_CONTEXT_FAILED:
            e.fail(pa_strerror(pa_context_errno(context)));
            break;
        case PA_CONTEXT_TERMINATED:
            // stop() sets Idle before it disconnects, so an ending asked for by the program is not
            // told as a failure.
            if (e.state.load() != State::Idle)
                e.fail("the sound server closed the connection");
            break;
        default:
            break;
        }
    }

    // The source's own rate: the stream records at it, mono, the server
    // mixing its channels.
    static void onSource(pa_context *context, const pa_source_info *info, int eol, void *userdata) {
        auto &e = *static_cast<Engine *>(userdata);
        if (eol < 0) {
            e.fail("the sound source was not found");
            return;
        }
        // The answer comes as an entry followed by an end mark without one. The check on the
        // stream keeps a further entry from opening a second stream over the first.
        if (info == nullptr || e.stream != nullptr)
            return;
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, info->sample_spec.rate, 1};
        e.stream = pa_stream_new(context, "Stem instrumentet", &spec, nullptr);
        if (e.stream == nullptr) {
            e.fail(pa_strerror(pa_context_errno(context)));
            return;
        }
        pa_stream_set_state_callback(e.stream, &Engine::onStreamState, &e);
        pa_stream_set_read_callback(e.stream, &Engine::onRead, &e);
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<std::uint32_t>(-1);
        // At 48000 Hz, 10 ms is 480 mono samples of 4 bytes, so a fragment of 1920 bytes.
        attributes.fragsize =
            static_cast<std::uint32_t>(pa_usec_to_bytes(kFragmentMs * 1000, &spec));
        // Connects by the name the server returned, so the source recorded is the one whose rate
        // was just read, also when the default was asked for.
        if (pa_stream_connect_record(e.stream, info->name, &attributes, PA_STREAM_ADJUST_LATENCY) <
            0)
            e.fail(pa_strerror(pa_context_errno(context)));
    }

    static void onStreamState(pa_stream *stream, void *userdata) {
        auto &e = *static_cast<Engine *>(userdata);
        switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            // The rate is stored before the state, so whoever sees Recording through status()
            // finds the rate already set.
            e.rate.store(static_cast<int>(pa_stream_get_sample_spec(stream)->rate));
            e.state.store(State::Recording, std::memory_order_release);
            break;
        case PA_STREAM_FAILED:
            e.fail(pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
            break;
        default:
            break;
        }
    }

    static void onRead(pa_stream *stream, std::size_t, void *userdata) {
        auto &e = *static_cast<Engine *>(userdata);
        // Several fragments may be waiting, so this goes on until none is left. A fragment of 1920
        // bytes gives the ring 480 samples.
        while (pa_stream_readable_size(stream) > 0) {
            const void *data = nullptr;
            std::size_t bytes = 0;
            if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
                return;
            // A hole (data null) is a gap in the recording: left out.
            if (data != nullptr)
                e.ring.write(std::span(static_cast<const float *>(data), bytes / sizeof(float)));
            // Needed after a hole too: without the drop the next peek would return the same
            // fragment again.
            pa_stream_drop(stream);
        }
    }
};

PulseRecorder::PulseRecorder(std::string applicationName, std::string serverName)
    : applicationName_(std::move(applicationName)), serverName_(std::move(serverName)) {}

// Deleting the engine alone would leave the sound thread running with a pointer to freed memory.
PulseRecorder::~PulseRecorder() {
    stop();
}

void PulseRecorder::start(const std::string &source) {
    stop();
    auto engine = std::make_unique<Engine>(source);
    Engine &e = *engine;
    e.loop = pa_threaded_mainloop_new();
    if (e.loop == nullptr || pa_threaded_mainloop_start(e.loop) < 0) {
        if (e.loop != nullptr)
            pa_threaded_mainloop_free(e.loop);
        // A null loop tells stop() that there is no thread to lock or end; the engine is kept only
        // to carry the error to status().
        e.loop = nullptr;
        e.fail("the sound thread could not be started");
        engine_ = std::move(engine);
        return;
    }
    // The loop's thread already runs. Holding its lock keeps callbacks out until the context is
    // fully set up.
    pa_threaded_mainloop_lock(e.loop);
    e.context = pa_context_new(pa_threaded_mainloop_get_api(e.loop), applicationName_.c_str());
    if (e.context == nullptr) {
        e.fail("no sound server connection could be made");
    } else {
        pa_context_set_state_callback(e.context, &Engine::onContextState, &e);
        if (pa_context_connect(e.context, serverName_.empty() ? nullptr : serverName_.c_str(),
                               PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            e.fail(pa_strerror(pa_context_errno(e.context)));
    }
    pa_threaded_mainloop_unlock(e.loop);
    // The callbacks may run before this line: they reach the engine through their userdata, and
    // the move leaves its address unchanged.
    engine_ = std::move(engine);
}

void PulseRecorder::stop() {
    if (!engine_)
        return;
    Engine &e = *engine_;
    if (e.loop != nullptr) {
        pa_threaded_mainloop_lock(e.loop);
        e.state.store(State::Idle);
        if (e.stream != nullptr) {
            // Callbacks are taken off before the disconnect, so that closing does not call back
            // into the engine.
            pa_stream_set_read_callback(e.stream, nullptr, nullptr);
            pa_stream_set_state_callback(e.stream, nullptr, nullptr);
            pa_stream_disconnect(e.stream);
            pa_stream_unref(e.stream);
            e.stream = nullptr;
        }
        if (e.context != nullptr) {
            pa_context_set_state_callback(e.context, nullptr, nullptr);
            pa_context_disconnect(e.context);
            pa_context_unref(e.context);
            e.context = nullptr;
        }
        pa_threaded_mainloop_unlock(e.loop);
        // Must come after the unlock: it waits for the sound thread to end, and that thread needs
        // the lock to finish.
        pa_threaded_mainloop_stop(e.loop);
        pa_threaded_mainloop_free(e.loop);
    }
    engine_.reset();
}

std::size_t PulseRecorder::read(std::span<float> out) {
    return engine_ ? engine_->ring.read(out) : 0;
}

int PulseRecorder::sampleRate() const {
    return engine_ ? engine_->rate.load() : 0;
}

PulseRecorder::Status PulseRecorder::status() const {
    if (!engine_)
        return {};
    const State state = engine_->state.load(std::memory_order_acquire);
    Status status{state, {}};
    // The message is read only once Failed is seen, since before that the sound thread may still
    // be writing it.
    if (state == State::Failed)
        status.error = engine_->error.data();
    return status;
}

// ---- The list of sources -------------------------------------------------

namespace {

struct Listing {
    SoundSources result;
    bool done = false;
};

void OnServerInfo(pa_context *, const pa_server_info *info, void *userdata) {
    auto &listing = *static_cast<Listing *>(userdata);
    if (info != nullptr && info->default_source_name != nullptr)
        listing.result.defaultName = info->default_source_name;
}

void OnSourceInfo(pa_context *, const pa_source_info *info, int eol, void *userdata) {
    auto &listing = *static_cast<Listing *>(userdata);
    // Sources come one per call with eol zero; the call after the last one carries no source and
    // ends the wait.
    if (eol != 0) {
        listing.done = true;
        return;
    }
    if (info != nullptr)
        listing.result.sources.push_back(
            {info->name ? info->name : "", info->description ? info->description : ""});
}

} // namespace

SoundSources PulseRecorder::listSources() const {
    return ListSoundSources(serverName_, applicationName_);
}

SoundSources ListSoundSources(const std::string &serverName, const std::string &applicationName) {
    Listing listing;
    pa_mainloop *loop = pa_mainloop_new();
    if (loop == nullptr) {
        listing.result.error = "no sound server connection could be made";
        return listing.result;
    }
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), applicationName.c_str());
    // One deadline covers the connection and both answers together.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    const auto timeLeft = [&] { return std::chrono::steady_clock::now() < deadline; };
    bool asked = false;
    if (context != nullptr &&
        pa_context_connect(context, serverName.empty() ? nullptr : serverName.c_str(),
                           PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        while (!listing.done && timeLeft()) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
                break;
            // The context stays ready over many rounds of the loop; the flag keeps the questions
            // from being sent again.
            if (state == PA_CONTEXT_READY && !asked) {
                asked = true;
                // Asked before the list, because the end of the list ends the loop and the default
                // name should be in by then.
                if (pa_operation *op = pa_context_get_server_info(context, OnServerInfo, &listing))
                    pa_operation_unref(op);
                if (pa_operation *op =
                        pa_context_get_source_info_list(context, OnSourceInfo, &listing))
                    pa_operation_unref(op);
            }
            // Waits at most 50 ms at a time, so that the deadline holds.
            pa_mainloop_prepare(loop, 50000);
            pa_mainloop_poll(loop);
            pa_mainloop_dispatch(loop);
        }
    }
    // The context's error is read before the disconnect below. Sources that came in before a
    // timeout stay in the result beside the error.
    if (!listing.done)
        listing.result.error = context != nullptr && pa_context_errno(context) != 0
                                   ? pa_strerror(pa_context_errno(context))
                                   : "the sound server did not answer";
    if (context != nullptr) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
    return listing.result;
}

} // namespace harmovik
