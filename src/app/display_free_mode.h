// What one display-free mode is made of, and what it is given when it runs.
// The grammar they share (app/command_line.cpp) parses the arguments, checks
// the options every mode has (--output, the tuning options), refuses an
// output that is one of the inputs and then runs the mode; a mode checks its
// own options, loads the tuning and writes its output through the context.
//
// A new mode is a file of its own beside render_mode.cpp with a function
// that returns its Mode row, one line in cli::Modes(), its entry in the
// manual page (a test holds the page to the table) and nothing else: the
// parsing, the help, --output, the tuning options and the exit statuses
// come with the row.
#pragma once

#include "core/mts.h"
#include "core/tuning.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace harmovik::cli {

// Bad arguments: exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that could not be read, written or taken: exit status 1.
class RunFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An option of one mode besides the shared ones; every option takes a value.
struct ModeOption {
    std::string_view name; // "--key"
    std::string value;     // the value as the help names it: "KEY"
    std::string help;      // its help, lines after the first already indented
};

// Where a mode's output goes without --output: nowhere (the option is
// required) or, for text, standard output.
enum class OutputKind { File, Text };

class ModeContext;

struct Mode {
    std::string_view option; // "--render"
    std::string_view value;  // "PHRASE"; empty for a mode that takes none
    OutputKind output = OutputKind::File;
    std::string_view outputValue; // "FILE.wav", as the help and messages name it
    std::string_view outputName;  // "the WAV file", for a failed write
    // Whether "--output -" writes to standard output; a mode whose format
    // follows the output's suffix (a picture) needs a file named.
    bool writesStandardOutput = true;
    bool takesTuning = false; // --tuning, --scale, --mapping, --pitch
    std::vector<ModeOption> options;
    std::string synopsis; // after "harmovik " in the help's usage, lines after the first indented
    std::string summary;  // its help entry, lines after the first indented
    void (*run)(const ModeContext &context) = nullptr;
};

// The tuning options as given, checked but not yet read.
struct TuningOptions {
    std::string name; // a name FindNamedTuning knows ("werckmeister-3-440"), used without a scale
    std::optional<std::filesystem::path> scale;
    std::optional<std::filesystem::path> mapping; // given, or found beside the scale
    bool mappingFoundBeside = false;
    std::optional<Tenths> pitch; // --pitch, in tenths of a hertz
};

// Sets `source` to read the scale file `scale` with the keyboard mapping
// `mapping` when one is named (null: none), or else with the mapping of the
// same name found beside the scale, if there is one.
void UseScale(TuningOptions &source, const std::string &scale, const std::string *mapping);

// A tuning ready for a mode: its middle octave, the table derived from it
// and its name ("Ren stemning (A = 442 Hz)" where --pitch moved it), the
// concert pitch applied.
struct LoadedTuning {
    MiddleOctave middleOctave{};
    FreqTable table;
    std::string name;
    ExactPitches exact{}; // what intervals and MIDI tuning are worked out from
    // The MIDI keys' frequencies: the exact pitches' octaves, or where a
    // Scala mapping says otherwise, its keys (KeyFrequenciesOf).
    KeyFrequencies keys{};
    std::optional<ScalaTuning> scala; // the files as read, for a Scala tuning
};

class ModeContext {
public:
    ModeContext(const Mode &mode, std::map<std::string, std::string, std::less<>> options,
                TuningOptions tuning, std::ostream &out, std::ostream &err);

    // The mode's value ("cadence" of --render cadence); empty when it takes none.
    const std::string &modeValue() const { return modeValue_; }
    // An option's value (the mode's own, --output, a tuning option), when given.
    std::optional<std::string> option(std::string_view name) const;

    // Reads the tuning the options name (status 1 for a file that cannot be
    // read or is refused) and applies --pitch to it (status 2 for a pitch
    // that would move a note out of the table).
    LoadedTuning loadTuning() const;
    // The tuning options themselves: where the tuning comes from.
    const TuningOptions &tuningOptions() const { return tuning_; }

    // Refuses (status 2) an --output that is the file `input`, however either
    // is spelt, so that writing cannot replace a file the mode reads.
    // `description` names the input in the message: "the scale". The tuning
    // options' files are checked before a mode runs; a mode with inputs of
    // its own checks each of them before it reads anything.
    void refuseOutputIs(const std::filesystem::path &input, const std::string &description) const;
    // Refuses (status 2) an --output that is, or once written would be, the
    // keyboard mapping beside the scale `scale` (IsMappingBeside): the next
    // run would read it as the scale's mapping.
    void refuseOutputBeside(const std::filesystem::path &scale,
                            const std::string &description) const;

    // Writes the output to --output, replacing the file whole, or to
    // standard output for "-" (and for a text mode without --output).
    // `what` names it in the message of a failed write to standard output
    // ("the MIDI file"); empty: the mode's outputName.
    void writeOutput(std::span<const std::uint8_t> bytes, std::string_view what = {}) const;
    void writeOutput(std::string_view text) const;

    // A line "harmovik: ..." on standard error about output that was written
    // all the same: keys clamped, a form left out.
    void note(const std::string &line) const;
    // The note for keys of a MIDI Tuning Standard message set to the ends of
    // its range; nothing when there are none.
    void noteClampedKeys(int clampedKeys) const;

private:
    const Mode &mode_;
    std::string modeValue_;
    std::map<std::string, std::string, std::less<>> options_;
    TuningOptions tuning_;
    std::ostream &out_;
    std::ostream &err_;
};

// Reads a tuning (status 1 for a file that cannot be read or is refused)
// and applies its pitch, if any (status 2 where it cannot be applied): for
// a mode that compares a second tuning.
LoadedTuning LoadTuning(const TuningOptions &source);

// The message for a tuning name that --tuning does not know.
std::string UnknownTuning(const std::string &name);

// Whether `path` ends in `suffix` (".mid", lower case), in any letter case:
// how a mode whose format follows its output's name reads that name.
bool HasSuffix(std::string_view path, std::string_view suffix);

// The choice between a mode's two formats, named `first` and `second` after
// --format ("wav", "mid"); without --format an output ending in
// `secondSuffix` (".mid", in any letter case) chooses the second, and
// anything else, standard output included, the first. Any other name is
// refused. True for the second.
bool SecondFormatChosen(const ModeContext &context, std::string_view first, std::string_view second,
                        std::string_view secondSuffix);

// "a, b, c" from the names.
std::string Joined(std::span<const std::string_view> names, std::string_view separator);

} // namespace harmovik::cli
