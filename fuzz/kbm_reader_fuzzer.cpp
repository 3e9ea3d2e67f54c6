// libFuzzer target for the .kbm reader: the input is a keyboard mapping, read
// beside a fixed scale of twelve exact ratios and, so that formal octaves and
// degrees beyond twelve are reached too, a fixed 24-note scale in cents. See
// scala_check.h for what is checked.
#include "scala_check.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr const char *kJustScale = "Just intonation\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n"
                                   "8/5\n5/3\n9/5\n15/8\n2/1\n";
constexpr const char *kQuarterTones =
    "Quarter tones\n24\n50.0\n100.0\n150.0\n200.0\n250.0\n300.0\n350.0\n400.0\n450.0\n500.0\n"
    "550.0\n600.0\n650.0\n700.0\n750.0\n800.0\n850.0\n900.0\n950.0\n1000.0\n1050.0\n1100.0\n"
    "1150.0\n1200.0\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const harmovik::ScalaText mapping{"fuzz.kbm",
                                      std::string(reinterpret_cast<const char *>(data), size)};
    scala_fuzz::CheckRead({"just.scl", kJustScale}, mapping);
    scala_fuzz::CheckRead({"quarter.scl", kQuarterTones}, mapping);
    return 0;
}
