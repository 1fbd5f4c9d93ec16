#!/usr/bin/env python3
"""Start-up cost of lomarin against a bare Qt Widgets window.

Starts `lomarin` (which ends once its window is up, under
TIRAK_EXIT_WHEN_READY=1) and `bench_bare_window` alternately, offscreen, each
in an empty home on a private session bus, and prints the median
start-to-ready time and peak memory of each and their ratios. Goals: at most
4x the time and 2.5x the memory of the bare window. Use a release build:

    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIRAK_TESTS=OFF
    cmake --build build/release --target lomarin bench_bare_window
    bench/startup.py build/release [RUNS]
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run(program, home):
    env = dict(os.environ)
    env.update({
        "QT_QPA_PLATFORM": "offscreen",
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "TIRAK_EXIT_WHEN_READY": "1",
        "LANG": "C.UTF-8",
        "TZ": "Asia/Tehran",
    })
    started = time.monotonic()
    child = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.monotonic() - started
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{program} failed with status {os.waitstatus_to_exitcode(status)}")
    return elapsed, usage.ru_maxrss  # seconds, KiB


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    if os.environ.get("TIRAK_BENCH_OWN_BUS") != "1":
        # A bus of our own, so no running lomarin takes the hand-over.
        os.environ["TIRAK_BENCH_OWN_BUS"] = "1"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable] + sys.argv)
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    programs = {
        "lomarin": os.path.join(build, "bin", "lomarin"),
        "bare window": os.path.join(build, "bin", "bench_bare_window"),
    }
    results = {name: [] for name in programs}
    home = tempfile.mkdtemp(prefix="lomarin-startup-")
    try:
        # One untimed start each: the language choice, caches and fonts settle.
        for program in programs.values():
            run(program, home)
        for _ in range(runs):
            for name, program in programs.items():
                results[name].append(run(program, home))
    finally:
        shutil.rmtree(home, ignore_errors=True)

    medians = {}
    for name, samples in results.items():
        seconds = statistics.median(s for s, _ in samples)
        memory = statistics.median(m for _, m in samples)
        medians[name] = (seconds, memory)
        print(f"{name:12} {seconds * 1000:8.1f} ms  {memory / 1024:8.1f} MiB  (median of {runs})")
    app, bare = medians["lomarin"], medians["bare window"]
    print(f"time ratio   {app[0] / bare[0]:.2f}x (goal at most 4x)")
    print(f"memory ratio {app[1] / bare[1]:.2f}x (goal at most 2.5x)")


if __name__ == "__main__":
    main()
