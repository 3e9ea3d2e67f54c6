// The desktop's sound for the window, from the sound server module
// (audio/pulse_module.h), which is opened on a thread of its own once the
// main window is up, so that neither the start nor the first click waits
// for the sound server's client library to load. Whatever wants sound
// before that waits for the load on the window's thread.
//
// When the module cannot be opened, every sound path says so the way a
// missing sound server is said: the phrases with one line on standard
// error, the held chords and the tuner in their windows' "Ingen lyd" and
// "Kan ikke lytte" states.
#pragma once

#include "audio/clip_phrase_player.h"
#include "audio/pulse_module.h"
#include "core/audio_output.h"
#include "core/held_chord_output.h"
#include "core/phrase_player.h"
#include "core/sound_input.h"

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace harmovik {

class SoundModule {
public:
    SoundModule() = default;
    // Waits for a load still running.
    ~SoundModule();
    SoundModule(const SoundModule &) = delete;
    SoundModule &operator=(const SoundModule &) = delete;

    // Starts opening the module on a thread of its own; again, nothing.
    // `loaded`, when given, is called on that thread once it is open (or
    // has failed to open).
    void startLoading(std::function<void()> loaded = {});

    // Each waits for the module, opening it here if nothing has yet, and
    // makes a new output; without the module, one that reports that.
    std::unique_ptr<AudioOutput> makeAudioOutput();
    std::unique_ptr<HeldChordOutput> makeHeldChordOutput();
    std::unique_ptr<SoundInput> makeSoundInput();

    // The factories, after the load.
    struct Factories {
        MakePulseAudioOutput *audioOutput = nullptr;
        MakePulseHeldChordOutput *heldChordOutput = nullptr;
        MakePulseSoundInput *soundInput = nullptr;
        std::string error; // why there are none, in English
    };

private:
    const Factories &factories();

    std::future<Factories> loading_;
    std::optional<Factories> loaded_;
};

// The main window's phrases, played through the module's clip output on a
// ClipPhrasePlayer made at the first phrase.
class ModulePhrasePlayer final : public PhrasePlayer {
public:
    explicit ModulePhrasePlayer(SoundModule &module) : module_(module) {}

    // Makes the output and the player's thread ahead of the first phrase,
    // so that the first click does no more than every later one.
    void prepare();

    bool start(PhraseClips clips, Finished finished) override;
    void stop() override;
    void stopAndWait() override;

private:
    SoundModule &module_;
    std::unique_ptr<AudioOutput> output_;
    // Ends before the output it plays through goes.
    std::unique_ptr<ClipPhrasePlayer> player_;
};

} // namespace harmovik
