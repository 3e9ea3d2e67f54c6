// Playing a phrase's clips off the caller's thread: the window starts a
// phrase and goes on with its own events; the player tells it when the
// phrase is over.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

namespace harmovik {

// The complete WAV images of a phrase's chords, in the order they sound.
using PhraseClips = std::vector<std::vector<std::uint8_t>>;

class PhrasePlayer {
public:
    // Told once for each phrase started, on the player's own thread, when its
    // last clip has been heard, when it was stopped, or when playing failed
    // (then with the failure). It should hand the news on to its own thread
    // and return.
    using Finished = std::function<void(std::exception_ptr failure)>;

    virtual ~PhrasePlayer() = default;

    // Starts playing the clips back to back, as one phrase, and returns at
    // once. One phrase at a time: false, and nothing started, while the last
    // one has not finished.
    virtual bool start(PhraseClips clips, Finished finished) = 0;

    // Ends the phrase playing now within a few milliseconds; its Finished
    // still comes. Nothing when no phrase plays.
    virtual void stop() = 0;

    // Stops the phrase playing now and returns once its Finished has
    // returned, so that whoever it tells may go away.
    virtual void stopAndWait() = 0;
};

} // namespace harmovik
