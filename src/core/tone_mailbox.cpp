#include "core/tone_mailbox.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace harmovik {

namespace {

constexpr int kAttempts = 8;

} // namespace

void ToneMailbox::lockWriters() const {
    while (writing_.test_and_set(std::memory_order_acquire))
        std::this_thread::yield();
}

void ToneMailbox::unlockWriters() const {
    writing_.clear(std::memory_order_release);
}

void ToneMailbox::post(const ToneSettings &settings) {
    lockWriters();
    posted_ = settings;
    posted_.voiceCount = std::min(posted_.voiceCount, ToneSettings::kMaxVoices);
    const std::uint32_t start = sequence_.load(std::memory_order_relaxed);
    sequence_.store(start + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t k = 0; k < posted_.voiceCount; ++k)
        frequencies_[k].store(posted_.frequencies[k], std::memory_order_relaxed);
    voiceCount_.store(static_cast<std::uint32_t>(posted_.voiceCount), std::memory_order_relaxed);
    volume_.store(posted_.volume, std::memory_order_relaxed);
    timbre_.store(static_cast<int>(posted_.timbre), std::memory_order_relaxed);
    holding_.store(posted_.holding, std::memory_order_relaxed);
    sequence_.store(start + 2, std::memory_order_release);
    unlockWriters();
}

bool ToneMailbox::take(ToneSettings &out, std::uint32_t &seen) const {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::uint32_t before = sequence_.load(std::memory_order_acquire);
        if (before == seen)
            return false;
        if (before % 2 != 0)
            continue;
        const std::uint32_t count =
            std::min<std::uint32_t>(voiceCount_.load(std::memory_order_relaxed),
                                    static_cast<std::uint32_t>(ToneSettings::kMaxVoices));
        out.voiceCount = count;
        for (std::size_t k = 0; k < ToneSettings::kMaxVoices; ++k)
            out.frequencies[k] = k < count ? frequencies_[k].load(std::memory_order_relaxed) : 0.0;
        out.volume = volume_.load(std::memory_order_relaxed);
        out.timbre = static_cast<Timbre>(timbre_.load(std::memory_order_relaxed));
        out.holding = holding_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) == before) {
            seen = before;
            return true;
        }
    }
    return false;
}

ToneSettings ToneMailbox::posted() const {
    lockWriters();
    ToneSettings copy = posted_;
    unlockWriters();
    return copy;
}

void PhraseMailbox::post(const PhraseScore &score) {
    while (writing_.test_and_set(std::memory_order_acquire))
        std::this_thread::yield();
    const auto *bytes = reinterpret_cast<const unsigned char *>(&score);
    const std::uint32_t start = sequence_.load(std::memory_order_relaxed);
    sequence_.store(start + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t k = 0; k < kWords; ++k) {
        std::uint64_t word = 0;
        const std::size_t at = k * sizeof word;
        std::memcpy(&word, bytes + at, std::min(sizeof word, sizeof(PhraseScore) - at));
        words_[k].store(word, std::memory_order_relaxed);
    }
    sequence_.store(start + 2, std::memory_order_release);
    writing_.clear(std::memory_order_release);
}

bool PhraseMailbox::take(PhraseScore &out, std::uint32_t &seen) const {
    auto *bytes = reinterpret_cast<unsigned char *>(&out);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::uint32_t before = sequence_.load(std::memory_order_acquire);
        if (before == seen)
            return false;
        if (before % 2 != 0)
            continue;
        for (std::size_t k = 0; k < kWords; ++k) {
            const std::uint64_t word = words_[k].load(std::memory_order_relaxed);
            const std::size_t at = k * sizeof word;
            std::memcpy(bytes + at, &word, std::min(sizeof word, sizeof(PhraseScore) - at));
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) == before) {
            seen = before;
            return true;
        }
    }
    return false;
}

} // namespace harmovik
