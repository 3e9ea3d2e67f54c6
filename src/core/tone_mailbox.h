// Hands ToneSettings from the window's thread to the sound thread without a
// lock on the sound thread's side: a sequence lock over atomics. The writer
// never waits for the reader, and the reader never waits at all: when it
// meets a write in progress it tries a few times and otherwise keeps what it
// had, taking the new settings at its next look a few milliseconds later.
#pragma once

#include "core/phrase_score.h"
#include "core/tone_generator.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace harmovik {

class ToneMailbox {
public:
    ToneMailbox() = default;
    ToneMailbox(const ToneMailbox &) = delete;
    ToneMailbox &operator=(const ToneMailbox &) = delete;

    // Any thread; writers take turns among themselves.
    void post(const ToneSettings &settings);

    // The sound thread. When settings newer than `seen` have been posted,
    // copies them into `out`, moves `seen` on and returns true. False when
    // nothing is new or a write was in progress. Takes no memory.
    bool take(ToneSettings &out, std::uint32_t &seen) const;

    // The last posted settings as the writer sees them.
    ToneSettings posted() const;

private:
    // Writers take turns on a flag rather than a mutex (which not every
    // toolchain the core builds with offers); they are the window's calls,
    // so a turn is short and rarely waited for.
    void lockWriters() const;
    void unlockWriters() const;

    mutable std::atomic_flag writing_ = ATOMIC_FLAG_INIT;
    ToneSettings posted_;                    // while writing_ is held
    std::atomic<std::uint32_t> sequence_{0}; // odd while a write is in progress
    std::array<std::atomic<double>, ToneSettings::kMaxVoices> frequencies_{};
    std::atomic<std::uint32_t> voiceCount_{0};
    std::atomic<int> volume_{0};
    std::atomic<int> timbre_{0};
    std::atomic<bool> holding_{false};
};

// The same for a whole phrase: its score as words of a sequence lock, the
// writer never waiting for the reader, the reader never waiting at all.
class PhraseMailbox {
public:
    PhraseMailbox() = default;
    PhraseMailbox(const PhraseMailbox &) = delete;
    PhraseMailbox &operator=(const PhraseMailbox &) = delete;

    // Any thread; writers take turns among themselves.
    void post(const PhraseScore &score);
    // The sound thread: as ToneMailbox::take. Takes no memory.
    bool take(PhraseScore &out, std::uint32_t &seen) const;

private:
    static constexpr std::size_t kWords = (sizeof(PhraseScore) + 7) / 8;

    mutable std::atomic_flag writing_ = ATOMIC_FLAG_INIT;
    std::atomic<std::uint32_t> sequence_{0};
    std::array<std::atomic<std::uint64_t>, kWords> words_{};
};

} // namespace harmovik
