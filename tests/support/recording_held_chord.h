// A held-chord output that keeps what a window asked of it, call by call,
// and reports whatever status the test sets: the windows' sound without a
// sound server. A phrase plays on the recorder's own clock, from the call
// that started it, as a stream plays it on its sample clock.
#pragma once

#include "core/held_chord_output.h"

#include <chrono>
#include <span>
#include <vector>

namespace harmovik::testing {

// What the window asked of its sound, call by call.
class RecordingHeldChord : public HeldChordOutput {
public:
    enum class Call { Start, Retune, Stop, Phrase, RetunePhrase };
    struct Entry {
        Call call;
        std::vector<double> frequencies;
        std::vector<TimedChord> timeline = {}; // for Phrase and RetunePhrase
    };
    using Clock = std::chrono::steady_clock;

    void start(std::span<const double> f) override {
        entries.push_back({Call::Start, {f.begin(), f.end()}});
        held = true;
        phrase = false;
    }
    void retune(std::span<const double> f) override {
        entries.push_back({Call::Retune, {f.begin(), f.end()}});
    }
    void stop() override {
        entries.push_back({Call::Stop, {}});
        held = false;
        phrase = false;
    }
    void playPhrase(std::span<const TimedChord> t) override {
        entries.push_back({Call::Phrase, {}, {t.begin(), t.end()}});
        held = false;
        phrase = true;
        phraseStarted = Clock::now();
        phraseMs = t.empty() ? 0 : t.back().startMs + t.back().durationMs;
    }
    void retunePhrase(std::span<const TimedChord> t) override {
        if (playingPhrase())
            entries.push_back({Call::RetunePhrase, {}, {t.begin(), t.end()}});
    }
    bool playingPhrase() const override { return phrase && phraseElapsedMs() < phraseMs; }
    // How long the last phrase has played.
    std::int64_t phraseElapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - phraseStarted)
            .count();
    }
    // The phrase's chords as the last Phrase or RetunePhrase gave them.
    const std::vector<TimedChord> *lastTimeline() const {
        for (auto e = entries.rbegin(); e != entries.rend(); ++e)
            if (e->call == Call::Phrase || e->call == Call::RetunePhrase)
                return &e->timeline;
        return nullptr;
    }
    void setVolume(int v) override { volume = v; }
    void setTimbre(Timbre t) override { timbre = t; }
    bool holding() const override { return held; }
    HeldChordStatus status() const override { return currentStatus; }

    // The sounding voices of the last start or retune, or of the phrase's
    // chord due now, silent ones left out.
    std::vector<double> sounding() const {
        const auto audible = [](const std::vector<double> &frequencies) {
            std::vector<double> voices;
            for (double hz : frequencies)
                if (hz > 0)
                    voices.push_back(hz);
            return voices;
        };
        for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
            if (e->call == Call::Stop)
                continue;
            if (e->call != Call::Phrase && e->call != Call::RetunePhrase)
                return audible(e->frequencies);
            if (!playingPhrase())
                return {};
            const std::int64_t now = phraseElapsedMs();
            for (const TimedChord &chord : e->timeline)
                if (now < chord.startMs + chord.durationMs)
                    return chord.volume > 0 ? audible(chord.frequencies) : std::vector<double>{};
            return {};
        }
        return {};
    }

    std::vector<Entry> entries;
    bool held = false;   // a chord held by start
    bool phrase = false; // a phrase asked for and not stopped
    Clock::time_point phraseStarted{};
    std::int64_t phraseMs = 0;
    int volume = -1;
    Timbre timbre = Timbre::Soft;
    HeldChordStatus currentStatus;
};

} // namespace harmovik::testing
