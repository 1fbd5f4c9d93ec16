#!/usr/bin/env python3
"""Idle wake-ups of lomarin against a bare Qt Widgets window, on a real X display.

Starts lomarin on its own Xvfb with openbox and trayer (full mode, with its
tray item; the language chosen) and lets it settle, then counts the context
switches of every thread (voluntary and involuntary, /proc/PID/task/*/status)
over the window: first with the main window open, then with the window closed
into the tray (Alt+F4 through the window manager). The anchor is
`bench_bare_window` kept open on the same display. Prints the wake-ups per
second of each state, per thread where any, the anchor's and the excess.
Goal: lomarin idle wakes at most 0.1 times a second.

    cmake --build build/release --target lomarin bench_bare_window
    bench/app_idle.py build/release [SECONDS] [SETTLE] [--display N]

SETTLE (default 40 s) is how long each program runs before the count: pages
are drawn ahead and the thread pool's idle threads end within it. SECONDS
defaults to 60.
"""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from startup import Display, Program, arguments, find_window, log, prepare_home  # noqa: E402
from widget_host_idle import wakes  # noqa: E402


def report(label, total, threads, seconds, counted=None):
    for name, rate in sorted(threads.items(), key=lambda item: -item[1]):
        if rate > 0:
            print(f"  {name:32} {rate:6.2f} /s")
    print(f"{label:28} {total:6.2f} wakes/s ({total * seconds:.0f} in {seconds:.0f} s)")
    if counted is not None:
        print(f"  of which slept and woken {counted.voluntary:6.2f} /s, preempted {counted.involuntary:6.2f} /s")


def main():
    args, number = arguments(__doc__, 98)
    build = args[0]
    seconds = float(args[1]) if len(args) > 1 else 60
    settle = float(args[2]) if len(args) > 2 else 40
    display = Display(number)
    home = tempfile.mkdtemp(prefix="app-idle-")
    try:
        prepare_home(home)
        display.ensure_tray()
        app = Program(os.path.join(build, "bin", "lomarin"), home, display)
        app.wait_painted()
        time.sleep(settle)
        log("lomarin: window open")
        shown = wakes(app.child.pid, seconds)
        window = find_window(display, ("لومارین!", "Lomarin!"))
        tray = None
        if window:
            display.xdotool("windowactivate", "--sync", window)
            display.xdotool("key", "alt+F4")
            time.sleep(5)
            if app.child.poll() is not None:
                sys.exit("lomarin ended when its window closed: no tray?")
            if window in display.xdotool("search", "--onlyvisible", "--name", "Lomarin|لومارین").split():
                sys.exit("lomarin's window did not close on Alt+F4")
            log("lomarin: in the tray")
            tray = wakes(app.child.pid, seconds)
        else:
            log("lomarin's window was not found; the tray state is not measured")
        app.stop()

        bare = Program(os.path.join(build, "bin", "bench_bare_window"), home, display)
        bare.wait_painted()
        time.sleep(min(settle, 5))
        log("bare window: open")
        anchor = wakes(bare.child.pid, seconds)
        bare.stop()
    finally:
        display.close()
        shutil.rmtree(home, ignore_errors=True)

    print(f"Idle on Xvfb with a tray, {seconds:.0f} s counted after {settle:.0f} s")
    report("lomarin, window open", *shown, seconds, shown)
    if tray:
        report("lomarin, in the tray", *tray, seconds, tray)
    report("bare window", *anchor, seconds)
    worst = max(shown[0], tray[0] if tray else 0)
    print(f"excess {worst - anchor[0]:6.2f} wakes/s; goal: lomarin at most 0.1 wakes/s")


if __name__ == "__main__":
    main()
