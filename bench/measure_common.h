// What the measurements through a private sound server share: their one
// argument, the start of the server and its recorder, and the median.
#pragma once

#include "sound/private_sound_server.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace harmovik::bench {

// "--runs N" (at least 1), or `defaultRuns` without it; nothing, after a
// usage line on standard error, for any other argument.
inline std::optional<int> RunsArgument(int argc, char **argv, int defaultRuns) {
    int runs = defaultRuns;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--runs N]\n", argv[0]);
            return std::nullopt;
        }
    }
    return runs;
}

// Starts the server; false, after saying why under the tool's name, when it
// does not come up.
inline bool StartServer(soundtest::PrivateSoundServer &server, const char *tool) {
    std::string why;
    if (server.start(why))
        return true;
    std::fprintf(stderr, "%s: no private sound server: %s\n", tool, why.c_str());
    return false;
}

// Starts recording the server's monitor; false, after saying why under the
// tool's name, when the recorder does not start.
inline bool StartRecorder(soundtest::MonitorRecorder &recorder, const char *tool) {
    std::string why;
    if (recorder.start(why))
        return true;
    std::fprintf(stderr, "%s: no recorder: %s\n", tool, why.c_str());
    return false;
}

// The middle value, or the mean of the middle two; `values` not empty.
inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

} // namespace harmovik::bench
