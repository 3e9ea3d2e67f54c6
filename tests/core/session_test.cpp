#include "core/session.h"

#include "core/concert_pitch.h"
#include "core/temperaments.h"
#include "support/case_names.h"
#include "support/tunings.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace harmovik {

void PrintTo(const SessionChange &c, std::ostream *out) {
    *out << "{" << (c.table ? " table" : "") << (c.name ? " name" : "")
         << (c.origin ? " origin" : "") << (c.stores ? " stores" : "")
         << (c.volume ? " volume" : "") << (c.length ? " length" : "") << (c.key ? " key" : "")
         << " }";
}

namespace {

// The published middle octaves (tenths of Hz, C to H) the window's buttons
// load.
using testing::kEqual415;
using testing::kEqual440;
using testing::kJust415;
using testing::kJust440;

constexpr SessionChange kTuningLoaded{.load = true, .table = true, .name = true, .origin = true};

// Every change the session reports, in order.
class Recorder {
public:
    explicit Recorder(TuningSession &session)
        : subscription_(
              session.subscribe([this](const SessionChange &c) { changes.push_back(c); })) {}
    std::vector<SessionChange> changes;

private:
    SessionSubscription subscription_;
};

std::vector<SessionChange> Once(const SessionChange &change) {
    return {change};
}

// What a refused operation must leave as it was.
struct Snapshot {
    explicit Snapshot(const TuningSession &s)
        : table(s.table()), name(s.name()), base(s.base()), store1(s.store(StoreId::One)),
          store2(s.store(StoreId::Two)), handEdited(s.origin().handEdited) {}
    bool operator==(const Snapshot &) const = default;
    FreqTable table;
    TuningName name;
    MiddleOctave base;
    TuningStore store1, store2;
    bool handEdited;
};

// --- Start ------------------------------------------------------------------

TEST(TuningSession, StartsInEqualTemperamentAt440WithEmptyStoresAndTheBarsAtTheirStart) {
    const TuningSession session;
    EXPECT_EQ(session.middleOctave(), kEqual440);
    EXPECT_EQ(session.table().at(-24), 654);  // 2616 / 4 rounded
    EXPECT_EQ(session.table().at(35), 19756); // 4 * 4939
    EXPECT_EQ(session.table().at(-10), 1468); // D 2937 / 2 = 1468.5 to even
    EXPECT_EQ(session.name(), (TuningName{"Ligesvævende stemning", std::nullopt}));
    EXPECT_EQ(std::get<EqualTemperamentOrigin>(session.origin().source).pitchA, 440);
    EXPECT_FALSE(session.origin().handEdited);
    EXPECT_EQ(session.base(), kEqual440);
    EXPECT_EQ(session.store(StoreId::One), (TuningStore{{}, "Min Skala 1", false}));
    EXPECT_EQ(session.store(StoreId::Two), (TuningStore{{}, "Min Skala 2", false}));
    EXPECT_EQ(session.volume(), 60);
    EXPECT_EQ(session.length(), 50);
    EXPECT_EQ(session.keyPosition(), 0);
    EXPECT_EQ(session.keyOffset(), 0);
}

// --- Loads ------------------------------------------------------------------

struct BuiltinCase {
    const char *id;
    const char *title;
    MiddleOctave octave;
    Tenths lowestC; // slot -24: C / 4, rounded half to even by hand
};

void PrintTo(const BuiltinCase &c, std::ostream *out) {
    *out << c.id;
}

class LoadBuiltin : public ::testing::TestWithParam<BuiltinCase> {};

TEST_P(LoadBuiltin, ReplacesAHandEditedTuningWithTheButtonsTable) {
    const BuiltinCase &c = GetParam();
    TuningSession session;
    session.editNote(0, 12345);
    session.setConcertPitch(4420);
    Recorder recorder(session);

    ASSERT_TRUE(session.loadBuiltin(c.id));
    EXPECT_EQ(session.middleOctave(), c.octave);
    EXPECT_EQ(session.table().at(-24), c.lowestC) << "C two octaves down, derived again";
    EXPECT_EQ(session.name(), (TuningName{c.title, std::nullopt}));
    EXPECT_EQ(std::get<BuiltinOrigin>(session.origin().source).id, c.id);
    EXPECT_FALSE(session.origin().handEdited);
    EXPECT_EQ(session.base(), c.octave);
    EXPECT_EQ(recorder.changes, Once(kTuningLoaded));

    // Loading it again gives the same table and tells the windows again, so
    // that boxes a person emptied show it afresh.
    ASSERT_TRUE(session.loadBuiltin(c.id));
    EXPECT_EQ(session.middleOctave(), c.octave);
    EXPECT_EQ(recorder.changes.size(), 2u);
}

// The published tables of the eight buttons.
INSTANTIATE_TEST_SUITE_P(
    EveryButton, LoadBuiltin,
    ::testing::Values(
        BuiltinCase{"equal-440", "Ligesvævende stemning", kEqual440, 654},
        BuiltinCase{"equal-415", "Ligesvævende stemning", kEqual415, 617},
        BuiltinCase{"just-440", "Ren stemning", kJust440, 659},
        BuiltinCase{"just-415", "Ren stemning", kJust415, 622},
        BuiltinCase{"pythagorean-440", "Pytagoræisk stemning", testing::kPythagorean440, 652},
        BuiltinCase{"pythagorean-415", "Pytagoræisk stemning", testing::kPythagorean415, 615},
        BuiltinCase{"well-tempered-440", "\"Wohltemperiert\" stemning", testing::kWellTempered440,
                    656},
        BuiltinCase{"well-tempered-415", "\"Wohltemperiert\" stemning", testing::kWellTempered415,
                    618}),
    [](const auto &param) { return testing::TestNameOf(param.param.id); });

// The historical temperaments load by their names too, under their titles;
// Werckmeister III at 440 from its published cents (C 0, C# 90.225, D
// 192.18, D# 294.135, E 390.225, F 498.045, F# 588.27, G 696.09, G# 792.18,
// A 888.27, A# 996.09, H 1092.18), placed with A at 440 Hz.
TEST(TuningSession, LoadsAHistoricalTemperamentByItsName) {
    TuningSession session;
    session.editNote(0, 12345);
    Recorder recorder(session);
    ASSERT_TRUE(session.loadNamedTuning("werckmeister-3-440"));
    EXPECT_EQ(session.middleOctave(), (MiddleOctave{2634, 2775, 2943, 3122, 3300, 3512, 3700, 3938,
                                                    4162, 4400, 4683, 4950}));
    EXPECT_EQ(session.name(), (TuningName{"Werckmeister III (1691)", std::nullopt}));
    EXPECT_EQ(std::get<BuiltinOrigin>(session.origin().source).id, "werckmeister-3-440");
    EXPECT_EQ(session.base(), session.middleOctave());
    EXPECT_EQ(recorder.changes, Once(kTuningLoaded));

    // The eight built-ins are among the names.
    ASSERT_TRUE(session.loadNamedTuning("equal-415"));
    EXPECT_EQ(session.middleOctave(), kEqual415);
    EXPECT_EQ(session.name().title, "Ligesvævende stemning");

    const Snapshot before(session);
    for (const char *id : {"", "werckmeister-3", "werckmeister-3-442", "Werckmeister-3-440"})
        EXPECT_FALSE(session.loadNamedTuning(id)) << '"' << id << '"';
    EXPECT_EQ(Snapshot(session), before);
    EXPECT_EQ(recorder.changes.size(), 2u);
}

TEST(TuningSession, AnUnknownBuiltinOrAnImpossiblePitchChangesNothing) {
    TuningSession session;
    session.editNote(3, 3000);
    const Snapshot before(session);
    Recorder recorder(session);
    for (const char *id : {"", "equal", "equal-442", "Equal-440", "just-440 "})
        EXPECT_FALSE(session.loadBuiltin(id)) << '"' << id << '"';
    EXPECT_THROW(session.loadEqualTemperament(0), std::invalid_argument);
    EXPECT_THROW(session.loadEqualTemperament(-440), std::invalid_argument);
    EXPECT_EQ(Snapshot(session), before);
    EXPECT_TRUE(recorder.changes.empty());
}

TEST(TuningSession, EqualTemperamentAt415) {
    TuningSession session;
    Recorder recorder(session);
    session.loadEqualTemperament(415);
    EXPECT_EQ(session.middleOctave(), kEqual415);
    EXPECT_EQ(session.name().title, "Ligesvævende stemning");
    EXPECT_EQ(std::get<EqualTemperamentOrigin>(session.origin().source).pitchA, 415);
    EXPECT_EQ(recorder.changes, Once(kTuningLoaded));
}

TEST(TuningSession, TakesAScalaTuningWithItsNameAndFiles) {
    TuningSession session;
    Recorder recorder(session);
    // 5-limit just intonation on C = 261.6 Hz, as a reader gives it.
    const MiddleOctave octave = {2616, 2790, 2943, 3139, 3270, 3488,
                                 3679, 3924, 4186, 4360, 4709, 4905};
    Scale scale;
    scale.fileName = "ji.scl";
    scale.description = "5-limit";
    KeyboardMapping mapping;
    mapping.fileName = "ji.kbm";
    session.takeScalaTuning(octave, "5-limit",
                            {"/scales/ji.scl", "/scales/ji.kbm", scale, mapping});
    EXPECT_EQ(session.middleOctave(), octave);
    EXPECT_EQ(session.table().at(-1), 2452); // H one octave down: 4905 / 2 = 2452.5, to even
    EXPECT_EQ(session.name(), (TuningName{"5-limit", std::nullopt}));
    const auto &origin = std::get<ScalaFileOrigin>(session.origin().source);
    EXPECT_EQ(origin.scalePath, "/scales/ji.scl");
    EXPECT_EQ(origin.mappingPath, "/scales/ji.kbm");
    ASSERT_TRUE(origin.scale && origin.mapping);
    EXPECT_EQ(origin.scale->fileName, "ji.scl");
    EXPECT_EQ(origin.mapping->fileName, "ji.kbm");
    EXPECT_EQ(session.base(), octave);
    EXPECT_EQ(recorder.changes, Once(kTuningLoaded));
}

// --- Box commits --------------------------------------------------------------

struct CommitCase {
    const char *label;
    int pitchClass;
    const char *text;
    char separator;
    Tenths value;
    // Slots p - 24, p - 12, p + 12, p + 24, worked by hand from `value`.
    std::array<Tenths, 4> octaves;
};

void PrintTo(const CommitCase &c, std::ostream *out) {
    *out << c.label;
}

class CommitBox : public ::testing::TestWithParam<CommitCase> {};

TEST_P(CommitBox, SetsTheNoteAndItsOctavesKeepingTheName) {
    const CommitCase &c = GetParam();
    TuningSession session;
    session.loadBuiltin("just-440");
    Recorder recorder(session);

    EXPECT_EQ(session.commitBoxText(c.pitchClass, c.text, c.separator), c.value);
    MiddleOctave expected = kJust440;
    expected[static_cast<std::size_t>(c.pitchClass)] = c.value;
    EXPECT_EQ(session.middleOctave(), expected);
    const FreqTable &t = session.table();
    EXPECT_EQ((std::array<Tenths, 4>{t.at(c.pitchClass - 24), t.at(c.pitchClass - 12),
                                     t.at(c.pitchClass + 12), t.at(c.pitchClass + 24)}),
              c.octaves);
    EXPECT_EQ(session.name().title, "Ren stemning");
    EXPECT_TRUE(session.origin().handEdited);
    EXPECT_EQ(std::get<BuiltinOrigin>(session.origin().source).id, "just-440");
    EXPECT_EQ(session.base(), expected);
    EXPECT_EQ(recorder.changes, Once({.table = true, .origin = true}));

    // A second edit is an edit of an edited tuning: the origin stays.
    session.commitBoxText(c.pitchClass, "1", '.');
    EXPECT_EQ(recorder.changes.back(), (SessionChange{.table = true}));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CommitBox,
    ::testing::Values(CommitCase{"C300", 0, "300", '.', 3000, {750, 1500, 6000, 12000}},
                      CommitCase{"HWithComma", 11, "500,25", ',', 5002, {1250, 2501, 10004, 20008}},
                      CommitCase{"DOdd", 2, " 293.7 ", '.', 2937, {734, 1468, 5874, 11748}},
                      CommitCase{"Negative", 9, "-0.5", '.', -5, {-1, -2, -10, -20}},
                      CommitCase{"Exponent", 5, "3.5e2", '.', 3500, {875, 1750, 7000, 14000}}),
    [](const auto &param) { return std::string(param.param.label); });

TEST(TuningSession, ARefusedBoxTextChangesNothingAndTellsNobody) {
    TuningSession session;
    session.loadBuiltin("just-440");
    session.setConcertPitch(4420);
    const Snapshot before(session);
    Recorder recorder(session);
    struct Refused {
        const char *text;
        char separator;
        const char *message;
    };
    for (const Refused &r : {
             Refused{"abc", '.', "'abc' is not a valid floating point value"},
             Refused{"", '.', "'' is not a valid floating point value"},
             Refused{"261,6", '.', "'261,6' is not a valid floating point value"},
             Refused{"261.6", ',', "'261.6' is not a valid floating point value"},
             Refused{"\t440", '.', "'\t440' is not a valid floating point value"},
             Refused{"300000000", '.', "Invalid floating point operation"},
         }) {
        try {
            session.commitBoxText(4, r.text, r.separator);
            ADD_FAILURE() << "took '" << r.text << "'";
        } catch (const ConversionError &e) {
            EXPECT_STREQ(e.what(), r.message);
        }
    }
    EXPECT_THROW(session.commitBoxText(12, "440", '.'), std::out_of_range);
    EXPECT_THROW(session.commitBoxText(-1, "440", '.'), std::out_of_range);
    EXPECT_THROW(session.editNote(12, 4400), std::out_of_range);
    EXPECT_EQ(Snapshot(session), before);
    EXPECT_FALSE(session.origin().handEdited);
    EXPECT_TRUE(recorder.changes.empty());
}

TEST(TuningSession, LeavingABoxAsItWasChangesNothing) {
    TuningSession session;
    Recorder recorder(session);
    // "440.0" and "440" are the value A already has.
    EXPECT_EQ(session.commitBoxText(9, "440.0", '.'), 4400);
    EXPECT_EQ(session.commitBoxText(9, "440", '.'), 4400);
    EXPECT_EQ(session.commitBoxText(0, "261.64", '.'), 2616);
    EXPECT_EQ(session.middleOctave(), kEqual440);
    EXPECT_FALSE(session.origin().handEdited);
    EXPECT_TRUE(recorder.changes.empty());
}

// --- Stores -----------------------------------------------------------------

TEST(TuningSession, SaveEditRecallBringsTheSavedTuningBackUnderItsName) {
    TuningSession session;
    session.loadBuiltin("just-440");
    Recorder recorder(session);

    ASSERT_TRUE(session.saveStore(StoreId::One, "Min rene"));
    EXPECT_EQ(session.store(StoreId::One), (TuningStore{kJust440, "Min rene", true}));
    EXPECT_EQ(session.name().title, "Min rene");
    EXPECT_EQ(session.middleOctave(), kJust440);
    EXPECT_EQ(recorder.changes, Once({.name = true, .stores = true}));

    session.commitBoxText(0, "300", '.');
    session.loadBuiltin("equal-415");
    recorder.changes.clear();

    ASSERT_TRUE(session.recallStore(StoreId::One));
    EXPECT_EQ(session.middleOctave(), kJust440);
    EXPECT_EQ(session.table().at(-24), 659); // 2637 / 4 = 659.25
    EXPECT_EQ(session.name(), (TuningName{"Min rene", std::nullopt}));
    EXPECT_EQ(std::get<StoreOrigin>(session.origin().source).store, StoreId::One);
    EXPECT_EQ(session.base(), kJust440);
    EXPECT_EQ(recorder.changes, Once(kTuningLoaded));
    EXPECT_TRUE(session.store(StoreId::One).used) << "a recall keeps the store";
}

TEST(TuningSession, SavingStoreTwoLeavesStoreOneAsItWas) {
    TuningSession session;
    session.saveStore(StoreId::One, "første");
    session.loadBuiltin("just-415");
    ASSERT_TRUE(session.saveStore(StoreId::Two, "anden"));
    EXPECT_EQ(session.store(StoreId::One), (TuningStore{kEqual440, "første", true}));
    EXPECT_EQ(session.store(StoreId::Two), (TuningStore{kJust415, "anden", true}));
}

TEST(TuningSession, AStoreInUseIsNotOverwrittenAndAnEmptyOneNotRecalled) {
    TuningSession session;
    session.saveStore(StoreId::One, "gemt");
    session.loadBuiltin("just-440");
    const Snapshot before(session);
    Recorder recorder(session);
    EXPECT_FALSE(session.saveStore(StoreId::One, "ny"));
    EXPECT_FALSE(session.saveStoreFromBoxes(StoreId::One, "ny", {}, '.'));
    EXPECT_FALSE(session.recallStore(StoreId::Two));
    EXPECT_EQ(Snapshot(session), before);
    EXPECT_TRUE(recorder.changes.empty());
}

TEST(TuningSession, ClearingFreesTheStoreAndEmptiesTheNameButKeepsTheTable) {
    TuningSession session;
    session.loadBuiltin("just-440");
    session.saveStore(StoreId::Two, "gemt");
    Recorder recorder(session);

    session.clearStore(StoreId::Two);
    EXPECT_FALSE(session.store(StoreId::Two).used);
    EXPECT_EQ(session.store(StoreId::Two).name, "Min Skala 2");
    EXPECT_EQ(session.name(), TuningName{});
    EXPECT_EQ(session.middleOctave(), kJust440);
    EXPECT_EQ(recorder.changes, Once({.name = true, .stores = true}));
    EXPECT_FALSE(session.recallStore(StoreId::Two));

    // Clearing it again changes nothing more; saving works again.
    session.clearStore(StoreId::Two);
    EXPECT_EQ(recorder.changes.size(), 1u);
    EXPECT_TRUE(session.saveStore(StoreId::Two, ""));
    EXPECT_EQ(session.store(StoreId::Two), (TuningStore{kJust440, "", true}));
}

TEST(TuningSession, SavingFromTheBoxesTakesTheirTexts) {
    TuningSession session;
    std::array<std::string, 12> boxes = {"261,6", "277,2", "293,7", "311,1", "329,6", "349,2",
                                         "370",   "392",   "415,3", "440",   "466,2", "493,9"};
    boxes[1] = "280"; // not what the table holds: the store takes the text
    ASSERT_TRUE(session.saveStoreFromBoxes(StoreId::One, "Fra boksene", boxes, ','));
    MiddleOctave expected = kEqual440;
    expected[1] = 2800;
    EXPECT_EQ(session.store(StoreId::One), (TuningStore{expected, "Fra boksene", true}));
    EXPECT_EQ(session.middleOctave(), kEqual440);
}

TEST(TuningSession, SavingFromAnEmptiedBoxNamesTheTuningAndLeavesTheStoreEmpty) {
    TuningSession session;
    Recorder recorder(session);
    std::array<std::string, 12> boxes = {"261.6", "277.2", "293.7", "311.1", "329.6", "349.2",
                                         "370",   "392",   "415.3", "440",   "466.2", "493.9"};
    boxes[7] = ""; // a box emptied by a failed commit
    try {
        session.saveStoreFromBoxes(StoreId::One, "Halv", boxes, '.');
        ADD_FAILURE() << "saved";
    } catch (const ConversionError &e) {
        EXPECT_STREQ(e.what(), "'' is not a valid floating point value");
    }
    EXPECT_EQ(session.store(StoreId::One), (TuningStore{{}, "Min Skala 1", false}));
    EXPECT_EQ(session.name().title, "Halv");
    EXPECT_EQ(session.middleOctave(), kEqual440);
    EXPECT_EQ(recorder.changes, Once({.name = true}));
}

// --- Concert pitch ----------------------------------------------------------

struct PitchCase {
    const char *id;
    Tenths pitch;
    // RoundHalfEven(base[p] * pitch / base[A]), worked out on paper.
    MiddleOctave expected;
    const char *name; // with a point
};

void PrintTo(const PitchCase &c, std::ostream *out) {
    *out << c.id << " at " << c.pitch;
}

class ConcertPitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(ConcertPitch, RescalesTheBaseAndSaysThePitchInTheName) {
    const PitchCase &c = GetParam();
    TuningSession session;
    session.loadBuiltin(c.id);
    session.saveStore(StoreId::One, "før");
    const MiddleOctave base = session.middleOctave();
    session.loadBuiltin(c.id); // the saved name is not the tuning's
    Recorder recorder(session);

    session.setConcertPitch(c.pitch);
    EXPECT_EQ(session.middleOctave(), c.expected);
    EXPECT_EQ(session.table().at(21), 2 * c.pitch) << "A an octave up, from the rescaled A";
    EXPECT_EQ(TuningNameText(session.name(), '.'), c.name);
    EXPECT_EQ(session.base(), base) << "the base stays what was loaded";
    EXPECT_EQ(session.store(StoreId::One).values, base) << "the stores stay";
    EXPECT_EQ(recorder.changes, Once({.table = true, .name = true}));
}

INSTANTIATE_TEST_SUITE_P(
    Tunings, ConcertPitch,
    ::testing::Values(
        PitchCase{"just-440",
                  4420,
                  {2649, 2795, 2980, 3179, 3311, 3533, 3726, 3974, 4140, 4420, 4710, 4967},
                  "Ren stemning (A = 442 Hz)"},
        PitchCase{"equal-440",
                  4320,
                  {2568, 2722, 2884, 3054, 3236, 3429, 3633, 3849, 4077, 4320, 4577, 4849},
                  "Ligesvævende stemning (A = 432 Hz)"},
        // Just 415 moved to 440 is not the 440 button's table: C 2638, not 2637.
        PitchCase{"just-415",
                  4400,
                  {2638, 2781, 2967, 3165, 3296, 3517, 3710, 3956, 4121, 4400, 4689, 4946},
                  "Ren stemning (A = 440 Hz)"}),
    [](const auto &param) {
        return testing::TestNameOf(param.param.id) + "_to_" + std::to_string(param.param.pitch);
    });

TEST(TuningSession, ConcertPitchAndBackGivesTheBaseExactly) {
    TuningSession session;
    Recorder recorder(session);
    // Down to 432 and back: rescaling the rescaled table would put G#/Ab at
    // 4077 * 4400 / 4320 = 4152.5, so 4152; from the base it is 4153 again.
    session.setConcertPitch(4320);
    session.setConcertPitch(4400);
    EXPECT_EQ(session.middleOctave(), kEqual440);
    EXPECT_EQ(session.name(), (TuningName{"Ligesvævende stemning", std::nullopt}));
    session.setConcertPitch(4420);
    session.setConcertPitch(4400);
    EXPECT_EQ(session.middleOctave(), kEqual440);
    EXPECT_EQ(recorder.changes.size(), 4u);
    // Its own pitch again changes nothing.
    session.setConcertPitch(4400);
    EXPECT_EQ(recorder.changes.size(), 4u);
}

TEST(TuningSession, ABoxCommittedAtAConcertPitchBecomesTheBase) {
    TuningSession session;
    session.loadBuiltin("just-440");
    session.setConcertPitch(4420);
    // Leaving a box as it shows keeps the base: back at 440 is the button's table.
    session.commitBoxText(0, "264.9", '.');
    session.setConcertPitch(4400);
    EXPECT_EQ(session.middleOctave(), kJust440);

    session.setConcertPitch(4420);
    session.commitBoxText(0, "265", '.');
    EXPECT_EQ(TuningNameText(session.name(), '.'), "Ren stemning (A = 442 Hz)")
        << "an edit keeps the name";
    EXPECT_EQ(session.base()[0], 2650);
    EXPECT_EQ(session.base()[9], 4420);
    session.setConcertPitch(4400);
    EXPECT_EQ(session.table().at(0), 2638);  // 2650 * 4400 / 4420 = 2638.009
    EXPECT_EQ(session.table().at(11), 4945); // 4967 * 4400 / 4420 = 4944.52
    EXPECT_EQ(TuningNameText(session.name(), '.'), "Ren stemning");
}

TEST(TuningSession, ARecallOrLoadEndsTheConcertPitch) {
    TuningSession session;
    session.saveStore(StoreId::One, "lige");
    session.loadBuiltin("just-440");
    session.setConcertPitch(4420);
    session.recallStore(StoreId::One);
    EXPECT_EQ(session.name(), (TuningName{"lige", std::nullopt}));
    session.setConcertPitch(4420);
    session.loadEqualTemperament(440);
    EXPECT_EQ(session.name(), (TuningName{"Ligesvævende stemning", std::nullopt}));
    EXPECT_EQ(session.middleOctave(), kEqual440);
}

TEST(TuningSession, ARefusedConcertPitchChangesNothing) {
    struct Case {
        const char *label;
        int editedPitchClass; // -1: none
        Tenths editedValue;
        Tenths pitch;
        ConcertPitchReason reason;
    };
    using enum ConcertPitchReason;
    for (const Case &c : {
             Case{"below 100 Hz", -1, 0, 999, PitchOutOfRange},
             Case{"above 1000 Hz", -1, 0, 10001, PitchOutOfRange},
             Case{"zero", -1, 0, 0, PitchOutOfRange},
             Case{"A of the base zero", 9, 0, 4420, ANotPositive},
             Case{"A of the base negative", 9, -4400, 4420, ANotPositive},
             // 2000000000 * 10000 / 4150 is beyond 2^31.
             Case{"a note leaves the range", 0, 2000000000, 10000, NoteOutsideTable},
         }) {
        SCOPED_TRACE(c.label);
        TuningSession session;
        session.loadBuiltin("just-440");
        session.setConcertPitch(4150);
        if (c.editedPitchClass >= 0)
            session.editNote(c.editedPitchClass, c.editedValue);
        const Snapshot before(session);
        Recorder recorder(session);
        try {
            session.setConcertPitch(c.pitch);
            ADD_FAILURE() << "no ConcertPitchError";
        } catch (const ConcertPitchError &error) {
            EXPECT_EQ(error.reason(), c.reason);
        }
        EXPECT_EQ(Snapshot(session), before);
        EXPECT_TRUE(recorder.changes.empty());
    }
}

TEST(TuningSession, TheEdgesOfTheConcertPitchRangeAreTaken) {
    TuningSession session;
    session.setConcertPitch(1000);
    EXPECT_EQ(session.table().at(9), 1000);
    EXPECT_EQ(session.table().at(0), 595); // 2616 * 1000 / 4400 = 594.55
    session.setConcertPitch(10000);
    EXPECT_EQ(session.table().at(9), 10000);
    EXPECT_EQ(session.table().at(0), 5945); // 2616 * 10000 / 4400 = 5945.45
}

// --- The name's text --------------------------------------------------------

// ---- The exact pitches -------------------------------------------------------

ExactPitches NamedPitches(std::string_view name) {
    return FindNamedTuning(name).value().exact;
}

// Equal temperament's published middle C at A = 440 Hz is 261.626 Hz; at
// A = 442 Hz 262.815 Hz. The table keeps its tenths all the while.
TEST(TuningSessionExactPitches, StartAndConcertPitchFollowTheDefinition) {
    TuningSession session;
    EXPECT_NEAR(session.exactPitches()[0].hertz, 261.626, 0.0005);
    EXPECT_EQ(session.exactPitches()[9].hertz, 440.0);
    session.setConcertPitch(4420);
    EXPECT_NEAR(session.exactPitches()[0].hertz, 262.815, 0.0005);
    EXPECT_EQ(session.exactPitches()[9].hertz, 442.0);
    EXPECT_EQ(session.middleOctave()[0], 2628); // the table's own rescaling: 2616 * 442 / 440
    session.setConcertPitch(4400);
    EXPECT_EQ(session.exactPitches(), NamedPitches("equal-440")) << "back at the base's A";
    EXPECT_EQ(session.middleOctave(), kEqual440);
}

// Just intonation by its ratios at A = 440: C is 3/5 of A, 264 Hz exactly,
// and at A = 442 Hz 265.2 Hz exactly (1326/5).
TEST(TuningSessionExactPitches, RatiosStayExactUnderAConcertPitch) {
    TuningSession session;
    ASSERT_TRUE(session.loadNamedTuning("just-5-limit-440"));
    ASSERT_TRUE(session.exactPitches()[0].ratio);
    EXPECT_EQ(*session.exactPitches()[0].ratio, (ExactRatio{264, 1}));
    session.setConcertPitch(4420);
    ASSERT_TRUE(session.exactPitches()[0].ratio);
    EXPECT_EQ(*session.exactPitches()[0].ratio, (ExactRatio{1326, 5}));
    EXPECT_EQ(session.exactPitches()[0].hertz, 265.2);
}

TEST(TuningSessionExactPitches, ABoxKeepsItsPitchUnlessItsTenthsChange) {
    TuningSession session;
    const ExactPitches equal = session.exactPitches();
    session.commitBoxText(0, "261.6", '.'); // the slot's own tenths
    EXPECT_EQ(session.exactPitches(), equal);
    session.commitBoxText(4, "330", '.');
    EXPECT_EQ(session.exactPitches()[4].hertz, 330.0);
    ASSERT_TRUE(session.exactPitches()[4].ratio);
    EXPECT_EQ(*session.exactPitches()[4].ratio, (ExactRatio{330, 1}));
    for (std::size_t p : {0u, 1u, 7u, 9u, 11u})
        EXPECT_EQ(session.exactPitches()[p], equal[p]) << "pitch class " << p;
    EXPECT_EQ(session.middleOctave()[4], 3300);
}

// The specified tables are their tenths: "Ren" at 440 has C exactly 263.7 Hz.
TEST(TuningSessionExactPitches, TheTabulatedTuningsAreTheirTenths) {
    TuningSession session;
    ASSERT_TRUE(session.loadBuiltin("just-440"));
    EXPECT_EQ(session.exactPitches()[0].hertz, 263.7);
    ASSERT_TRUE(session.exactPitches()[0].ratio);
    EXPECT_EQ(*session.exactPitches()[0].ratio, (ExactRatio{2637, 10}));
    EXPECT_EQ(session.middleOctave(), kJust440);
}

TEST(TuningSessionExactPitches, AStoreKeepsThePitchesItWasSavedWith) {
    TuningSession session;
    ASSERT_TRUE(session.loadNamedTuning("werckmeister-3-440"));
    const ExactPitches werckmeister = session.exactPitches();
    const MiddleOctave tenths = session.middleOctave();
    ASSERT_TRUE(session.saveStore(StoreId::One, "W"));
    EXPECT_EQ(session.storeExactPitches(StoreId::One), werckmeister);
    session.loadEqualTemperament(415);
    ASSERT_TRUE(session.recallStore(StoreId::One));
    EXPECT_EQ(session.exactPitches(), werckmeister);
    EXPECT_EQ(session.middleOctave(), tenths);

    // From the boxes: a box that reads other than the table is that value.
    std::array<std::string, 12> boxes{};
    for (std::size_t p = 0; p < boxes.size(); ++p)
        boxes[p] = TenthsToText(tenths[p], '.');
    boxes[2] = "300";
    ASSERT_TRUE(session.saveStoreFromBoxes(StoreId::Two, "B", boxes, '.'));
    EXPECT_EQ(session.storeExactPitches(StoreId::Two)[0], werckmeister[0]);
    EXPECT_EQ(session.storeExactPitches(StoreId::Two)[2].hertz, 300.0);
}

TEST(TuningNameText, SaysThePitchInTheViewsForm) {
    struct Case {
        TuningName name;
        char separator;
        const char *text;
    };
    for (const Case &c : {
             Case{{"Ren stemning", std::nullopt}, ',', "Ren stemning"},
             Case{{"Ren stemning", 4420}, '.', "Ren stemning (A = 442 Hz)"},
             Case{{"Ren stemning", 4425}, ',', "Ren stemning (A = 442,5 Hz)"},
             Case{{"Ren stemning", 4425}, '.', "Ren stemning (A = 442.5 Hz)"},
             Case{{"", 4150}, '.', "(A = 415 Hz)"},
             Case{{"", std::nullopt}, '.', ""},
         })
        EXPECT_EQ(TuningNameText(c.name, c.separator), c.text);
}

// --- Bars -------------------------------------------------------------------

TEST(TuningSession, BarsTakeTheirRangeAndTellOnlyRealChanges) {
    TuningSession session;
    Recorder recorder(session);
    session.setVolume(0);
    session.setVolume(127);
    session.setVolume(127);
    session.setLength(0);
    session.setLength(100);
    session.setKeyPosition(-6);
    session.setKeyPosition(7);
    EXPECT_EQ(recorder.changes, (std::vector<SessionChange>{{.volume = true},
                                                            {.volume = true},
                                                            {.length = true},
                                                            {.length = true},
                                                            {.key = true},
                                                            {.key = true}}));
    EXPECT_EQ(session.phraseSettings().volume, 127);
    EXPECT_EQ(session.phraseSettings().length, 100);

    recorder.changes.clear();
    EXPECT_THROW(session.setVolume(128), std::out_of_range);
    EXPECT_THROW(session.setVolume(-1), std::out_of_range);
    EXPECT_THROW(session.setLength(101), std::out_of_range);
    EXPECT_THROW(session.setLength(-1), std::out_of_range);
    EXPECT_THROW(session.setKeyPosition(-7), std::out_of_range);
    EXPECT_THROW(session.setKeyPosition(8), std::out_of_range);
    EXPECT_EQ(session.volume(), 127);
    EXPECT_EQ(session.length(), 100);
    EXPECT_EQ(session.keyPosition(), 7);
    EXPECT_TRUE(recorder.changes.empty());
}

TEST(TuningSession, TheKeyFollowsTheTranspositionBar) {
    TuningSession session;
    struct Case {
        int position;
        const char *name;
        int offset;
    };
    // Above C the key rises; below A#/Bb it jumps up to A.
    for (const Case &c : {Case{-6, "F#/Gb", 6}, Case{0, "    C ", 0}, Case{2, "A#/Bb", -2},
                          Case{3, "    A", 9}, Case{7, "    F", 5}}) {
        session.setKeyPosition(c.position);
        EXPECT_EQ(session.key().name, c.name) << c.position;
        EXPECT_EQ(session.keyOffset(), c.offset) << c.position;
    }
}

TEST(TuningSession, TheTimbreStartsSoftAndIsToldOnlyWhenItChanges) {
    TuningSession session;
    EXPECT_EQ(session.timbre(), Timbre::Soft);
    Recorder recorder(session);
    session.setTimbre(Timbre::Soft);
    EXPECT_TRUE(recorder.changes.empty());
    session.setTimbre(Timbre::Full);
    EXPECT_EQ(session.timbre(), Timbre::Full);
    EXPECT_EQ(recorder.changes, Once({.timbre = true}));
    // A new tuning keeps the timbre the phrases are played in.
    session.loadBuiltin("just-440");
    EXPECT_EQ(session.timbre(), Timbre::Full);
}

// The separator the windows show numbers with: a point at start, a comma or
// a point as set, and a point for anything else (a locale's Arabic decimal
// sign, say), which can always be typed. Set again, nothing is said.
TEST(TuningSession, HoldsTheDecimalSeparatorTheWindowsShow) {
    TuningSession session;
    EXPECT_EQ(session.decimalSeparator(), '.');
    Recorder recorder(session);
    session.setDecimalSeparator(',');
    EXPECT_EQ(session.decimalSeparator(), ',');
    EXPECT_EQ(recorder.changes, Once({.decimalSeparator = true}));
    session.setDecimalSeparator(',');
    EXPECT_EQ(recorder.changes.size(), 1u);
    session.setDecimalSeparator('\'');
    EXPECT_EQ(session.decimalSeparator(), '.');
    EXPECT_EQ(recorder.changes.size(), 2u);
}

// --- Observers --------------------------------------------------------------

TEST(SessionSubscription, EndsWithItsHandle) {
    TuningSession session;
    int calls = 0;
    {
        SessionSubscription subscription =
            session.subscribe([&](const SessionChange &) { ++calls; });
        EXPECT_TRUE(subscription.active());
        session.setVolume(1);
        SessionSubscription moved = std::move(subscription);
        EXPECT_FALSE(subscription.active());
        EXPECT_TRUE(moved.active());
        session.setVolume(2);
    }
    session.setVolume(3);
    EXPECT_EQ(calls, 2);

    SessionSubscription reset = session.subscribe([&](const SessionChange &) { ++calls; });
    reset.reset();
    EXPECT_FALSE(reset.active());
    session.setVolume(4);
    EXPECT_EQ(calls, 2);
}

TEST(SessionSubscription, AnObserverMayEndItsOwnAndOthersDuringANotification) {
    TuningSession session;
    std::vector<std::string> calls;
    SessionSubscription first, second, third, late;
    first = session.subscribe([&](const SessionChange &) {
        calls.push_back("first");
        first.reset();  // itself
        second.reset(); // one that has not been called yet
    });
    second = session.subscribe([&](const SessionChange &) { calls.push_back("second"); });
    third = session.subscribe([&](const SessionChange &) {
        calls.push_back("third");
        // A subscription made now waits for the next change.
        late = session.subscribe([&](const SessionChange &) { calls.push_back("late"); });
    });
    session.setLength(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
    third.reset();
    session.setLength(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third", "late"}));
}

TEST(SessionSubscription, MayOutliveTheSession) {
    SessionSubscription subscription;
    {
        TuningSession session;
        subscription = session.subscribe([](const SessionChange &) {});
    }
    EXPECT_FALSE(subscription.active());
    subscription.reset(); // nothing to end, and no harm
}

TEST(SessionSubscription, AnObserverSeesTheChangeComplete) {
    TuningSession session;
    std::optional<MiddleOctave> seen;
    std::string seenName;
    const SessionSubscription subscription = session.subscribe([&](const SessionChange &) {
        seen = session.middleOctave();
        seenName = TuningNameText(session.name(), ',');
    });
    session.loadBuiltin("just-415");
    EXPECT_EQ(seen, kJust415);
    EXPECT_EQ(seenName, "Ren stemning");
}

} // namespace
} // namespace harmovik
