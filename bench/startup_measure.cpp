// Start-up of window programs on an X display: the time from starting the
// process to the X server mapping its first top-level window, the time to
// its first paint (the window's corner no longer the unpainted black), and
// the program's peak resident memory once it is up. The two times differ in
// where a program does its font set-up: a window that must measure its
// captions to lay itself out does it before mapping, a lone label after.
//
//   startup_measure RUNS PROGRAM...
//
// Runs every PROGRAM (no arguments) RUNS times, taking turns so that both see
// the same machine load, after one unmeasured warm-up start each. The clock
// starts just before fork() and stops at the MapNotify the server sends for
// a top-level window (a child of the root window, not override-redirect);
// without a window manager that is the moment the window is shown. Half a
// second later VmHWM is read from /proc/<pid>/status, then the program is
// ended with SIGTERM. Prints each run and the median, minimum and maximum per
// program, and each program's median against the last one's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double milliseconds = 0;
    double paintedMilliseconds = 0;
    long peakKiB = 0;
};

long PeakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Waits for the next top-level map, at most `timeout`; the window mapped.
std::optional<Window> WaitForMap(Display *display, Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    while (true) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect)
                return event.xmap.window;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        if (poll(&fd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return std::nullopt;
    }
}

// Waits until a pixel near the window's corner has been painted (is no
// longer black), at most `timeout`.
bool WaitForPaint(Display *display, Window window, Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        XImage *image = XGetImage(display, window, 2, 2, 1, 1, AllPlanes, ZPixmap);
        if (image != nullptr) {
            const unsigned long pixel = XGetPixel(image, 0, 0);
            XDestroyImage(image);
            if (pixel != 0)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

std::optional<Run> MeasureOnce(Display *display, const char *program) {
    XSync(display, True); // nothing old left in the queue
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return std::nullopt;
    }
    if (pid == 0) {
        execl(program, program, static_cast<char *>(nullptr));
        std::perror(program);
        _exit(127);
    }
    const std::optional<Window> mapped = WaitForMap(display, std::chrono::seconds(30));
    const auto shown = Clock::now();
    std::optional<Run> run;
    if (mapped && WaitForPaint(display, *mapped, std::chrono::seconds(10))) {
        const auto painted = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        run = Run{std::chrono::duration<double, std::milli>(shown - start).count(),
                  std::chrono::duration<double, std::milli>(painted - start).count(),
                  PeakResidentKiB(pid)};
    } else {
        std::fprintf(stderr, "%s showed no window within 30 s\n", program);
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return run;
}

template <typename T> T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM...\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    if (runs < 1) {
        std::fprintf(stderr, "RUNS must be at least 1\n");
        return 2;
    }
    std::vector<const char *> programs(argv + 2, argv + argc);

    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

    std::vector<std::vector<Run>> results(programs.size());
    for (int round = -1; round < runs; ++round) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            const auto run = MeasureOnce(display, programs[p]);
            if (!run)
                return 1;
            if (round < 0)
                continue; // warm-up: caches filled, not counted
            std::printf("run %2d  %-40s mapped %8.1f ms  painted %8.1f ms  peak %6ld KiB\n",
                        round + 1, programs[p], run->milliseconds, run->paintedMilliseconds,
                        run->peakKiB);
            results[p].push_back(*run);
        }
    }

    std::printf("\n%-40s %10s %10s %10s %12s %12s\n", "program", "mapped ms", "min ms", "max ms",
                "painted ms", "peak KiB");
    std::vector<double> medians, paintedMedians;
    for (std::size_t p = 0; p < programs.size(); ++p) {
        std::vector<double> times, paintTimes;
        std::vector<long> peaks;
        for (const Run &r : results[p]) {
            times.push_back(r.milliseconds);
            paintTimes.push_back(r.paintedMilliseconds);
            peaks.push_back(r.peakKiB);
        }
        medians.push_back(Median(times));
        paintedMedians.push_back(Median(paintTimes));
        std::printf("%-40s %10.1f %10.1f %10.1f %12.1f %12ld\n", programs[p], medians.back(),
                    *std::min_element(times.begin(), times.end()),
                    *std::max_element(times.begin(), times.end()), paintedMedians.back(),
                    Median(peaks));
    }
    for (std::size_t p = 0; p + 1 < programs.size(); ++p)
        std::printf("start-up %s / %s: mapped %.2fx, painted %.2fx\n", programs[p], programs.back(),
                    medians[p] / medians.back(), paintedMedians[p] / paintedMedians.back());
    XCloseDisplay(display);
    return 0;
}
