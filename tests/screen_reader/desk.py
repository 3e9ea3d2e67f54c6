"""A desktop for one screen-reader test run: a private X display with a
window manager, a session bus, the accessibility bus, a private sound
server, speech-dispatcher with its silent output module logging every
message, Orca, and the program. Everything runs under one scratch folder
and is stopped at the end by the PIDs started here (and those that joined
the private buses from here)."""
import array
import html
import math
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import wave

SPOKEN = re.compile(r"Queueing message \|(.*?)\| with priority", re.S)
TOOLS = ("Xvfb", "dbus-daemon", "dbus-send", "openbox", "orca", "speech-dispatcher", "pulseaudio", "pactl",
         "paplay", "xdotool", "unshare")


class NotReady(Exception):
    """The desktop could not be set up; says what is missing or failed."""


def plain(ssml):
    return html.unescape(re.sub(r"<[^>]+>", "", ssml)).strip()


class Desk:
    def __init__(self, program, lang="da_DK.UTF-8"):
        self.program = os.path.abspath(program)
        self.lang = lang
        self.root = tempfile.mkdtemp(prefix="harmovik-reader-")
        self.run = os.path.join(self.root, "run")
        self.logs = os.path.join(self.root, "logs")
        home = os.path.join(self.root, "home")
        for folder in (self.run, self.logs, home, os.path.join(self.root, "orca")):
            os.makedirs(folder, exist_ok=True)
        os.chmod(self.run, 0o700)
        self.started = []  # (label, Popen) in start order
        self.joined = set()  # PIDs seen on the private buses
        self.display = None
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "USER": os.environ.get("USER", "root"),
            "XDG_RUNTIME_DIR": self.run,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=%s/bus" % self.run,
            "GSETTINGS_BACKEND": "memory",
            "LANG": lang,
            "LC_ALL": lang,
            "LANGUAGE": "",
        }
        self.speech_log = os.path.join(self.logs, "speech", "speech-dispatcher.log")

    # ---- processes ------------------------------------------------------
    def spawn(self, label, argv, env=None, **kw):
        log = open(os.path.join(self.logs, label + ".log"), "wb")
        process = subprocess.Popen(argv, env=env or self.env, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, start_new_session=True, **kw)
        self.started.append((label, process))
        return process

    def until(self, what, condition, seconds=20.0):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(0.05)
        raise NotReady("%s did not come up within %.0f s (logs in %s)" % (what, seconds, self.logs))

    def program_process(self):
        return next(p for label, p in self.started if label == "program")

    # ---- setting up -----------------------------------------------------
    def start(self):
        missing = [t for t in TOOLS if not shutil.which(t)]
        if missing or not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
            raise NotReady("not installed: %s" % ", ".join(missing or ["at-spi2-core"]))
        read, write = os.pipe()
        self.spawn("xvfb", ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                   pass_fds=(write,))
        os.close(write)
        with os.fdopen(read) as answer:
            number = answer.readline().strip()
        if not number:
            raise NotReady("Xvfb gave no display")
        self.display = ":" + number
        self.env["DISPLAY"] = self.display
        self.spawn("bus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                           "--address=" + self.env["DBUS_SESSION_BUS_ADDRESS"]])
        self.until("the session bus", lambda: os.path.exists(os.path.join(self.run, "bus")))
        self.spawn("openbox", ["openbox", "--sm-disable"])
        pulse = os.path.join(self.run, "pulse")
        os.makedirs(pulse, exist_ok=True)
        # Two null sinks: what the desktop plays (speech, the program) goes
        # to "silence"; the default source, the microphone a tuner hears, is
        # the monitor of "microphone", which only the test's tones reach.
        self.spawn("sound", ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "-n",
                             "--use-pid-file=no", "--load=module-null-sink sink_name=silence",
                             "--load=module-null-sink sink_name=microphone",
                             "--load=module-native-protocol-unix auth-anonymous=1 socket=%s/native" % pulse])
        self.env["PULSE_SERVER"] = "unix:%s/native" % pulse
        self.until("the sound server", lambda: os.path.exists(os.path.join(pulse, "native")))
        for setting in (["set-default-sink", "silence"], ["set-default-source", "microphone.monitor"]):
            done = subprocess.run(["pactl"] + setting, env=self.env, capture_output=True, text=True, timeout=10)
            if done.returncode != 0:
                raise NotReady("pactl %s: %s" % (" ".join(setting), done.stderr.strip()))
        # Qt joins the accessibility bus only when it is already there.
        self.spawn("a11y", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        self.until("the accessibility bus", lambda: self.a11y_bus() is not None)
        self.start_speech()
        self.start_orca()
        self.program_started_at = self.log_size()
        env = dict(self.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        self.spawn("program", [self.program], env=env)
        self.until("the program's window", lambda: self.xdotool("search", "--onlyvisible", "--name", "^Harmovik$"))
        os.environ.update({k: self.env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})

    def a11y_bus(self):
        found = [f for f in os.listdir(os.path.join(self.run, "at-spi"))] if os.path.isdir(
            os.path.join(self.run, "at-spi")) else []
        return "unix:path=" + os.path.join(self.run, "at-spi", found[0]) if found else None

    def start_speech(self):
        config = os.path.join(self.root, "speech-config")
        os.makedirs(config, exist_ok=True)
        os.makedirs(os.path.dirname(self.speech_log), exist_ok=True)
        with open(os.path.join(config, "speechd.conf"), "w") as f:
            f.write('LogLevel 5\nLogDir "%s"\nDefaultModule dummy\nAddModule "dummy" "sd_dummy" ""\n'
                    'AudioOutputMethod "pulse"\nDefaultLanguage "%s"\n'
                    % (os.path.dirname(self.speech_log), self.lang[:2].lower()))
        own = os.path.join(self.env["XDG_CONFIG_HOME"], "speech-dispatcher")
        os.makedirs(own, exist_ok=True)
        with open(os.path.join(own, "speechd.conf"), "w") as f:
            f.write("DisableAutoSpawn\n")  # Orca must talk to this one
        socket = os.path.join(self.run, "speech-dispatcher", "speechd.sock")
        os.makedirs(os.path.dirname(socket), exist_ok=True)
        self.spawn("speech", ["speech-dispatcher", "-s", "-t", "0", "-C", config, "-c", "unix_socket", "-S", socket,
                              "-P", os.path.join(self.run, "speechd.pid")])
        self.until("speech-dispatcher", lambda: os.path.exists(socket))

    def start_orca(self):
        # In a PID namespace of its own: Orca refuses to start beside another
        # Orca it can see, and must not see or stop one outside this test.
        argv = ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child=SIGTERM",
                "orca", "-u", os.path.join(self.root, "orca"), "--debug-file", os.path.join(self.logs, "orca.debug")]
        self.spawn("orca", argv)
        self.until("Orca's first words", lambda: self.spoken(0), seconds=40)

    # ---- stopping -------------------------------------------------------
    def note_bus_members(self):
        for address in (self.env["DBUS_SESSION_BUS_ADDRESS"], self.a11y_bus()):
            if not address:
                continue
            names = subprocess.run(["dbus-send", "--bus=" + address, "--print-reply", "--dest=org.freedesktop.DBus",
                                    "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"],
                                   env=self.env, capture_output=True, text=True, timeout=10).stdout
            for name in re.findall(r'string "(:[0-9.]+)"', names):
                pid = subprocess.run(["dbus-send", "--bus=" + address, "--print-reply",
                                      "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                      "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + name],
                                     env=self.env, capture_output=True, text=True, timeout=10).stdout
                found = re.search(r"uint32 (\d+)", pid)
                if found:
                    self.joined.add(int(found.group(1)))

    def runs_here(self, pid):
        try:
            with open("/proc/%d/environ" % pid, "rb") as f:
                return ("XDG_RUNTIME_DIR=" + self.run).encode() in f.read().split(b"\0")
        except OSError:
            return False

    def stop(self, keep_logs=False):
        try:
            self.note_bus_members()
        except Exception:
            pass
        for _, process in reversed(self.started):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(timeout=5)
        ours = {p.pid for _, p in self.started}
        for pid in sorted(self.joined - ours - {os.getpid()}):
            if self.runs_here(pid):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        if not keep_logs:
            shutil.rmtree(self.root, ignore_errors=True)

    # ---- speech and keys ------------------------------------------------
    def log_size(self):
        try:
            return os.path.getsize(self.speech_log)
        except OSError:
            return 0

    def spoken(self, since):
        try:
            with open(self.speech_log, "rb") as f:
                f.seek(since)
                text = f.read().decode("utf-8", "replace")
        except OSError:
            return []
        return [plain(m.group(1)) for m in SPOKEN.finditer(text)]

    def quiet(self, since, still=0.8, first=0.3, longest=8.0):
        """What was spoken from `since` until speech has been still for `still` s."""
        begun = time.monotonic()
        size, changed = self.log_size(), time.monotonic()
        while time.monotonic() - begun < longest:
            time.sleep(0.05)
            now = self.log_size()
            if now != size:
                size, changed = now, time.monotonic()
            elif time.monotonic() - changed >= still and time.monotonic() - begun >= first:
                break
        return self.spoken(since)

    def until_spoken(self, since, words, longest=15.0):
        """What was spoken from `since` once `words` are among it, or after `longest` s."""
        begun = time.monotonic()
        while time.monotonic() - begun < longest:
            spoken = self.spoken(since)
            if any(words in u for u in spoken):
                return self.quiet(since, still=0.5)
            time.sleep(0.05)
        return self.spoken(since)

    def play_tone(self, hz, seconds):
        """Plays a steady sine into the "microphone" sink, whose monitor is
        the default source: what a tuner hears. Returns the player."""
        rate = 48000
        path = os.path.join(self.root, "tone-%g.wav" % hz)
        with wave.open(path, "wb") as f:
            f.setnchannels(1)
            f.setsampwidth(2)
            f.setframerate(rate)
            f.writeframes(array.array("h", (int(12000 * math.sin(2 * math.pi * hz * i / rate))
                                            for i in range(int(seconds * rate)))).tobytes())
        return self.spawn("tone", ["paplay", "--device=microphone", path])

    def stop_tone(self, player):
        if player.poll() is None:
            player.send_signal(signal.SIGTERM)
            player.wait(timeout=5)

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True, text=True).stdout.strip()

    def press(self, *keys):
        """Presses the keys one after another; returns what Orca said."""
        since = self.log_size()
        self.xdotool("key", "--delay", "80", *keys)
        return self.quiet(since)
