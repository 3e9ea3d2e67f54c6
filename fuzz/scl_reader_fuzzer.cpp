// libFuzzer target for the .scl reader: the input is a scale file, read once
// on its own (twelve notes, A at 440 Hz) and once beside a fixed linear
// mapping (any number of notes). See scala_check.h for what is checked.
#include "scala_check.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr const char *kLinearMapping = "! C at 261.6 Hz, every key one degree up\n"
                                       "0\n0\n127\n60\n60\n261.6\n0\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const harmovik::ScalaText scale{"fuzz.scl",
                                    std::string(reinterpret_cast<const char *>(data), size)};
    scala_fuzz::CheckRead(scale, std::nullopt);
    scala_fuzz::CheckRead(scale, harmovik::ScalaText{"fixed.kbm", kLinearMapping});
    return 0;
}
