// Asks a top-level window to close, as a window manager's close box does:
// sends it WM_DELETE_WINDOW and prints the moment it did on the monotonic
// clock, in nanoseconds, so that a caller on the same clock can time the
// program's end from it (bench/compare_phrases.sh).
//
//   close_window WINDOW-ID

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char *argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s WINDOW-ID\n", argv[0]);
        return 2;
    }
    char *end = nullptr;
    const unsigned long window = std::strtoul(argv[1], &end, 0);
    if (end == argv[1] || *end != '\0' || window == 0) {
        std::fprintf(stderr, "close_window: not a window id: %s\n", argv[1]);
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "close_window: cannot open the X display\n");
        return 1;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    timespec sent{};
    clock_gettime(CLOCK_MONOTONIC, &sent);
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    std::printf("%lld\n", static_cast<long long>(sent.tv_sec) * 1000000000LL + sent.tv_nsec);
    XCloseDisplay(display);
    return 0;
}
