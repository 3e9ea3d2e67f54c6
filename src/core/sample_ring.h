// Samples handed from a sound thread to the window's without a lock: one
// writer, one reader, a fixed capacity made at the start. The writer never
// allocates or waits; what does not fit is dropped, and counted.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace harmovik {

class SampleRing {
public:
    // Holds at least `capacity` samples (rounded up to a power of two).
    explicit SampleRing(std::size_t capacity)
        : samples_(std::bit_ceil(std::max<std::size_t>(capacity, 2))), mask_(samples_.size() - 1) {}

    std::size_t capacity() const { return samples_.size(); }

    // The writer's side: as many of `samples` as there is room for.
    void write(std::span<const float> samples) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t head = head_.load(std::memory_order_acquire);
        const std::size_t room = samples_.size() - (tail - head);
        const std::size_t count = std::min(room, samples.size());
        for (std::size_t i = 0; i < count; ++i)
            samples_[(tail + i) & mask_] = samples[i];
        tail_.store(tail + count, std::memory_order_release);
        if (count < samples.size())
            dropped_.fetch_add(samples.size() - count, std::memory_order_relaxed);
    }

    // The reader's side: moves up to out.size() samples, oldest first, and
    // returns how many.
    std::size_t read(std::span<float> out) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        const std::size_t count = std::min(tail - head, out.size());
        for (std::size_t i = 0; i < count; ++i)
            out[i] = samples_[(head + i) & mask_];
        head_.store(head + count, std::memory_order_release);
        return count;
    }

    // Samples the writer could not put in, in all.
    std::uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    std::vector<float> samples_;
    std::size_t mask_;
    std::atomic<std::size_t> head_{0}; // read so far
    std::atomic<std::size_t> tail_{0}; // written so far
    std::atomic<std::uint64_t> dropped_{0};
};

} // namespace harmovik
