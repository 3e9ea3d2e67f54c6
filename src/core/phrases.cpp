#include "core/phrases.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace harmovik {

namespace {

struct Bars {
    int p1; // volume
    int p2; // length unit in ms
};

Bars Read(const PhraseSettings &settings) {
    return {std::clamp(settings.volume, kVolumeBar.minimum, kVolumeBar.maximum),
            std::clamp(settings.length, kLengthBar.minimum, kLengthBar.maximum)};
}

Chord Note(int degree, std::int32_t durationMs, int volume) {
    return {{degree, degree, degree, degree}, durationMs, static_cast<std::uint8_t>(volume)};
}

Chord Voicing(Degrees degrees, std::int32_t durationMs, int volume) {
    return {degrees, durationMs, static_cast<std::uint8_t>(volume)};
}

// 5 * P2 * 3.1 with 3.1 held to a 64-bit significand, rounded half to even.
// That value of 3.1 lies just below 3.1, so where the product is a decimal
// half (P2 = 33, 65) it falls below it; elsewhere the product rounds onto the
// half and goes to the even neighbour. Worked in integers so the result does
// not depend on the width of the platform's long double.
std::int32_t BroadenedLength(int p2) {
    // 3.1 = kSignificand * 2^-62, the nearest 64-bit significand.
    constexpr std::uint64_t kSignificand = 14296226657124902502ull;
    const auto n = static_cast<std::uint64_t>(5 * p2); // <= 500
    if (n == 0)
        return 0;
    // product = n * kSignificand as a 128-bit value (hi, lo).
    const std::uint64_t lo32 = kSignificand & 0xFFFFFFFFu, hi32 = kSignificand >> 32;
    const std::uint64_t low = n * lo32, high = n * hi32; // both < 2^41
    std::uint64_t lo = low + (high << 32);
    std::uint64_t hi = (high >> 32) + (lo < low ? 1 : 0);
    // Round the product to 64 significant bits, ties to even.
    int bits = 64;
    for (std::uint64_t h = hi; h != 0; h >>= 1)
        ++bits;
    const int drop = bits - 64; // 0..9
    if (drop > 0) {
        const std::uint64_t mask = (std::uint64_t{1} << drop) - 1;
        const std::uint64_t dropped = lo & mask;
        const std::uint64_t half = std::uint64_t{1} << (drop - 1);
        std::uint64_t kept = (lo >> drop) | (hi << (64 - drop));
        if (dropped > half || (dropped == half && (kept & 1)))
            ++kept; // cannot carry past 64 bits for n <= 500
        // Back to a 128-bit value scaled by 2^-62.
        lo = kept << drop;
        hi = kept >> (64 - drop);
    }
    // value = (hi:lo) * 2^-62: whole part and the fraction's 62 bits.
    const std::uint64_t whole = (hi << 2) | (lo >> 62);
    const std::uint64_t fraction = lo & ((std::uint64_t{1} << 62) - 1);
    const std::uint64_t halfUnit = std::uint64_t{1} << 61;
    std::uint64_t rounded = whole;
    if (fraction > halfUnit || (fraction == halfUnit && (whole & 1)))
        ++rounded;
    return static_cast<std::int32_t>(rounded);
}

} // namespace

Phrase ScalePhrase(const PhraseSettings &settings) {
    const auto [p1, p2] = Read(settings);
    Phrase phrase;
    for (int i = 1; i <= 15; ++i) {
        const int degree = i <= 8 ? i : 16 - i;
        const int m = (i == 1 || i == 8 || i == 15) ? 2 : 1; // the three Cs are held longer
        phrase.push_back(Note(degree, 5 * p2 * m, p1));
    }
    return phrase;
}

Phrase TriadPhrase(const PhraseSettings &settings) {
    const auto [p1, p2] = Read(settings);
    return {Voicing({1, 3, 5, 1}, 50 * p2, p1)};
}

Phrase CadencePhrase(const PhraseSettings &settings) {
    const auto [p1, p2] = Read(settings);
    const int accent = static_cast<int>(RoundHalfEven(1.2 * p1)); // at most 152
    const auto slowed = static_cast<std::int32_t>(RoundHalfEven(5 * p2 * 3.2));
    return {
        Note(-6, 10 * p2, p1),
        Note(-5, 5 * p2, p1),
        Note(-4, 5 * p2, p1),
        Note(-3, 5 * p2, p1),
        Note(-2, 5 * p2, p1),
        Note(-1, 5 * p2, p1),
        Note(0, 5 * p2, accent),
        Note(1, 10 * p2, p1),
        Note(1, 10 * p2, 0), // a rest
        Voicing({3, 1, -2, -13}, 15 * p2, p1),
        Voicing({3, 0, -2, -11}, 15 * p2, p1),
        Voicing({2, -1, -3, -10}, 15 * p2, p1),
        Voicing({1, -1, -4, -8}, 15 * p2, p1),
        Voicing({1, -1, -3, -10}, BroadenedLength(p2), p1),
        Voicing({0, -2, -5, -9}, slowed, p1),
        Voicing({1, -2, -4, -13}, 30 * p2, p1),
    };
}

const PhraseKind *FindPhraseKind(std::string_view id) {
    for (const PhraseKind &kind : kPhraseKinds)
        if (kind.id == id)
            return &kind;
    return nullptr;
}

std::vector<std::uint8_t> ChordClip(const FreqTable &table, int keyOffset, const Chord &chord) {
    return BuildClip(ChordFrequencies(table, keyOffset, chord.degrees), chord.durationMs,
                     chord.volume);
}

std::vector<std::uint8_t> RenderPhrase(const Phrase &phrase, const FreqTable &table,
                                       int keyOffset) {
    return RenderPhrase(phrase, table, keyOffset, Timbre::Soft);
}

std::vector<std::uint8_t> RenderPhrase(const Phrase &phrase, const FreqTable &table, int keyOffset,
                                       Timbre timbre) {
    std::uint64_t total = 0; // each clip is under 2^32 samples: no overflow
    for (const Chord &chord : phrase)
        total += SampleCount(chord.durationMs);
    ClipRenderSink sink(timbre);
    sink.reserve(total);
    PlayPhrase(phrase, table, keyOffset, sink);
    return sink.takeSamples();
}

namespace {

// Keeps each chord's clip as ClipSink would play it.
class ClipImageSink : public ChordSink {
public:
    explicit ClipImageSink(Timbre timbre) : timbre_(timbre) {}
    void chord(const SoundingChord &chord) override {
        clips.push_back(
            BuildClip(ClipVoices(chord.frequencies), chord.durationMs, chord.volume, timbre_));
    }
    PhraseClips clips;

private:
    Timbre timbre_;
};

} // namespace

PhraseClips PhraseClipImages(const Phrase &phrase, const FreqTable &table, int keyOffset,
                             Timbre timbre) {
    ClipImageSink sink(timbre);
    sink.clips.reserve(phrase.size());
    PlayPhrase(phrase, table, keyOffset, sink);
    return std::move(sink.clips);
}

void PlayPhrase(const Phrase &phrase, const FreqTable &table, int keyOffset, ChordSink &sink) {
    ChordPhraseScope scope(sink);
    for (const Chord &chord : phrase) {
        if (sink.cancelled())
            break;
        PlayChord(table, keyOffset, chord.degrees, chord.durationMs, chord.volume, sink);
    }
}

void PlayPhrase(const Phrase &phrase, const FreqTable &table, int keyOffset, AudioOutput &output) {
    ClipSink sink(output);
    PlayPhrase(phrase, table, keyOffset, sink);
}

} // namespace harmovik
