// The floor of the held chord's measurements: a bare PulseAudio client that
// plays one sine through a stream with the same buffer settings as the
// held chord (10 ms target, 2.5 ms smallest request, float, mono, the
// sink's own rate), changed in its write callback through one atomic.
// Nothing else: no mailbox, no generator, no watchdog.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace harmovik::bench {

class BareSineClient {
public:
    explicit BareSineClient(std::string serverName);
    ~BareSineClient();
    BareSineClient(const BareSineClient &) = delete;
    BareSineClient &operator=(const BareSineClient &) = delete;

    // Connects and starts the sine at `hz`, waiting (at most 5 s) until the
    // stream plays; false when it could not.
    bool start(double hz, double amplitude);
    void setFrequency(double hz) { hz_ = hz; }
    std::uint64_t underruns() const { return underruns_; }
    int sampleRate() const { return rate_; }

private:
    static void onContextState(pa_context *c, void *self);
    static void onStreamState(pa_stream *s, void *self);
    static void onWrite(pa_stream *s, std::size_t bytes, void *self);
    static void onUnderflow(pa_stream *s, void *self);

    std::string serverName_;
    pa_threaded_mainloop *loop_ = nullptr;
    pa_context *context_ = nullptr;
    pa_stream *stream_ = nullptr;
    std::atomic<double> hz_{0};
    double amplitude_ = 0;
    double phase_ = 0; // cycles, on the loop's thread
    int rate_ = 0;
    std::atomic<std::uint64_t> underruns_{0};
};

} // namespace harmovik::bench
