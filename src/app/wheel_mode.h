// --wheel: the tuning's temperament wheel, and a compared tuning's, as an SVG
// or PNG picture drawn without a display.
#pragma once

#include "app/display_free_mode.h"

namespace harmovik::cli {

Mode WheelMode();

} // namespace harmovik::cli
