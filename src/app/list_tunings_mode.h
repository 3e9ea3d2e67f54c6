// --list-tunings: every name --tuning takes, built-in and historical, with
// the tuning's title.
#pragma once

#include "app/display_free_mode.h"

namespace harmovik::cli {

Mode ListTuningsMode();

} // namespace harmovik::cli
