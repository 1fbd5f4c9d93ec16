#!/usr/bin/env python3
"""Idle wake-ups of tirak-widget-host with three widgets against a bare Qt window.

Starts `tirak-widget-host` (desktop mode) with a calendar, a task board and an
analog clock with prices in an empty home, and `bench_bare_window` kept open
(TIRAK_BENCH_STAY=1), each started directly on a session bus of its own (so
the pid measured is the program's), on an X display of its own (Xvfb with
openbox and trayer: without a tray the host shows its other widget set),
lets them settle,
then counts the context switches of every thread of each over the window
(voluntary and involuntary, from /proc/PID/task/*/status) and prints the
wake-ups per second, per thread for the host, the voluntary part (the thread
slept and was woken) apart from the involuntary one (preempted while running,
which a busy machine or the X server woken by a write brings about), and the
excess over the anchor. Goal: the host wakes only for its timelines, its watched files and
the clock's second hand: about 1 per second, at most 1.1, both all switches and
the voluntary ones.

    cmake --build build/release --target tirak-widget-host TirakWidgets bench_bare_window
    bench/widget_host_idle.py build/release [SECONDS] [SETTLE] [--display N]

The display is the first free one (Xvfb takes it under its lock, so runs of
this and the other benchmarks at the same time never share one), or N.
QT_QPA_PLATFORM=offscreen measures without a display (and without a tray).

SETTLE (default 5 s) is how long the host runs before the count: its first
half minute still has start-up work (pool threads loading fonts, the
timelines' first reloads).
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

INSTANCES = [
    ("app.tirak.widget.calendar", "systemSmall", {}),
    ("app.tirak.widget.tasks", "systemMedium", {}),
    ("app.tirak.widget.analogClockPrices", "systemMedium", {"prices": ["USD"]}),
]


def switches(pid):
    """Context switches of each thread: {tid: (name, voluntary, involuntary)}."""
    result = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as status:
                fields = dict(line.split(":", 1) for line in status if ":" in line)
        except OSError:
            continue
        result[tid] = (fields["Name"].strip(), int(fields["voluntary_ctxt_switches"]),
                       int(fields["nonvoluntary_ctxt_switches"]))
    return result


class Wakes(tuple):
    """(total a second, {thread: total a second}), with the voluntary part
    (the thread slept and something woke it) and the involuntary part
    (preempted while running: another process woken on its processor, such
    as the X server it wrote to, or a busy machine) kept apart."""

    def __new__(cls, total, per_thread, voluntary, involuntary):
        self = super().__new__(cls, (total, per_thread))
        self.voluntary = voluntary
        self.involuntary = involuntary
        return self


def wakes(pid, seconds):
    before = switches(pid)
    time.sleep(seconds)
    after = switches(pid)
    per_thread = {}
    voluntary = involuntary = 0
    for tid, (name, slept, preempted) in after.items():
        _, slept_before, preempted_before = before.get(tid, (name, 0, 0))
        per_thread[f"{name}/{tid}"] = (slept - slept_before + preempted - preempted_before) / seconds
        voluntary += (slept - slept_before) / seconds
        involuntary += (preempted - preempted_before) / seconds
    return Wakes(sum(per_thread.values()), per_thread, voluntary, involuntary)


GOAL = 1.1  # wake-ups a second: the second hand's tick, and a little


def environment(home, display):
    env = dict(os.environ)
    if display:
        env.pop("QT_QPA_PLATFORM", None)
        env["DISPLAY"] = display
    env.update({
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "TIRAK_CONFIG": os.path.join(home, "tirak.conf"),
        "TIRAK_BENCH_STAY": "1",
        "LANG": "C.UTF-8",
        "TZ": "Asia/Tehran",
    })
    return env


def measure(command, home, display, settle, seconds):
    # A bus of its own, and the program as the direct child: its pid is the
    # one measured, never the bus daemon's or a wrapper's.
    env = environment(home, display)
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                           env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        child = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(settle)
            if child.poll() is not None:
                sys.exit(f"{command[0]} ended early with status {child.returncode}")
            return wakes(child.pid, seconds)
        finally:
            child.terminate()
            child.wait(10)
    finally:
        bus.terminate()
        bus.wait(10)


def main():
    args = sys.argv[1:]
    number = None
    if "--display" in args:
        at = args.index("--display")
        number = int(args[at + 1])
        del args[at:at + 2]
    if not args:
        sys.exit(__doc__)
    build = args[0]
    seconds = float(args[1]) if len(args) > 1 else 20
    settle = float(args[2]) if len(args) > 2 else 5
    offscreen = os.environ.get("QT_QPA_PLATFORM") == "offscreen"
    home = tempfile.mkdtemp(prefix="widget-host-idle-")
    screen = None
    try:
        with open(os.path.join(home, "tirak.conf"), "w") as conf:
            json.dump({"TIRAKAppGroup": "group.app.tirak.shared", "TIRAKLocalBuild": True,
                       "TIRAKDirectDistribution": False, "services": {}}, conf)
        folder = os.path.join(home, "config", "tirak-widget-host")
        os.makedirs(folder)
        with open(os.path.join(folder, "instances.json"), "w") as instances:
            json.dump({"version": 1, "instances": [
                {"id": f"bench-{i}", "kind": kind, "family": family, "configuration": configuration,
                 "position": {"x": 40 + 380 * i, "y": 40}}
                for i, (kind, family, configuration) in enumerate(INSTANCES)]}, instances)
        if not offscreen:
            sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
            from startup import Display
            screen = Display(number)
        display = screen.name if screen else None
        counted = measure([os.path.join(build, "bin", "tirak-widget-host")], home, display, settle, seconds)
        if screen:
            screen.ensure_tray()
        bare, _ = measure([os.path.join(build, "bin", "bench_bare_window")], home, display, 2, seconds)
    finally:
        if screen:
            screen.close()
        shutil.rmtree(home, ignore_errors=True)

    host, threads = counted
    where = f"on Xvfb {display} with a tray" if display else "offscreen, no tray"
    print(f"Idle {where}, three widgets, {seconds:.0f} s counted after {settle:.0f} s")
    for name, rate in sorted(threads.items(), key=lambda item: -item[1]):
        if rate > 0:
            print(f"  {name:32} {rate:6.2f} /s")
    print(f"tirak-widget-host  all             {host:6.2f} wakes/s   goal <= {GOAL}")
    print(f"                   slept and woken {counted.voluntary:6.2f} wakes/s   goal <= {GOAL}")
    print(f"                   preempted       {counted.involuntary:6.2f} wakes/s")
    print(f"bare window        all             {bare:6.2f} wakes/s   (anchor)")
    print(f"excess over the anchor             {host - bare:6.2f} wakes/s   (about 1: the clock's second hand)")
    print(f"goal met: {'yes' if host <= GOAL and counted.voluntary <= GOAL else 'no'}")


if __name__ == "__main__":
    main()
