// One thread waits for a phrase, plays its clips through the output in
// order, and tells the window. The output's own timing is kept as it is:
// the clips go to it one after the other within one PhraseScope, exactly as
// a phrase played on the caller's thread would.
//
// A stop has two halves. The flag tells the thread to play no further clip;
// the output's cancel() ends the clip it is writing. The thread looks at the
// flag after it has opened the phrase (which clears the output's cancel), so
// a stop made just after start() is not lost.

#include "audio/clip_phrase_player.h"

#include <utility>

namespace harmovik {

ClipPhrasePlayer::ClipPhrasePlayer(AudioOutput &output) : output_(output) {
    thread_ = std::thread([this] { run(); });
}

ClipPhrasePlayer::~ClipPhrasePlayer() {
    {
        std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    stop();
    changed_.notify_all();
    thread_.join();
}

bool ClipPhrasePlayer::start(PhraseClips clips, Finished finished) {
    {
        std::lock_guard lock(mutex_);
        if (busy_ || quitting_)
            return false;
        clips_ = std::move(clips);
        finished_ = std::move(finished);
        // A stop made before was meant for the last phrase, which is over.
        stopped_ = false;
        pending_ = true;
        busy_ = true;
    }
    changed_.notify_all();
    return true;
}

void ClipPhrasePlayer::stop() {
    stopped_ = true;
    output_.cancel();
}

void ClipPhrasePlayer::stopAndWait() {
    std::unique_lock lock(mutex_);
    if (!busy_)
        return;
    stop();
    changed_.wait(lock, [this] { return !busy_; });
}

void ClipPhrasePlayer::play(const PhraseClips &clips) {
    PhraseScope phrase(output_);
    for (const auto &clip : clips) {
        if (stopped_) {
            output_.cancel();
            break;
        }
        output_.play(clip);
    }
}

void ClipPhrasePlayer::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return pending_ || quitting_; });
        if (!pending_)
            return;
        pending_ = false;
        PhraseClips clips = std::move(clips_);
        Finished finished = std::move(finished_);
        lock.unlock();

        std::exception_ptr failure;
        try {
            play(clips);
        } catch (...) {
            failure = std::current_exception();
        }
        if (finished)
            finished(failure);

        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

} // namespace harmovik
