// --analyse: the tuner's measurement over a recording, one row for each
// 0.1 s step in which a tone sounds: its frequency, the nearest note of the
// tuning, that note's frequency and the distance in cents.
#pragma once

#include "app/display_free_mode.h"

namespace harmovik::cli {

Mode AnalyseMode();

} // namespace harmovik::cli
