// A held-chord output that keeps what a window asked of it, call by call,
// and reports whatever status the test sets: the windows' sound without a
// sound server.
#pragma once

#include "core/held_chord_output.h"

#include <span>
#include <vector>

namespace harmovik::testing {

// What the window asked of its sound, call by call.
class RecordingHeldChord : public HeldChordOutput {
public:
    enum class Call { Start, Retune, Stop };
    struct Entry {
        Call call;
        std::vector<double> frequencies;
    };

    void start(std::span<const double> f) override {
        entries.push_back({Call::Start, {f.begin(), f.end()}});
        held = true;
    }
    void retune(std::span<const double> f) override {
        entries.push_back({Call::Retune, {f.begin(), f.end()}});
    }
    void stop() override {
        entries.push_back({Call::Stop, {}});
        held = false;
    }
    void setVolume(int v) override { volume = v; }
    void setTimbre(Timbre t) override { timbre = t; }
    bool holding() const override { return held; }
    HeldChordStatus status() const override { return currentStatus; }

    // The sounding voices of the last start or retune, silent ones left out.
    std::vector<double> sounding() const {
        for (auto e = entries.rbegin(); e != entries.rend(); ++e)
            if (e->call != Call::Stop) {
                std::vector<double> voices;
                for (double hz : e->frequencies)
                    if (hz > 0)
                        voices.push_back(hz);
                return voices;
            }
        return {};
    }

    std::vector<Entry> entries;
    bool held = false;
    int volume = -1;
    Timbre timbre = Timbre::Soft;
    HeldChordStatus currentStatus;
};

} // namespace harmovik::testing
