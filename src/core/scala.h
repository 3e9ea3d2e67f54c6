// Scala scales (.scl) and keyboard mappings (.kbm), all four parts: the text
// (scala_text.h), the arithmetic of pitches (scala_ratio.h), reading
// (scala_reader.h) and writing (scala_writer.h), with the reasons a file is
// refused for (scala_error.h).
#pragma once

#include "core/scala_error.h"
#include "core/scala_ratio.h"
#include "core/scala_reader.h"
#include "core/scala_text.h"
#include "core/scala_writer.h"
