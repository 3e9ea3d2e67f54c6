// Helpers for driving the real program on an X display:
//
//   desktop_probe find RECORDING F1 F2 F3 F4 MS VOLUME
//       exits 0 when the samples of that clip stand in RECORDING (raw 8-bit
//       mono), byte for byte, and prints where
//   desktop_probe close WINDOW
//       asks the window to close as a window manager's close box does
//       (WM_DELETE_WINDOW)
#include "core/sound.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int Find(char **argv) {
    std::ifstream in(argv[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[0]);
        return 2;
    }
    const std::vector<std::uint8_t> recording((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
    harmovik::Voices voices{};
    for (std::size_t k = 0; k < voices.size(); ++k)
        voices[k] = std::atoi(argv[1 + k]);
    const auto clip = harmovik::BuildClip(voices, std::atoi(argv[5]),
                                          static_cast<std::uint8_t>(std::atoi(argv[6])));
    const auto samples = clip.begin() + static_cast<std::ptrdiff_t>(harmovik::kWavHeaderSize);
    const auto at = std::search(recording.begin(), recording.end(), samples, clip.end());
    if (at == recording.end() || samples == clip.end()) {
        std::fprintf(stderr, "the clip's %zu samples are not in the %zu recorded bytes\n",
                     clip.size() - harmovik::kWavHeaderSize, recording.size());
        return 1;
    }
    std::printf("clip of %zu samples found at byte %td of %zu\n",
                clip.size() - harmovik::kWavHeaderSize, at - recording.begin(), recording.size());
    return 0;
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
    XCloseDisplay(display);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "find" && argc == 9)
        return Find(argv + 2);
    if (command == "close" && argc == 3)
        return Close(argv[2]);
    std::fprintf(stderr, "usage: %s find RECORDING F1 F2 F3 F4 MS VOLUME | close WINDOW\n",
                 argv[0]);
    return 2;
}
