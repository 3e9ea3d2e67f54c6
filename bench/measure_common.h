// What the measurements through a private sound server share: their one
// argument and the start of the server.
#pragma once

#include "sound/private_sound_server.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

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

} // namespace harmovik::bench
