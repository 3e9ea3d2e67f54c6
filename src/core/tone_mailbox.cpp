#include "core/tone_mailbox.h"

#include <algorithm>

namespace harmovik {

namespace {

constexpr int kAttempts = 8;

} // namespace

void ToneMailbox::post(const ToneSettings &settings) {
    const std::lock_guard lock(writers_);
    posted_ = settings;
    if (posted_.frequencies.size() > ToneSettings::kMaxVoices)
        posted_.frequencies.resize(ToneSettings::kMaxVoices);
    const std::uint32_t start = sequence_.load(std::memory_order_relaxed);
    sequence_.store(start + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t k = 0; k < posted_.frequencies.size(); ++k)
        frequencies_[k].store(posted_.frequencies[k], std::memory_order_relaxed);
    voiceCount_.store(static_cast<std::uint32_t>(posted_.frequencies.size()),
                      std::memory_order_relaxed);
    volume_.store(posted_.volume, std::memory_order_relaxed);
    timbre_.store(static_cast<int>(posted_.timbre), std::memory_order_relaxed);
    holding_.store(posted_.holding, std::memory_order_relaxed);
    sequence_.store(start + 2, std::memory_order_release);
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
        out.frequencies.resize(count);
        for (std::size_t k = 0; k < count; ++k)
            out.frequencies[k] = frequencies_[k].load(std::memory_order_relaxed);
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
    const std::lock_guard lock(writers_);
    return posted_;
}

} // namespace harmovik
