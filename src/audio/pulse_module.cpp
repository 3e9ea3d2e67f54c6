// The functions harmovik_pulse.so exports (audio/pulse_module.h): the only
// symbols it shows; everything else in it is its own.
#include "audio/pulse_module.h"

#include "audio/pulse_held_chord.h"
#include "audio/pulse_output.h"
#include "audio/pulse_recorder.h"

#define HARMOVIK_MODULE_EXPORT __attribute__((visibility("default")))

extern "C" {

HARMOVIK_MODULE_EXPORT harmovik::AudioOutput *
harmovik_make_pulse_audio_output(const char *applicationName) {
    return new harmovik::PulseOutput(applicationName);
}

HARMOVIK_MODULE_EXPORT harmovik::HeldChordOutput *
harmovik_make_pulse_held_chord_output(const char *applicationName) {
    return new harmovik::PulseHeldChordOutput(applicationName);
}

HARMOVIK_MODULE_EXPORT harmovik::SoundInput *
harmovik_make_pulse_sound_input(const char *applicationName) {
    return new harmovik::PulseRecorder(applicationName);
}

} // extern "C"

// The exported functions have the types the program calls them through.
namespace {
[[maybe_unused]] harmovik::MakePulseAudioOutput *const kAudioOutputType =
    &harmovik_make_pulse_audio_output;
[[maybe_unused]] harmovik::MakePulseHeldChordOutput *const kHeldChordType =
    &harmovik_make_pulse_held_chord_output;
[[maybe_unused]] harmovik::MakePulseSoundInput *const kSoundInputType =
    &harmovik_make_pulse_sound_input;
} // namespace
