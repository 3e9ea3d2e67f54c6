// Start-up of window programs on an X display: the time from starting the
// process to the X server mapping its first top-level window, and the
// program's peak resident memory once it is up.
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

// Waits for the next top-level map, at most `timeout`.
bool WaitForMap(Display* display, Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    while (true) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        if (poll(&fd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return false;
    }
}

std::optional<Run> MeasureOnce(Display* display, const char* program) {
    XSync(display, True);  // nothing old left in the queue
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return std::nullopt;
    }
    if (pid == 0) {
        execl(program, program, static_cast<char*>(nullptr));
        std::perror(program);
        _exit(127);
    }
    const bool mapped = WaitForMap(display, std::chrono::seconds(30));
    const auto shown = Clock::now();
    std::optional<Run> run;
    if (mapped) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        run = Run{std::chrono::duration<double, std::milli>(shown - start).count(),
                  PeakResidentKiB(pid)};
    } else {
        std::fprintf(stderr, "%s showed no window within 30 s\n", program);
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return run;
}

template <typename T>
T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM...\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    if (runs < 1) {
        std::fprintf(stderr, "RUNS must be at least 1\n");
        return 2;
    }
    std::vector<const char*> programs(argv + 2, argv + argc);

    Display* display = XOpenDisplay(nullptr);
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
                continue;  // warm-up: caches filled, not counted
            std::printf("run %2d  %-40s %8.1f ms  peak %6ld KiB\n", round + 1, programs[p],
                        run->milliseconds, run->peakKiB);
            results[p].push_back(*run);
        }
    }

    std::printf("\n%-40s %10s %10s %10s %12s\n", "program", "median ms", "min ms", "max ms",
                "peak KiB");
    std::vector<double> medians;
    for (std::size_t p = 0; p < programs.size(); ++p) {
        std::vector<double> times;
        std::vector<long> peaks;
        for (const Run& r : results[p]) {
            times.push_back(r.milliseconds);
            peaks.push_back(r.peakKiB);
        }
        medians.push_back(Median(times));
        std::printf("%-40s %10.1f %10.1f %10.1f %12ld\n", programs[p], medians.back(),
                    *std::min_element(times.begin(), times.end()),
                    *std::max_element(times.begin(), times.end()), Median(peaks));
    }
    for (std::size_t p = 0; p + 1 < programs.size(); ++p)
        std::printf("start-up %s / %s: %.2fx\n", programs[p], programs.back(),
                    medians[p] / medians.back());
    XCloseDisplay(display);
    return 0;
}
