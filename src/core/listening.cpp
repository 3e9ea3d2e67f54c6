#include "core/listening.h"

#include "core/sound.h"

#include <algorithm>
#include <cmath>

namespace harmovik {

StripNotes OpeningChord(int keyOffset) {
    const int root = ((keyOffset % FreqTable::kPitchClasses) + FreqTable::kPitchClasses) %
                     FreqTable::kPitchClasses;
    StripNotes notes{};
    for (int step : {0, 4, 7, 12})
        notes.at(static_cast<std::size_t>(root + step)) = true;
    return notes;
}

std::vector<double> StripVoices(const FreqTable &table, const StripNotes &notes) {
    std::vector<double> voices(notes.size(), 0.0);
    for (std::size_t slot = 0; slot < notes.size(); ++slot)
        if (notes[slot])
            voices[slot] = table.at(static_cast<int>(slot)) / 10.0;
    return voices;
}

std::vector<double> StripVoices(const ExactPitches &pitches, const StripNotes &notes) {
    std::vector<double> voices(notes.size(), 0.0);
    for (std::size_t slot = 0; slot < notes.size(); ++slot)
        if (notes[slot])
            voices[slot] = ExactFrequency(pitches, static_cast<int>(slot));
    return voices;
}

void ChordTimeline::chord(const SoundingChord &chord) {
    if (chord.durationMs <= 0)
        return;
    TimedChord timed;
    timed.startMs = lengthMs_;
    timed.durationMs = chord.durationMs;
    timed.volume = std::min<int>(chord.volume, 127);
    for (Tenths frequency : chord.frequencies)
        timed.frequencies.push_back(frequency / 10.0);
    chords_.push_back(std::move(timed));
    lengthMs_ += chord.durationMs;
}

std::vector<TimedChord> PhraseTimeline(const Phrase &phrase, const FreqTable &table,
                                       int keyOffset) {
    ChordTimeline timeline;
    PlayPhrase(phrase, table, keyOffset, timeline);
    return timeline.chords();
}

std::vector<TimedChord> PhraseTimeline(const Phrase &phrase, const ExactPitches &pitches,
                                       int keyOffset) {
    std::vector<TimedChord> chords;
    std::int64_t startMs = 0;
    for (const Chord &chord : phrase) {
        if (chord.durationMs <= 0)
            continue; // as ChordTimeline leaves it out
        TimedChord timed;
        timed.startMs = startMs;
        timed.durationMs = chord.durationMs;
        timed.volume = std::min<int>(chord.volume, 127);
        for (int degree : chord.degrees)
            timed.frequencies.push_back(ExactFrequency(pitches, DegreeToSlot(degree, keyOffset)));
        chords.push_back(std::move(timed));
        startMs += chord.durationMs;
    }
    return chords;
}

std::optional<int> LowestNote(const StripNotes &notes) {
    const auto first = std::find(notes.begin(), notes.end(), true);
    if (first == notes.end())
        return std::nullopt;
    return static_cast<int>(first - notes.begin());
}

int KeyNoteSlot(int keyOffset) {
    return LowestNote(OpeningChord(keyOffset)).value_or(0);
}

namespace {

// Read through the strip's voices, so that the note is the one heard; a
// table of tenths and exact pitches alike.
template <class Tuning> double SameRootFactorOf(const Tuning &a, const Tuning &b, int slot) {
    if (slot < 0 || slot >= kStripSlots)
        return 1;
    StripNotes only{};
    only[static_cast<std::size_t>(slot)] = true;
    const double inA = StripVoices(a, only)[static_cast<std::size_t>(slot)];
    const double inB = StripVoices(b, only)[static_cast<std::size_t>(slot)];
    return inA > 0 && inB > 0 ? inA / inB : 1;
}

} // namespace

double SameRootFactor(const FreqTable &a, const FreqTable &b, int slot) {
    return SameRootFactorOf(a, b, slot);
}

double SameRootFactor(const ExactPitches &a, const ExactPitches &b, int slot) {
    return SameRootFactorOf(a, b, slot);
}

double FactorCents(double factor) {
    return 1200 * std::log2(factor);
}

std::vector<double> MovedVoices(std::vector<double> voices, double factor) {
    for (double &hz : voices)
        if (hz > 0)
            hz *= factor;
    return voices;
}

std::vector<TimedChord> MovedTimeline(std::vector<TimedChord> timeline, double factor) {
    for (TimedChord &chord : timeline)
        chord.frequencies = MovedVoices(std::move(chord.frequencies), factor);
    return timeline;
}

bool SoundAlike(std::span<const double> a, std::span<const double> b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool soundsA = a[i] > 0, soundsB = b[i] > 0;
        if (soundsA != soundsB)
            return false;
        if (soundsA && std::abs(FactorCents(a[i] / b[i])) > kAlikeCents)
            return false;
    }
    return true;
}

} // namespace harmovik
