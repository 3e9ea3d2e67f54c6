// The listening window's held chords through the desktop's sound server:
// HeldChordOutput over the streaming HeldChordPlayer.
#pragma once

#include "audio/held_chord_player.h"
#include "core/held_chord_output.h"

#include <memory>
#include <string>

namespace harmovik {

class PulseHeldChordOutput final : public HeldChordOutput {
public:
    // `serverName` empty: the user's default server.
    explicit PulseHeldChordOutput(std::string applicationName = "Harmovik",
                                  std::string serverName = {});

    void start(std::span<const double> frequencies) override { player_.start(frequencies); }
    void retune(std::span<const double> frequencies) override { player_.retune(frequencies); }
    void stop() override { player_.stop(); }
    void playPhrase(std::span<const TimedChord> timeline) override { player_.playPhrase(timeline); }
    void retunePhrase(std::span<const TimedChord> timeline) override {
        player_.retunePhrase(timeline);
    }
    bool playingPhrase() const override { return player_.playingPhrase(); }
    void setVolume(int volume) override { player_.setVolume(volume); }
    void setTimbre(Timbre timbre) override { player_.setTimbre(timbre); }
    bool holding() const override { return player_.holding(); }
    HeldChordStatus status() const override;

    HeldChordPlayer &player() { return player_; }

private:
    HeldChordPlayer player_;
};

// The player's status in the form every held-chord output gives it.
HeldChordStatus ToHeldChordStatus(const HeldChordPlayer::Status &status);

// The stream a window holds its chords through.
std::unique_ptr<HeldChordOutput> MakeHeldChordOutput(std::string applicationName = "Harmovik",
                                                     std::string serverName = {});

} // namespace harmovik
