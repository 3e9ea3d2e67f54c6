#include "core/midi_file.h"

#include "core/mts.h"
#include "core/sound.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

namespace harmovik {

namespace {

constexpr std::uint8_t kChannel = 0; // channel 1
constexpr std::uint8_t kNoteOff = 0x80 | kChannel;
constexpr std::uint8_t kNoteOn = 0x90 | kChannel;
constexpr std::uint8_t kController = 0xB0 | kChannel;
constexpr std::uint8_t kProgramChange = 0xC0 | kChannel;
constexpr std::uint8_t kReleaseVelocity = 0x40; // the default for a keyboard without one

constexpr std::uint32_t kLongestDelta = 0x0FFFFFFF; // four bytes of seven bits

constexpr int kLoudestVolume = 152; // the cadence's accent, 1.2 * 127 rounded

void PutBigEndian(std::vector<std::uint8_t> &out, std::uint32_t value, int bytes) {
    for (int k = bytes - 1; k >= 0; --k)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

// A variable-length quantity: seven bits a byte, most significant first, the
// top bit set on every byte but the last.
void PutVariableLength(std::vector<std::uint8_t> &out, std::uint32_t value) {
    std::uint8_t groups[4] = {};
    int count = 0;
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && count < 4);
    for (int k = count - 1; k >= 0; --k)
        out.push_back(static_cast<std::uint8_t>(groups[k] | (k > 0 ? 0x80 : 0)));
}

class TrackWriter {
public:
    // Moves the time on by `ticks` before the next event.
    void wait(std::uint64_t ticks) { pending_ += ticks; }

    void event(std::initializer_list<std::uint8_t> bytes) {
        putDelta();
        events_.insert(events_.end(), bytes);
    }

    // A system-exclusive message from its F0 to its F7.
    void sysEx(const std::vector<std::uint8_t> &message) {
        putDelta();
        events_.push_back(message.front());
        PutVariableLength(events_, static_cast<std::uint32_t>(message.size() - 1));
        events_.insert(events_.end(), message.begin() + 1, message.end());
    }

    void controller(std::uint8_t number, std::uint8_t value) {
        event({kController, number, value});
    }

    std::vector<std::uint8_t> chunk() {
        event({0xFF, 0x2F, 0x00}); // end of track, after any trailing rest
        std::vector<std::uint8_t> out = {'M', 'T', 'r', 'k'};
        if (events_.size() > UINT32_MAX)
            throw std::length_error("the phrase is too long for a MIDI file");
        PutBigEndian(out, static_cast<std::uint32_t>(events_.size()), 4);
        out.insert(out.end(), events_.begin(), events_.end());
        return out;
    }

private:
    void putDelta() {
        if (pending_ > kLongestDelta)
            throw std::length_error("a chord is too long for a MIDI delta time");
        PutVariableLength(events_, static_cast<std::uint32_t>(pending_));
        pending_ = 0;
    }

    std::vector<std::uint8_t> events_;
    std::uint64_t pending_ = 0;
};

// Registered parameter `parameter` set to `value`, the parameter closed
// afterwards so that no later data entry can change it.
void SetRegisteredParameter(TrackWriter &track, std::uint8_t parameter, std::uint8_t value) {
    track.controller(0x65, 0x00);
    track.controller(0x64, parameter);
    track.controller(0x06, value);
}

void SelectTuning(TrackWriter &track) {
    // The bank first: a receiver applies the program select to the bank
    // already chosen.
    SetRegisteredParameter(track, 0x04, 0x00);
    SetRegisteredParameter(track, 0x03, kMidiTuningProgram);
    track.controller(0x65, 0x7F);
    track.controller(0x64, 0x7F);
}

bool Sounds(const Chord &chord) {
    return chord.volume > 0 && SampleCount(chord.durationMs) > 0;
}

MidiFileExport MidiFile(const Phrase &phrase, const ExactPitches *pitches, int keyOffset) {
    int clampedKeys = 0;
    TrackWriter track;
    track.event({0xFF, 0x51, 0x03, static_cast<std::uint8_t>(kMicrosecondsPerQuarterNote >> 16),
                 static_cast<std::uint8_t>(kMicrosecondsPerQuarterNote >> 8),
                 static_cast<std::uint8_t>(kMicrosecondsPerQuarterNote)});
    if (pitches) {
        std::set<int> used;
        for (const Chord &chord : phrase)
            if (Sounds(chord))
                for (int key : ChordKeys(chord, keyOffset))
                    used.insert(key);
        if (!used.empty()) {
            const std::vector<int> keys(used.begin(), used.end()); // at most 60
            const MtsMessage tuning = SingleNoteTuningChange(*pitches, keys, kMidiTuningProgram);
            track.sysEx(tuning.bytes);
            clampedKeys = tuning.clampedKeys;
            SelectTuning(track);
        }
    }
    track.event({kProgramChange, kChurchOrganProgram});
    for (const Chord &chord : phrase) {
        const std::uint64_t ticks = SampleCount(chord.durationMs);
        if (!Sounds(chord)) {
            track.wait(ticks);
            continue;
        }
        const std::uint8_t velocity = MidiVelocity(chord.volume);
        const std::vector<int> keys = ChordKeys(chord, keyOffset);
        for (int key : keys)
            track.event({kNoteOn, static_cast<std::uint8_t>(key), velocity});
        track.wait(ticks);
        for (int key : keys)
            track.event({kNoteOff, static_cast<std::uint8_t>(key), kReleaseVelocity});
    }
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, // type 0
                                      0,   1};                              // one track
    PutBigEndian(file, kTicksPerQuarterNote, 2);
    const std::vector<std::uint8_t> trackChunk = track.chunk();
    file.insert(file.end(), trackChunk.begin(), trackChunk.end());
    return {std::move(file), clampedKeys};
}

} // namespace

std::uint8_t MidiVelocity(int volume) {
    if (volume <= 0)
        return 0;
    const double velocity = RoundHalfEven(127.0 * volume / kLoudestVolume);
    return static_cast<std::uint8_t>(std::clamp(velocity, 1.0, 127.0));
}

std::vector<int> ChordKeys(const Chord &chord, int keyOffset) {
    std::set<int> keys;
    for (int degree : chord.degrees)
        keys.insert(kKeyOfSlotZero + DegreeToSlot(degree, keyOffset));
    return {keys.begin(), keys.end()};
}

std::vector<std::uint8_t> PhraseAsMidiFile(const Phrase &phrase, const ExactPitches &pitches,
                                           int keyOffset) {
    return MidiFile(phrase, &pitches, keyOffset).bytes;
}

MidiFileExport BuildMidiFile(const Phrase &phrase, const ExactPitches &pitches, int keyOffset) {
    return MidiFile(phrase, &pitches, keyOffset);
}

std::vector<std::uint8_t> PhraseAsUntunedMidiFile(const Phrase &phrase, int keyOffset) {
    return MidiFile(phrase, nullptr, keyOffset).bytes;
}

} // namespace harmovik
