// The held chord's sound thread takes no memory: this program replaces the
// global operator new and counts the calls made on any thread but the
// test's own while a chord is held through a private sound server. The
// only other thread is libpulse's main loop, and libpulse is written in C
// (it takes its memory with malloc, never with operator new), so every call
// counted there comes from Harmovik's own callbacks.

#include "audio/held_chord_player.h"
#include "sound/sound_server_test.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> gCounting{false};
std::atomic<std::uint64_t> gElsewhere{0};
// Static initialisation runs on the test's own thread.
const std::thread::id gTestThread = std::this_thread::get_id();

void Count() {
    if (gCounting.load(std::memory_order_relaxed) && std::this_thread::get_id() != gTestThread)
        gElsewhere.fetch_add(1, std::memory_order_relaxed);
}

void *Take(std::size_t size) {
    Count();
    void *memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

void *TakeAligned(std::size_t size, std::align_val_t alignment) {
    Count();
    const auto align = static_cast<std::size_t>(alignment);
    void *memory = std::aligned_alloc(align, (size + align - 1) / align * align);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

} // namespace

void *operator new(std::size_t size) {
    return Take(size);
}
void *operator new[](std::size_t size) {
    return Take(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    try {
        return Take(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    try {
        return Take(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new(std::size_t size, std::align_val_t alignment) {
    return TakeAligned(size, alignment);
}
void *operator new[](std::size_t size, std::align_val_t alignment) {
    return TakeAligned(size, alignment);
}
void operator delete(void *memory) noexcept {
    std::free(memory);
}
void operator delete[](void *memory) noexcept {
    std::free(memory);
}
void operator delete(void *memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void *memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void *memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void *memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void *memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void *memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}

namespace harmovik {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

template <typename Condition> bool WaitUntil(Condition done, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Counting from the start of the hold, before the connection is made, to
// after the stop's fade and the stream's pause: the settings arrive,
// changes are written over the queue (the generator put back to a kept
// state), the timbre blends over, a phrase plays with its rests and is
// retuned in place, a second one is stopped in its middle, and the silence
// is written and corked.
class HeldChordAllocationTest : public soundtest::SoundServerTest,
                                public testing::WithParamInterface<int> {
protected:
    void SetUp() override { startServer(GetParam(), "float32le"); }
};

TEST_P(HeldChordAllocationTest, TheSoundThreadTakesNoMemoryFromStartToStop) {
    // The counter sees another thread's allocation at all.
    gElsewhere = 0;
    gCounting = true;
    std::thread([] { std::make_unique<int>(1).reset(); }).join();
    gCounting = false;
    ASSERT_EQ(gElsewhere, 1u) << "the replaced operator new is not the one called";

    const std::vector<double> triad = {261.6, 329.6, 392.0}, lower = {246.8, 310.9, 369.7};
    HeldChordPlayer player("Harmovik test", server_->serverName());
    gElsewhere = 0;
    gCounting = true;
    player.start(triad);
    ASSERT_TRUE(
        WaitUntil([&] { return player.status().state == HeldChordPlayer::State::Playing; }, 5s))
        << player.status().error;
    // The chord sounds a while before it is changed.
    ASSERT_TRUE(WaitUntil([&] { return player.writeRequests() >= 8; }, 5s)) << "no sound asked for";
    const auto change = [&](auto call) {
        const std::uint64_t before = player.writeRequests();
        call();
        // Taken on the loop's next turn at the latest; wait for a few
        // requests after it, so that every change (a blend included) is
        // rendered in turn.
        EXPECT_TRUE(WaitUntil([&] { return player.writeRequests() > before + 4; }, 2s));
    };
    for (int k = 0; k < 6; ++k)
        change([&] { player.retune(k % 2 == 0 ? lower : triad); });
    change([&] { player.setVolume(100); });
    change([&] { player.setTimbre(Timbre::Soft); });
    change([&] { player.retune(lower); });
    change([&] { player.setTimbre(Timbre::Full); });
    change([&] { player.setVolume(30); });
    const std::vector<TimedChord> phrase = {{0, 60, triad, 60},
                                            {60, 30, {0, 0, 0}, 60},
                                            {90, 60, lower, 90},
                                            {150, 30, triad, 0},
                                            {180, 60, triad, 127}},
                                  moved = {{0, 60, lower, 60},
                                           {60, 30, {0, 0, 0}, 60},
                                           {90, 60, triad, 90},
                                           {150, 30, lower, 0},
                                           {180, 60, lower, 127}};
    change([&] { player.playPhrase(phrase); });
    change([&] { player.retunePhrase(moved); });
    EXPECT_TRUE(WaitUntil([&] { return !player.playingPhrase(); }, 3s)) << "the phrase never ended";
    change([&] { player.playPhrase(moved); });
    player.stop();
    // The fade, the silence after it, and the pause: then nothing is asked.
    ASSERT_TRUE(WaitUntil([&] { return server_->everyStreamCorked(); }, 5s))
        << "the stream was not paused after the stop";
    gCounting = false;

    EXPECT_GT(player.writeRequests(), 20u) << "the chord hardly played";
    EXPECT_EQ(player.failures(), 0u);
    EXPECT_EQ(gElsewhere, 0u) << "operator new calls on the sound thread";
}

INSTANTIATE_TEST_SUITE_P(Rates, HeldChordAllocationTest, testing::Values(48000, 11025),
                         [](const testing::TestParamInfo<int> &p) {
                             return std::to_string(p.param) + "Hz";
                         });

} // namespace
} // namespace harmovik
