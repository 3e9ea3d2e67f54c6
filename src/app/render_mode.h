// --render PHRASE: a phrase as a WAV file, sample for sample what the window
// plays.
#pragma once

#include "app/display_free_mode.h"

namespace harmovik::cli {

Mode RenderMode();

} // namespace harmovik::cli
