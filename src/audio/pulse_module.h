// The sound server's outputs as a module of their own (harmovik_pulse.so),
// so that the window starts without the sound server's client library and
// everything it pulls in: the program opens it with the dynamic loader
// (core/loadable_module.h) and makes its outputs through these functions.
// Each returns a new object, which the caller owns and deletes; only the
// core's interfaces cross between the two.
#pragma once

#include "core/audio_output.h"
#include "core/held_chord_output.h"
#include "core/sound_input.h"

namespace harmovik {

inline constexpr const char *kPulseModuleFile = "harmovik_pulse.so";

// Each takes the application name the server shows.
using MakePulseAudioOutput = AudioOutput *(const char *applicationName);
using MakePulseHeldChordOutput = HeldChordOutput *(const char *applicationName);
using MakePulseSoundInput = SoundInput *(const char *applicationName);

inline constexpr const char *kMakePulseAudioOutput = "harmovik_make_pulse_audio_output";
inline constexpr const char *kMakePulseHeldChordOutput = "harmovik_make_pulse_held_chord_output";
inline constexpr const char *kMakePulseSoundInput = "harmovik_make_pulse_sound_input";

} // namespace harmovik
