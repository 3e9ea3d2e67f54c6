// The main window's phrases played on a thread of their own, through any
// clip output: the sound server's (PulseOutput, whose main loop the thread
// steps), the Windows player, or a recorder in tests.
#pragma once

#include "core/audio_output.h"
#include "core/phrase_player.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace harmovik {

class ClipPhrasePlayer : public PhrasePlayer {
public:
    // The output is used from the player's thread only, apart from its
    // cancel(); it must outlive the player.
    explicit ClipPhrasePlayer(AudioOutput &output);
    // Stops the phrase playing and ends the thread.
    ~ClipPhrasePlayer() override;
    ClipPhrasePlayer(const ClipPhrasePlayer &) = delete;
    ClipPhrasePlayer &operator=(const ClipPhrasePlayer &) = delete;

    bool start(PhraseClips clips, Finished finished) override;
    void stop() override;
    void stopAndWait() override;

private:
    void run();
    void play(const PhraseClips &clips);

    AudioOutput &output_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_: the phrase waiting for the thread, and whether a
    // phrase has been started and its Finished has not yet returned.
    PhraseClips clips_;
    Finished finished_;
    bool pending_ = false;
    bool busy_ = false;
    bool quitting_ = false;
    // Set by stop() for the phrase playing now; start() clears it.
    std::atomic<bool> stopped_ = false;
    std::thread thread_;
};

} // namespace harmovik
