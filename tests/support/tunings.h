// Tunings many tests start from: the built-in tables as tabulated, and
// others with their values worked out by hand.
#pragma once

#include "core/tuning.h"

namespace harmovik::testing {

// Equal temperament with A at 440 Hz, C to H in tenths of a hertz: the
// published frequencies (261.63, 277.18, ... 493.88 Hz) rounded to tenths.
inline constexpr MiddleOctave kEqual440 = {2616, 2772, 2937, 3111, 3296, 3492,
                                           3700, 3920, 4153, 4400, 4662, 4939};
// The same at A = 415 Hz: the frequencies of 440 Hz times 415/440, rounded
// to tenths (246.76 Hz for C, ... 465.82 Hz for H).
inline constexpr MiddleOctave kEqual415 = {2468, 2614, 2770, 2934, 3109, 3294,
                                           3490, 3697, 3917, 4150, 4397, 4658};

// "Ren", the just tuning the window's buttons load, as tabulated at each
// concert pitch (its A is 1.97 cents above 5/3 of its C).
inline constexpr MiddleOctave kJust440 = {2637, 2782, 2967, 3165, 3296, 3517,
                                          3709, 3956, 4121, 4400, 4689, 4945};
inline constexpr MiddleOctave kJust415 = {2488, 2623, 2798, 2985, 3109, 3317,
                                          3499, 3731, 3887, 4150, 4423, 4665};

// "Pytagoræisk" and "Wohltemperiert", the other two tabulated tunings, as
// tabulated at each concert pitch.
inline constexpr MiddleOctave kPythagorean440 = {2607, 2784, 2933, 3090, 3299, 3480,
                                                 3712, 3911, 4177, 4400, 4636, 4950};
inline constexpr MiddleOctave kPythagorean415 = {2459, 2626, 2766, 2914, 3112, 3282,
                                                 3501, 3689, 3940, 4150, 4372, 4669};
inline constexpr MiddleOctave kWellTempered440 = {2622, 2770, 2941, 3117, 3294, 3499,
                                                  3694, 3931, 4155, 4400, 4668, 4932};
inline constexpr MiddleOctave kWellTempered415 = {2473, 2613, 2774, 2939, 3107, 3300,
                                                  3484, 3708, 3919, 4150, 4403, 4651};

// The twelve 5-limit just ratios on C as a Scala file has them: 16/15 9/8
// 6/5 5/4 4/3 45/32 3/2 8/5 5/3 9/5 15/8 and the octave.
inline constexpr const char *kFiveLimitScala = "! five-limit.scl\n"
                                               "Five-limit just intonation\n"
                                               "12\n"
                                               "!\n"
                                               "16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n"
                                               "5/3\n9/5\n15/8\n2/1\n";

// That scale read without a mapping: A is 440 Hz, so C is 3/5 of it, 264
// Hz, and every note its ratio times 264 Hz.
inline constexpr MiddleOctave kFiveLimit440 = {2640, 2816, 2970, 3168, 3300, 3520,
                                               3712, 3960, 4224, 4400, 4752, 4950};

// A linear keyboard mapping that keeps the scale on C and puts A at 415 Hz.
inline constexpr const char *kA415Mapping = "! a415.kbm\n0\n0\n127\n60\n69\n415.0\n0\n";

} // namespace harmovik::testing
