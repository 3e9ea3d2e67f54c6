// --tuning-guide: the plan for setting the tuning on an instrument by ear,
// its steps and checks with their beat rates, as aligned text or CSV.
#pragma once

#include "app/display_free_mode.h"

namespace harmovik::cli {

Mode TuningGuideMode();

} // namespace harmovik::cli
