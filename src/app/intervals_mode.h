// --intervals: the tuning's 36 fifths and thirds with their sizes, their
// deviations from pure and their beats, as aligned text or CSV.
#pragma once

#include "app/display_free_mode.h"

namespace harmovik::cli {

Mode IntervalsMode();

} // namespace harmovik::cli
