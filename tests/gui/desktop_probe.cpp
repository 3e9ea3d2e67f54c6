// Helpers for driving the real program on an X display:
//
//   desktop_probe find RECORDING F1 F2 F3 F4 MS VOLUME [FROM]
//       exits 0 when the samples of that clip stand in RECORDING (raw 8-bit
//       mono), byte for byte, at or after byte FROM (default 0), and prints
//       the first such place as "START END" (END is one past its last byte)
//   desktop_probe phrase RECORDING NAME [FROM]
//       the same for a whole phrase (scale, triad or cadence) at the start
//       settings in equal temperament, every clip right after the one
//       before it, so that it is found only when it sounded bit for bit and
//       without a gap
//   desktop_probe close WINDOW
//       asks the window to close as a window manager's close box does
//       (WM_DELETE_WINDOW) and prints when the request had been sent, in
//       nanoseconds of the system clock (as `date +%s%N` gives them)
#include "core/builtin_tunings.h"
#include "core/phrases.h"
#include "core/sound.h"
#include "core/tuning.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Where `samples` first stand in the recording file at or after `from`.
int FindSamples(const char *recordingPath, const Bytes &samples, std::size_t from) {
    std::ifstream in(recordingPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", recordingPath);
        return 2;
    }
    const Bytes recording((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto start =
        recording.begin() + static_cast<std::ptrdiff_t>(std::min(from, recording.size()));
    const auto at = std::search(start, recording.end(), samples.begin(), samples.end());
    if (at == recording.end() || samples.empty()) {
        // How far the sound is right, for the message: the longest start of
        // the samples that stands in the recording.
        std::size_t right = 0, wrong = samples.size();
        while (wrong - right > 1) {
            const std::size_t middle = right + (wrong - right) / 2;
            const auto part = samples.begin() + static_cast<std::ptrdiff_t>(middle);
            if (std::search(start, recording.end(), samples.begin(), part) != recording.end())
                right = middle;
            else
                wrong = middle;
        }
        std::fprintf(stderr,
                     "the %zu samples are not in the %zu recorded bytes after byte %zu; their "
                     "first %zu are\n",
                     samples.size(), recording.size(), from, right);
        return 1;
    }
    const std::ptrdiff_t offset = at - recording.begin();
    std::fprintf(stderr, "%zu samples found at byte %td of %zu\n", samples.size(), offset,
                 recording.size());
    std::printf("%td %td\n", offset, offset + static_cast<std::ptrdiff_t>(samples.size()));
    return 0;
}

int Find(char **argv, std::size_t from) {
    harmovik::Voices voices{};
    for (std::size_t k = 0; k < voices.size(); ++k)
        voices[k] = std::atoi(argv[1 + k]);
    const auto clip = harmovik::BuildClip(voices, std::atoi(argv[5]),
                                          static_cast<std::uint8_t>(std::atoi(argv[6])));
    return FindSamples(
        argv[0],
        Bytes(clip.begin() + static_cast<std::ptrdiff_t>(harmovik::kWavClipHeadSize), clip.end()),
        from);
}

int FindPhrase(char **argv, std::size_t from) {
    const harmovik::PhraseKind *kind = harmovik::FindPhraseKind(argv[1]);
    if (kind == nullptr) {
        std::fprintf(stderr, "no phrase called %s\n", argv[1]);
        return 2;
    }
    harmovik::FreqTable table;
    table = harmovik::TableFromMiddleOctave(harmovik::EqualTemperamentOctave(440));
    return FindSamples(
        argv[0], harmovik::RenderPhrase(kind->chords(harmovik::PhraseSettings{}), table, 0), from);
}

int Close(const char *windowId) {
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 2;
    }
    const Window window = std::strtoul(windowId, nullptr, 0);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    timespec sent{};
    clock_gettime(CLOCK_REALTIME, &sent);
    XCloseDisplay(display);
    std::printf("%lld%09ld\n", static_cast<long long>(sent.tv_sec), sent.tv_nsec);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "find" && (argc == 9 || argc == 10))
        return Find(argv + 2, argc == 10 ? std::strtoull(argv[9], nullptr, 10) : 0);
    if (command == "phrase" && (argc == 4 || argc == 5))
        return FindPhrase(argv + 2, argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 0);
    if (command == "close" && argc == 3)
        return Close(argv[2]);
    std::fprintf(stderr,
                 "usage: %s find RECORDING F1 F2 F3 F4 MS VOLUME [FROM] | phrase RECORDING NAME "
                 "[FROM] | close WINDOW\n",
                 argv[0]);
    return 2;
}
