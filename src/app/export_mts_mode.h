// --export-mts: the tuning as a MIDI Tuning Standard file (.syx) for a
// synthesizer.
#pragma once

#include "app/display_free_mode.h"

namespace harmovik::cli {

Mode ExportMtsMode();

} // namespace harmovik::cli
