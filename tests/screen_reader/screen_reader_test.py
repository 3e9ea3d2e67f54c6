#!/usr/bin/python3
"""Harmovik with the Orca screen reader, as a blind Danish user meets it:
what Orca speaks at each Tab stop of the main window (a table of words that
must and must not be heard), a word move in a text box that must not stop
the program, the bars, the notices after an action, the menu from the
keyboard, and the keyboard-only tasks of the listening and intervals
windows: tunings chosen, chord notes picked, the chord held and stopped, a
five-trial blind test with each question, verdict and the score, three rows
of the interval table read with their columns; the tuner's stops and its
reading of a steady tone, as it settles and on request; the guide's stops,
its steps read with their columns, and its rows heard.

    screen_reader_test.py PROGRAM [--keep-logs]

Prints every stop with what Orca said, then one line per failed check.
Exit status 0 when every check passed, 1 when one failed, 2 when the
desktop could not be set up, 77 (skipped) without root, which Orca's own
PID namespace needs."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desk import Desk, NotReady  # noqa: E402

SKIPPED = 77

# Equal temperament at A = 440 Hz, as the boxes show it in Danish.
BOXES = [("C", "261,6"), ("Cis eller Des", "277,2"), ("D", "293,7"), ("Dis eller Es", "311,1"),
         ("E", "329,6"), ("F", "349,2"), ("Fis eller Ges", "370"), ("G", "392"), ("Gis eller As", "415,3"),
         ("A", "440"), ("Ais eller B", "466,2"), ("H", "493,9")]

# Stop (the focused control's accessible name) -> words that must be heard,
# words that must not. Each box: its name and its value once each.
NOT_IN_A_BOX = ["Tekst afmarkeret", "Markering slettet", "nummer", "skråstreg", "#"]
MAIN_STOPS = {
    "Volumen, 60": (["Volumen, 60"], ["TRANSPONER"]),
    "Længde, 500 ms": (["Længde, 500 ms"], []),
    "Gem stemning 1": (["Gem stemning 1", "Alt+1"], []),
    "Gem stemning 2": (["Gem stemning 2", "Alt+2"], []),
    "Navn til stemning 1": (["Navn til stemning 1", "Min Skala 1"], NOT_IN_A_BOX),
    "Navn til stemning 2": (["Navn til stemning 2", "Min Skala 2"], NOT_IN_A_BOX),
    "Transponer melodien, C": (["Transponer melodien, C"], ["TRANSPONER MELODIEN"]),
    "Toneart": (["Toneart"], []),
    "Spil en skala": (["Spil en skala"], []),
    "Ren stemning, A = 440 Hz": (["Ren stemning, A = 440 Hz"], []),
}
for note, value in BOXES:
    MAIN_STOPS[note + ", frekvens i hertz"] = ([note + ", frekvens i hertz", value], NOT_IN_A_BOX)


# The listening window's stops, by the start of their names -> words that
# must be heard there, words that must not.
LISTEN_STOPS = {
    "Stemning A, ": (["Stemning A, Arbejdsstemning"], []),
    "Stemning B, ": (["Stemning B, Ren stemning"], []),
    "Klaviatur med to oktaver": (["Klaviatur med to oktaver", "Valgt: C, E, G", "Markeret: C",
                                  "Enter slår tonen til og fra"], ["C#/Db", "nummer"]),
    "Hold eller stop akkorden": (["Hold eller stop akkorden", "Mellemrum"], []),
    "Spil stemning A": (["Spil stemning A"], []),
    "Begynd en blindtest": (["Begynd en blindtest", "Ctrl+T"], []),
    "Klang, ": (["Klang, Fuld"], []),
}

# The tuner's stops, by the start of their names.
TUNER_STOPS = {
    "Indgang, ": (["Indgang, Standardindgangen"], []),
    "Stemning, ": (["Stemning, Arbejdsstemning"], []),
    "Deltone, ": (["Deltone, 1. (grundtonen)"], []),
    "Læs aflæsningen op": (["Læs aflæsningen op", "Ctrl+R"], []),
}
# The guide's stops, by the start of their names.
GUIDE_STOPS = {
    "Stemning, ": (["Stemning, Arbejdsstemning"], []),
    "Tempereringsoktav, ": (["Tempereringsoktav, F3"], []),
    "Hør målet": (["Hør målet"], []),
    "Hør rent": (["Hør rent"], []),
    "Stop": (["Stop", "Escape"], []),
    "Gem som CSV": (["Gem som CSV"], []),
    "Gem som PDF": (["Gem som PDF"], []),
}
# Words of a note, never spoken by its signs.
NOT_A_SIGN = ["#", "nummer", "skråstreg"]

# Words of the intervals table's first rows: each cell with its column.
TABLE_WORDS = (["Nedre tone: ", "Øvre tone: ", "hertz", "Afvigelse: ", "cent"],
               ["#", "nummer", "skråstreg"])


def focused(pyatspi):
    """The focused control of the program's active window: (role, name)."""
    def search(obj, depth):
        if obj is None or depth > 14:
            return None
        try:
            state = obj.getState()
            if state.contains(pyatspi.STATE_FOCUSED) and obj.getRole() != pyatspi.ROLE_APPLICATION:
                return obj
            if obj.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST):
                return None
            for i in range(obj.childCount):
                hit = search(obj.getChildAtIndex(i), depth + 1)
                if hit is not None:
                    return hit
        except Exception:
            return None
        return None
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "harmovik":
            continue
        windows = [app.getChildAtIndex(i) for i in range(app.childCount)]
        active = [w for w in windows if w is not None and w.getState().contains(pyatspi.STATE_ACTIVE)]
        for window in active or windows:
            hit = search(window, 1)
            if hit is not None:
                return hit.getRoleName(), hit.name
    return None, None


class Run:
    def __init__(self, desk, pyatspi):
        self.desk = desk
        self.pyatspi = pyatspi
        self.failures = []

    def check(self, ok, what):
        if not ok:
            self.failures.append(what)

    def heard(self, where, utterances, must=(), must_not=()):
        text = " / ".join(utterances)
        for words in must:
            self.check(words in text, "%s: %r was not spoken (heard: %s)" % (where, words, text))
        for words in must_not:
            self.check(words not in text, "%s: %r was spoken (heard: %s)" % (where, words, text))

    def tab_to(self, name, most=45):
        for _ in range(most):
            if focused(self.pyatspi)[1] == name:
                return True
            self.desk.press("Tab")
        return focused(self.pyatspi)[1] == name

    def tab_to_start(self, start, most=40):
        """Tabs until the focused control's name begins with `start`; what
        Orca said on the last step."""
        spoken = []
        for _ in range(most):
            name = focused(self.pyatspi)[1] or ""
            if name.startswith(start):
                return spoken
            spoken = self.desk.press("Tab")
        self.check(False, "no stop whose name begins %r" % start)
        return spoken

    # ---- the checks -----------------------------------------------------
    def main_window_stops(self):
        print("# The main window, one line per Tab stop: role 'name' :: what Orca spoke")
        first = self.desk.quiet(self.desk.program_started_at, still=1.5, first=2.0, longest=20.0)
        stops = [(focused(self.pyatspi), first)]
        for _ in range(60):
            spoken = [u for u in self.desk.press("Tab") if u.lower() not in ("tab", "tabulator")]
            stop = focused(self.pyatspi)
            if stop == stops[0][0]:
                break
            stops.append((stop, spoken))
        else:
            self.check(False, "the Tab cycle of the main window did not close")
        seen = set()
        for number, ((role, name), spoken) in enumerate(stops):
            print("%02d  %s %r  ::  %s" % (number, role, name, " / ".join(spoken) or "(silence)"))
            self.check(bool(spoken), "stop %02d %r: silence" % (number, name))
            seen.add(name)
            if name in MAIN_STOPS:
                must, must_not = MAIN_STOPS[name]
                self.heard("stop %r" % name, spoken, must, must_not)
                value = next((v for n, v in BOXES if n + ", frekvens i hertz" == name), None)
                if value is not None:
                    once = [u for u in spoken if u.startswith(value)]
                    self.check(len(once) == 1, "stop %r: the value spoken %d times: %s" % (name, len(once), spoken))
                    named = [u for u in spoken if name in u]
                    self.check(len(named) == 1, "stop %r: the name spoken %d times" % (name, len(named)))
        for name in MAIN_STOPS:
            self.check(name in seen, "no Tab stop named %r" % name)

    def word_moves_do_not_freeze(self):
        self.check(self.tab_to("C, frekvens i hertz"), "could not reach the C box")
        program = self.desk.program_process()

        def busy_ticks():
            with open("/proc/%d/stat" % program.pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return int(fields[11]) + int(fields[12])
        self.desk.press("ctrl+Left", "ctrl+Right", "ctrl+Right", "ctrl+Left")
        before = busy_ticks()
        time.sleep(2.0)  # a hung program spins: count its CPU time over a while
        spun = busy_ticks() - before
        self.check(program.poll() is None and spun < 100,
                   "word moves in a box: the program spun %d ticks in 2 s" % spun)
        self.check(focused(self.pyatspi)[1] == "C, frekvens i hertz", "the program stopped answering after word moves")
        print("# word moves in the C box: %d CPU ticks in the 2 s after" % spun)

    def bars_speak_their_readout(self):
        # A move is told by the bar's readout, never by its bare position.
        self.check(self.tab_to("Volumen, 60"), "could not reach the volume bar")
        self.heard("volume bar, Right", self.desk.press("Right"), ["61"])
        self.check(focused(self.pyatspi)[1] == "Volumen, 61", "the volume bar's name did not follow it")
        self.desk.press("Left")
        self.check(self.tab_to("Længde, 500 ms"), "could not reach the length bar")
        self.heard("length bar, Right", self.desk.press("Right"), ["510 ms"], ["51."])
        self.desk.press("Left")
        self.check(self.tab_to("Transponer melodien, C"), "could not reach the transposition bar")
        self.heard("transposition bar, Up", self.desk.press("Up"), ["Cis eller Des"], ["C#/Db"])
        self.desk.press("Down")

    def notices_after_actions(self):
        self.check(self.tab_to("Ren stemning, A = 440 Hz"), "could not reach 'Ren' at 440")
        self.heard("'Ren' pressed", self.desk.press("space"), ["Ren stemning"])
        self.check(self.tab_to("Spil en treklang"), "could not reach 'Spil en treklang'")
        since = self.desk.log_size()
        self.desk.xdotool("key", "space")
        spoken = self.desk.until_spoken(since, "Færdig")
        self.heard("the triad", spoken, ["Spiller treklang", "Færdig"])
        self.check(self.tab_to("C, frekvens i hertz"), "could not reach the C box")
        since = self.desk.log_size()
        self.desk.xdotool("type", "--delay", "60", "abc")
        self.desk.xdotool("key", "Tab")
        self.heard("'abc' and Tab", self.desk.quiet(since), ["Ikke et tal; feltet er tømt"])
        self.desk.xdotool("type", "--delay", "60", "261,6")
        self.desk.press("Tab")

    def listening_window(self):
        print("# The listening window, one line per Tab stop")
        since = self.desk.log_size()
        self.desk.press("ctrl+l")
        self.heard("Ctrl+L", self.desk.quiet(since, longest=10.0), ["Lyt og sammenlign"])
        stops = []
        for _ in range(40):
            spoken = [u for u in self.desk.press("Tab") if u.lower() not in ("tab", "tabulator")]
            stop = focused(self.pyatspi)
            if stops and stop == stops[0][0]:
                break
            stops.append((stop, spoken))
        seen = set()
        for number, ((role, name), spoken) in enumerate(stops):
            print("%02d  %s %r  ::  %s" % (number, role, name, " / ".join(spoken) or "(silence)"))
            for start, (must, must_not) in LISTEN_STOPS.items():
                if (name or "").startswith(start):
                    seen.add(start)
                    self.heard("listening stop %r" % name, spoken, must, must_not)
        for start in LISTEN_STOPS:
            self.check(start in seen, "no listening stop whose name begins %r" % start)

        # Tunings A and B chosen with the arrows: the new choice is heard.
        self.tab_to_start("Stemning A, ")
        heard = self.desk.press("Down")
        self.check(bool(heard) and any(u for u in heard if u.strip()), "tuning A changed in silence")
        print("# Stemning A, Down :: %s" % " / ".join(heard))
        self.desk.press("Up")
        self.tab_to_start("Stemning B, ")
        heard = self.desk.press("Up")
        print("# Stemning B, Up :: %s" % " / ".join(heard))
        self.check(bool(heard), "tuning B changed in silence")
        self.desk.press("Down")
        # Chord notes: the keys are named the Danish way and say when they
        # are chosen.
        self.tab_to_start("Klaviatur med to oktaver")
        self.desk.press("Home")
        heard = self.desk.press("Right")
        print("# the strip, Right :: %s" % " / ".join(heard))
        # Each key a check box with its state.
        self.heard("the strip, Right", heard, ["Cis eller Des afkrydsningsboks fravalgt"], ["C#/Db"])
        heard = self.desk.press("Return")
        print("# the strip, Enter :: %s" % " / ".join(heard))
        self.heard("the strip, Enter", heard, ["tilvalgt"])
        self.heard("the strip, Enter again", self.desk.press("Return"), ["fravalgt"])
        # Hold and stop.
        self.tab_to_start("Hold eller stop akkorden")
        since = self.desk.log_size()
        self.desk.xdotool("key", "space")
        self.heard("hold", self.desk.until_spoken(since, "Lyder nu"), ["Lyder nu: akkorden i A"])
        since = self.desk.log_size()
        self.desk.xdotool("key", "space")
        self.heard("stop", self.desk.until_spoken(since, "intet"), ["Lyder nu: intet"])
        # A blind test of five trials, and its score.
        self.tab_to_start("Antal forsøg")
        self.desk.press("ctrl+a")
        self.desk.xdotool("type", "5")
        self.tab_to_start("Begynd en blindtest")
        since = self.desk.log_size()
        self.desk.xdotool("key", "ctrl+t")
        spoken = self.desk.until_spoken(since, "Forsøg 1 af 5")
        print("# the blind test, Ctrl+T :: %s" % " / ".join(spoken))
        self.heard("the blind test's first question", spoken, ["Forsøg 1 af 5: er X stemning A ("])
        # Each answer's verdict and the next question, then the score.
        since = self.desk.log_size()
        for trial in range(1, 6):
            self.desk.press("x")
            begun = self.desk.log_size()
            self.desk.xdotool("key", "1")
            words = "Forsøg %d af 5" % (trial + 1) if trial < 5 else "rigtige"
            spoken = self.desk.until_spoken(begun, words)
            print("# the blind test, trial %d answered :: %s" % (trial, " / ".join(spoken)))
            self.heard("the blind test, trial %d answered" % trial, spoken, ["Forsøg %d: X var " % trial, words])
        spoken = self.desk.spoken(since)
        self.heard("the blind test's score", spoken, ["af 5 rigtige"])
        self.desk.press("Escape")
        self.desk.press("alt+F4")
        self.desk.quiet(self.desk.log_size())

    def intervals_window(self):
        since = self.desk.log_size()
        self.desk.press("ctrl+i")
        # The table may have the focus as the window opens.
        spoken = self.desk.quiet(since, longest=10.0)
        self.heard("Ctrl+I", spoken, ["Intervaller og svævninger"])
        for _ in range(12):
            role, name = focused(self.pyatspi)
            if name == "Intervaltabel" or role in ("tree table", "table", "tree"):
                break
            spoken = self.desk.press("Tab")
        print("# the intervals table, entered :: %s" % " / ".join(spoken))
        self.heard("the intervals table, entered", spoken, ["Nedre tone: C", "Øvre tone: G"], TABLE_WORDS[1])
        for row in (2, 3):
            heard = self.desk.press("Down")
            print("# the intervals table, row %d :: %s" % (row, " / ".join(heard)))
            self.heard("the intervals table, row %d" % row, heard, *TABLE_WORDS)
        heard = self.desk.press("Right")
        print("# the intervals table, Right :: %s" % " / ".join(heard))
        self.heard("the intervals table, Right", heard, ["Øvre tone: "])
        self.desk.press("alt+F4")
        self.desk.quiet(self.desk.log_size())

    def window_stops(self, what, keys, title, table):
        """Opens a window from the keyboard, tabs once round it and checks
        each stop against `table` (the start of a stop's name -> words that
        must and must not be heard)."""
        print("# %s, one line per Tab stop" % what)
        since = self.desk.log_size()
        self.desk.press(keys)
        self.heard(keys, self.desk.quiet(since, longest=10.0), [title])
        stops = []
        for _ in range(40):
            spoken = [u for u in self.desk.press("Tab") if u.lower() not in ("tab", "tabulator")]
            stop = focused(self.pyatspi)
            if stops and stop == stops[0][0]:
                break
            stops.append((stop, spoken))
        seen = set()
        for number, ((role, name), spoken) in enumerate(stops):
            print("%02d  %s %r  ::  %s" % (number, role, name, " / ".join(spoken) or "(silence)"))
            self.check(bool(spoken), "%s, stop %02d %r: silence" % (what, number, name))
            self.heard("%s, stop %r" % (what, name), spoken, (), NOT_A_SIGN)
            for start, (must, must_not) in table.items():
                if (name or "").startswith(start):
                    seen.add(start)
                    self.heard("%s, stop %r" % (what, name), spoken, must, must_not)
        for start in table:
            self.check(start in seen, "%s: no stop whose name begins %r" % (what, start))

    def tuner_window(self):
        self.window_stops("The tuner", "ctrl+m", "Stem instrumentet", TUNER_STOPS)
        # A steady A4 into the null sink, whose monitor the tuner hears: its
        # reading is told once it settles, and again on Ctrl+R.
        since = self.desk.log_size()
        tone = self.desk.play_tone(440.0, seconds=20.0)
        try:
            spoken = self.desk.until_spoken(since, "målt", longest=20.0)
            print("# the tuner, a steady A4 :: %s" % " / ".join(spoken))
            self.heard("the tuner, the settled reading", spoken, ["A4, ", " cent, målt 440", " Hz, mål 440"],
                       NOT_A_SIGN)
            self.check(sum("målt" in u for u in spoken) == 1,
                       "the tuner: the settled reading was told %d times" % sum("målt" in u for u in spoken))
            heard = self.desk.press("ctrl+r")
            print("# the tuner, Ctrl+R :: %s" % " / ".join(heard))
            self.heard("the tuner, Ctrl+R", heard, ["A4, ", "målt 440"], NOT_A_SIGN)
        finally:
            self.desk.stop_tone(tone)
        # Without a tone the reading says so.
        self.desk.until_spoken(self.desk.log_size(), "never", longest=1.5)
        self.heard("the tuner, Ctrl+R in silence", self.desk.press("ctrl+r"), ["Ingen tone"])
        self.desk.press("Escape")
        self.desk.quiet(self.desk.log_size())

    def guide_window(self):
        self.window_stops("The guide", "ctrl+g", "Stemmevejledning", GUIDE_STOPS)
        # The steps table: each cell read with its column, the notes the
        # Danish way, row by row.
        spoken = []
        for _ in range(12):
            role, name = focused(self.pyatspi)
            if role in ("table", "table cell"):
                break
            spoken = self.desk.press("Tab")
        print("# the steps, entered :: %s" % " / ".join(spoken))
        self.heard("the steps, entered", spoken, ["Trin: 1"], NOT_A_SIGN)
        heard = self.desk.press("Down")
        print("# the steps, Down :: %s" % " / ".join(heard))
        self.heard("the steps, Down", heard, ["Trin: 2", "Stem: ", "Efter: ", "Frekvens: ", " hertz", "Svævninger: ",
                                               " i sekundet"], NOT_A_SIGN)
        heard = self.desk.press("Right")
        print("# the steps, Right :: %s" % " / ".join(heard))
        self.check(bool(heard), "the steps, Right: silence")
        self.tab_to_start("Hør målet")
        since = self.desk.log_size()
        self.desk.xdotool("key", "space")
        spoken = self.desk.until_spoken(since, "Lyder nu")
        print("# 'Hør målet' :: %s" % " / ".join(spoken))
        self.heard("'Hør målet'", spoken, ["Lyder nu: målet, "], NOT_A_SIGN)
        self.tab_to_start("Hør rent")
        since = self.desk.log_size()
        self.desk.xdotool("key", "space")
        spoken = self.desk.until_spoken(since, "Lyder nu")
        print("# 'Hør rent' :: %s" % " / ".join(spoken))
        self.heard("'Hør rent'", spoken, ["Lyder nu: rent, "], NOT_A_SIGN)
        since = self.desk.log_size()
        self.desk.xdotool("key", "Escape")
        self.heard("Escape in the guide", self.desk.until_spoken(since, "intet"), ["Lyder nu: intet"])
        self.desk.press("alt+F4")
        self.desk.quiet(self.desk.log_size())

    def menu_from_the_keyboard(self):
        self.check(self.tab_to("Gem stemning 1"), "could not reach 'Gem stemning 1'")
        self.heard("Shift+F10 on a button", self.desk.press("shift+F10"), ["Åbn Scala-fil"])
        heard = []
        for _ in range(20):
            heard = self.desk.press("Down")
            if any("Kammertone" in u for u in heard):
                break
        self.heard("the menu, Down to Kammertone", heard, ["Kammertone"])
        self.heard("'Kammertone...' chosen", self.desk.press("Return"), ["Kammertone"])
        self.desk.press("Escape")
        self.heard("F10 in a box", (self.tab_to("C, frekvens i hertz"), self.desk.press("F10"))[1], ["Åbn Scala-fil"])
        self.desk.press("Escape")


def main():
    if os.geteuid() != 0:
        print("skipped: Orca runs in a PID namespace of its own, which needs root")
        return SKIPPED
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    desk = Desk(sys.argv[1])
    keep = "--keep-logs" in sys.argv
    try:
        desk.start()
        import pyatspi  # once the buses exist
        run = Run(desk, pyatspi)
        for check in (run.main_window_stops, run.word_moves_do_not_freeze, run.bars_speak_their_readout,
                      run.notices_after_actions, run.menu_from_the_keyboard, run.listening_window,
                      run.intervals_window, run.tuner_window, run.guide_window):
            check()
    except NotReady as problem:
        desk.stop(keep_logs=True)
        print("the desktop could not be set up: %s (logs in %s)" % (problem, desk.root), file=sys.stderr)
        return 2
    except BaseException:
        desk.stop(keep_logs=True)
        print("logs in %s" % desk.root, file=sys.stderr)
        raise
    desk.stop(keep_logs=keep or bool(run.failures))
    for failure in run.failures:
        print("FAILED: " + failure)
    if run.failures:
        print("logs in %s" % desk.root)
        print("%d checks failed" % len(run.failures))
        return 1
    print("every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
