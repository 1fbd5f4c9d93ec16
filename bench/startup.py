#!/usr/bin/env python3
"""Start-up and first page visits of lomarin against a bare Qt Widgets window.

Runs on a real X display of its own (Xvfb with openbox and trayer, so
lomarin starts in full mode with its tray item), each program in a home of
its own with the language chosen, on a private session bus, under
TIRAK_BENCH_FRAMES=1 (TirakApp/shell/FrameProbe.h) so each prints when its
first window is painted and how long each input took until painted.

Start-up: exec to the first window painted (wall), the process's CPU time and
peak memory over its first 5 s, and the shared libraries mapped and threads
running at the first paint. Goals: at most 1.5x the bare window in time and in
peak memory.

Page visits, 3 s after start (what idle time after the first paint has
prepared is in place by then): Ctrl+Shift+B (task board), Ctrl+Shift+P
(prices), both once more, then a click on the tray item (the panel) twice,
each measured from the key or button press to the last paint it caused:
the last before QUIET without one. A refresh on the page, one going on
when the page is shown or one starting after it, turns its spinner alone in
a small paint (no more than SPINNER pixels across): from that paint on,
what is painted (the spinner's turns, the header when the refresh starts or
ends) is the refresh's, not the visit's, and is reported on lines of its
own. A visit over 30 ms logs every frame it counted.
The bare window switches between two bare pages and opens a bare panel.
Goal: at most 30 ms each, first visit or not.

Use a release build:

    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIRAK_BENCH=ON
    cmake --build build/release --target lomarin bench_bare_window
    bench/startup.py build/release [RUNS] [--display N]
"""

import json
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

STARTUP_WINDOW = 5.0  # seconds of CPU and memory counted after exec
SETTLE = 3.0  # seconds between the first paint and the first key
QUIET = 0.8  # an action is over when no paint followed for this long
SPINNER = 32  # pixels: a paint no wider and no taller may be a spinner's turn or its button's


def log(*args):
    print(*args, file=sys.stderr, flush=True)


class Display:
    """Xvfb with a window manager and a tray."""

    def __init__(self, number=None):
        """On display `number`, or on the first free one when None: Xvfb
        takes it under its lock, so scripts started at once never share one."""
        self.children = []
        screen = ["-screen", "0", "1440x900x24", "-nolisten", "tcp"]
        if number is None:
            reader, writer = os.pipe()
            server = subprocess.Popen(["Xvfb", "-displayfd", str(writer), *screen], pass_fds=(writer,),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(writer)
            with os.fdopen(reader) as chosen:
                number = chosen.readline().strip()
            if not number:
                sys.exit("Xvfb found no free display")
        else:
            server = subprocess.Popen(["Xvfb", f":{number}", *screen],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.name = f":{number}"
        self.children.append(server)
        for _ in range(100):
            # A server that ended found the display taken: answers come from another's.
            if server.poll() is None and subprocess.run(["xdpyinfo", "-display", self.name], stdout=subprocess.DEVNULL,
                                                        stderr=subprocess.DEVNULL).returncode == 0:
                break
            if server.poll() is not None:
                self.close()
                sys.exit(f"Xvfb did not start on {self.name}: is the display taken?")
            time.sleep(0.05)
        else:
            self.close()
            sys.exit(f"Xvfb did not start on {self.name}")
        env = dict(os.environ, DISPLAY=self.name)
        self.children.append(subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL))
        time.sleep(0.5)
        self.tray = None
        self.ensure_tray()

    def ensure_tray(self):
        """Starts the tray, again when it has ended: without one a start is in
        compatibility mode, a different program to measure."""
        if self.tray and self.tray.poll() is None:
            return
        if self.tray:
            log(f"the tray ended (status {self.tray.returncode}); started again")
            self.children.remove(self.tray)
        self.tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right"],
                                     env=dict(os.environ, DISPLAY=self.name),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.children.append(self.tray)
        time.sleep(1.0)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.name),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout

    def tray_item(self):
        """The centre of the first icon docked in trayer, or None."""
        env = dict(os.environ, DISPLAY=self.name)
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True).stdout
        # Docked icons are small windows inside trayer's 26-pixel-high bar.
        for match in re.finditer(r"(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)", tree):
            w, h, _, _, x, y = map(int, match.groups())
            if 16 <= w <= 26 and 16 <= h <= 26 and y < 26 and x > 700:
                return x + w // 2, y + h // 2
        return None

    def close(self):
        for child in reversed(self.children):
            child.terminate()
            try:
                child.wait(5)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()


class Program:
    """One run of a program under the frame probe."""

    def __init__(self, path, home, display, extra=None):
        env = dict(os.environ)
        env.update({
            "DISPLAY": display.name,
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "TIRAK_BENCH_FRAMES": "1",
            "TIRAK_BENCH_STAY": "1",
            "LANG": "C.UTF-8",
            "TZ": "Asia/Tehran",
        })
        env.pop("QT_QPA_PLATFORM", None)
        env.update(extra or {})
        self.started = time.monotonic()
        self.child = subprocess.Popen([path], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.buffer = b""
        self.painted = None
        self.peak_at_paint = None
        self.libraries_at_paint = None
        self.threads_at_paint = None

    def lines(self, timeout, until=None):
        """Lines printed within `timeout` seconds, with the time each was read;
        at once after a line that starts with `until`."""
        out = []
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return out
            ready, _, _ = select.select([self.child.stdout], [], [], left)
            if not ready:
                return out
            chunk = os.read(self.child.stdout.fileno(), 4096)
            if not chunk:
                return out
            self.buffer += chunk
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                out.append((time.monotonic(), line.decode()))
                if until and out[-1][1].startswith(until):
                    return out

    def wait_painted(self, timeout=30):
        deadline = time.monotonic() + timeout
        while self.painted is None and time.monotonic() < deadline:
            # Read as the line comes: waiting on for more output measured the
            # memory and the time of the start 30 s late.
            for when, line in self.lines(deadline - time.monotonic(), until="painted"):
                if line.startswith("painted") and self.painted is None:
                    self.painted = when - self.started
                    self.peak_at_paint = vm_hwm(self.child.pid)
                    self.libraries_at_paint, self.threads_at_paint = loaded(self.child.pid)
        if self.painted is None:
            self.stop()
            sys.exit("no first paint reported; is the build's frame probe in place?")

    def frames_after(self, action):
        """Runs `action`, then returns the latency of the last paint it caused
        (ms), and that of the last paint of a refresh on the page after it (or None)."""
        # A window already animating (a spinner while the day's prices load)
        # is not the action's doing: act once no paint came for QUIET.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and any(line.startswith("frame") for _, line in self.lines(QUIET)):
            pass
        action()
        frames = []  # (ms, small, spinner)
        said = []  # every line the program printed meanwhile, for a slow visit's log
        waited = self.lines(QUIET * 2)
        while waited:
            for _, line in waited:
                said.append(line)
                if line.startswith("frame"):
                    fields = line.split() + ["0"] * 3
                    w, h, spinner = int(fields[2]), int(fields[3]), fields[4] == "1"
                    frames.append((float(fields[1]), w <= SPINNER and h <= SPINNER, spinner))
            waited = self.lines(QUIET)
        if not frames:
            return None, None
        # A refresh on the page (one going on when the page is shown, or one
        # starting after it) turns its spinner alone in a small paint: from
        # that paint on, what is painted (the spinner, the page's header when
        # the refresh starts or ends) is the refresh's, not the visit's.
        turning = next((i for i in range(1, len(frames)) if frames[i][1] and frames[i][2]), None)
        visit = frames[-1][0] if turning is None else frames[turning - 1][0]
        if visit > 30:
            log("over 30 ms; its frames (ms, area painted, spinner):", "; ".join(said))
        return visit, None if turning is None else frames[-1][0]

    def stop(self):
        """Ends the program; returns (CPU seconds, peak RSS KiB)."""
        self.child.send_signal(signal.SIGTERM)
        try:
            _, status, usage = os.wait4(self.child.pid, 0)
        except ChildProcessError:
            log("a run's program was reaped before its figures were read; the run is left out")
            return None, None
        self.child.returncode = status
        return usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def vm_hwm(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def loaded(pid):
    """Shared libraries mapped and threads running, now."""
    try:
        with open(f"/proc/{pid}/maps") as maps:
            libraries = {line.split()[-1] for line in maps if ".so" in line.rsplit("/", 1)[-1]}
        with open(f"/proc/{pid}/status") as status:
            threads = next(int(line.split()[1]) for line in status if line.startswith("Threads:"))
        return len(libraries), threads
    except (OSError, StopIteration):
        return None, None


def find_window(display, names):
    """The first visible window named one of `names`, or None."""
    for name in names:
        found = display.xdotool("search", "--onlyvisible", "--name", name).split()
        if found:
            return found[0]
    return None


def prepare_home(home):
    # The language is chosen: the start a user sees every day.
    folder = os.path.join(home, "data", "Lomarin")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "preferences.json"), "w") as out:
        json.dump({"language": {"string": "fa"}}, out)


def start_up(path, home, display):
    display.ensure_tray()
    program = Program(path, home, display)
    program.wait_painted()
    time.sleep(max(0.0, STARTUP_WINDOW - (time.monotonic() - program.started)))
    cpu, peak = program.stop()
    if peak is None:
        return None
    return {"paint_ms": program.painted * 1000, "rss_paint_mib": (program.peak_at_paint or 0) / 1024,
            "cpu_s": cpu, "peak_mib": peak / 1024, "libraries": program.libraries_at_paint,
            "threads": program.threads_at_paint}


def visits(path, home, display, extra):
    display.ensure_tray()
    program = Program(path, home, display, extra)
    program.wait_painted()
    time.sleep(SETTLE)
    window = find_window(display, ("لومارین!", "Lomarin!", "bench_bare_window"))
    if window:
        display.xdotool("windowactivate", window)
        time.sleep(0.3)
    result = {}
    for label, keys in (("board first", "ctrl+shift+b"), ("prices first", "ctrl+shift+p"),
                        ("board again", "ctrl+shift+b"), ("prices again", "ctrl+shift+p")):
        result[label], result[label + " spinner"] = program.frames_after(lambda: display.xdotool("key", keys))
    item = display.tray_item()
    if item:
        click = lambda: display.xdotool("mousemove", str(item[0]), str(item[1]), "click", "1")
        result["panel first"], result["panel first spinner"] = program.frames_after(click)
        program.frames_after(click)  # closes it
        result["panel again"], result["panel again spinner"] = program.frames_after(click)
    program.stop()
    return result


def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return None, None
    return min(values), statistics.median(values)


def arguments(usage, display):
    """The command line's arguments without `--display N`, and the display
    number (`display` when none); first runs the script again on a session
    bus of its own."""
    args = sys.argv[1:]
    if "--display" in args:
        at = args.index("--display")
        display = int(args[at + 1])
        del args[at:at + 2]
    if not args:
        sys.exit(usage)
    if os.environ.get("TIRAK_BENCH_OWN_BUS") != "1":
        # A bus of our own, so no running lomarin takes the hand-over.
        os.environ["TIRAK_BENCH_OWN_BUS"] = "1"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable] + sys.argv)
    return args, display


def main():
    args, number = arguments(__doc__, 99)
    build = args[0]
    runs = int(args[1]) if len(args) > 1 else 7
    programs = {
        "lomarin": os.path.join(build, "bin", "lomarin"),
        "bare": os.path.join(build, "bin", "bench_bare_window"),
    }
    display = Display(number)
    homes = {name: tempfile.mkdtemp(prefix=f"startup-{name}-") for name in programs}
    starts = {name: [] for name in programs}
    pages = {name: [] for name in programs}
    try:
        for name in programs:
            prepare_home(homes[name])
            # One untimed start each: fonts, the disk caches and the files settle.
            start_up(programs[name], homes[name], display)
        for run in range(runs):
            for name, path in programs.items():
                figures = start_up(path, homes[name], display)
                if figures:
                    starts[name].append(figures)
            log(f"start-up run {run + 1}/{runs}")
        for run in range(runs):
            for name, path in programs.items():
                pages[name].append(visits(path, homes[name], display, {"TIRAK_BENCH_TRAY": "1"}))
            log(f"page run {run + 1}/{runs}")
    finally:
        display.close()
        for home in homes.values():
            shutil.rmtree(home, ignore_errors=True)

    print(f"Start-up on Xvfb with a tray, {runs} runs, min / median (ratio of medians to the bare window)")
    print(f"{'figure':28} {'lomarin':>17} {'bare window':>17} {'ratio':>7}")
    for key, label in (("paint_ms", "exec to first paint, ms"), ("rss_paint_mib", "RSS at first paint, MiB"),
                       ("peak_mib", "peak RSS in 5 s, MiB"), ("cpu_s", "CPU in first 5 s, s"),
                       ("libraries", "libraries at first paint"), ("threads", "threads at first paint")):
        app = summary(s[key] for s in starts["lomarin"])
        bare = summary(s[key] for s in starts["bare"])
        if app[0] is None or bare[0] is None:
            continue
        print(f"{label:28} {app[0]:8.2f} /{app[1]:8.2f} {bare[0]:8.2f} /{bare[1]:8.2f} {app[1] / bare[1]:6.2f}x")
    print("Goals: first paint and peak RSS at most 1.5x the bare window.")
    print()
    print("Page visits and panel opens, key or click to last paint, ms, min / median; lomarin's worst and runs over 30 ms")
    print(f"{'action':28} {'lomarin':>17} {'bare window':>17} {'ratio':>7} {'worst':>8} {'over':>5}")
    for label in ("board first", "prices first", "board again", "prices again", "panel first", "panel again"):
        values = [p.get(label) for p in pages["lomarin"] if p.get(label) is not None]
        app = summary(values)
        bare = summary(p.get(label) for p in pages["bare"])
        if app[0] is None or bare[0] is None:
            print(f"{label:28} {'not measured':>17}")
            continue
        over = sum(1 for v in values if v > 30)
        print(f"{label:28} {app[0]:8.2f} /{app[1]:8.2f} {bare[0]:8.2f} /{bare[1]:8.2f} {app[1] / bare[1]:6.2f}x"
              f" {max(values):8.2f} {over:2d}/{len(values)}")
    print("Goal: at most 30 ms each, first or not, in every run.")
    for label in ("board first", "prices first", "board again", "prices again", "panel first", "panel again"):
        later = [p[label + " spinner"] for p in pages["lomarin"] if p.get(label + " spinner") is not None]
        if later:
            print(f"{label}: in {len(later)} of {len(pages['lomarin'])} runs a refresh on the page painted after it,"
                  f" its last paint at {max(later):.0f} ms; not counted above")


if __name__ == "__main__":
    main()
