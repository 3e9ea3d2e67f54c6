#include "core/listening.h"

#include "core/sound.h"

#include <algorithm>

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

} // namespace harmovik
