#!/usr/bin/env python3
"""lomarin with 20,000 events in personal calendars: the panel's first opening
and a walk through the calendar, against the same program without events.

Each run starts lomarin in a fresh home whose evolution calendar folder holds
EVENTS events in four iCalendar files (as bench/CalendarFiles.h writes them;
read access granted), on an Xvfb display of its own with openbox and trayer,
under the frame probe (bench/startup.py), with TIRAK_BENCH_STALLS=1 so the GUI
thread's stalls over 20 ms are printed too. SETTLE s after the first paint
(the first read of the files is over by then) it times, from the click or key
to the last paint it caused: the panel's first opening from the tray item and
the panel again; on the main window's calendar page, after a click on a day of
the month grid, Down through WEEKS weeks (six months read), Ctrl+T back to
today's month, the board and then Ctrl+T (the calendar page), and after a
click on a day again, Down into the next month again. Then it reads the
resident memory (VmRSS). The longest stall counts from the settle to the end.

    bench/calendar_events.py BUILD [RUNS] [EVENTS] [--display N]
"""

import datetime
import json
import os
import shutil
import sys
import tempfile
import time

import startup

SETTLE = 6.0  # seconds after the first paint: the first read of 20,000 events is over
WEEKS = 24  # Down presses on the month grid: six month switches


def write_calendars(data_home, count):
    """`count` events over the year around now in four calendars, as
    bench/CalendarFiles.h writes them over the year from November 2025, with
    the properties a calendar program adds: at 20,000 the files hold more
    lines than one read parses, and reads parse some of them again."""
    names = ["work", "home", "family", "sport"]
    texts = [f"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nX-WR-CALNAME:{name}\r\n" for name in names]
    first = int(time.time()) - 182 * 86400

    def at(seconds, date):
        moment = datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc)
        return moment.strftime("%Y%m%d") if date else moment.strftime("%Y%m%dT%H%M00Z")

    for i in range(count):
        start = first + i * 365 * 86400 // count
        all_day = i % 20 == 7
        event = f"BEGIN:VEVENT\r\nUID:event-{i}@bench\r\nDTSTAMP:20251101T000000Z\r\n"
        event += ("CREATED:20251101T000000Z\r\nLAST-MODIFIED:20251101T000000Z\r\nSEQUENCE:0\r\n"
                  "STATUS:CONFIRMED\r\nTRANSP:OPAQUE\r\nLOCATION:Room 4\r\n")
        if all_day:
            event += f"DTSTART;VALUE=DATE:{at(start, True)}\r\nDTEND;VALUE=DATE:{at(start + 86400, True)}"
        else:
            event += f"DTSTART:{at(start, False)}\r\nDTEND:{at(start + 3600, False)}"
        event += (f"\r\nSUMMARY:Meeting {i}\r\nDESCRIPTION:Notes for the meeting\\, with the points"
                  " to go through.\r\n")
        if i % 40 == 0:
            event += "RRULE:FREQ=WEEKLY;BYDAY=MO,WE;COUNT=20\r\n"
        event += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
        texts[i % 4] += event
    for name, text in zip(names, texts):
        folder = os.path.join(data_home, "evolution", "calendar", name)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "calendar.ics"), "w", newline="") as out:
            out.write(text + "END:VCALENDAR\r\n")


def prepare_home(home, events):
    startup.prepare_home(home)
    preferences = os.path.join(home, "data", "Lomarin", "preferences.json")
    with open(preferences) as stored:
        values = json.load(stored)
    values["personalCalendars.readAccess"] = {"bool": True}
    with open(preferences, "w") as out:
        json.dump(values, out)
    if events:
        write_calendars(os.path.join(home, "data"), events)
        # Files older than the file times' last tick are kept parsed, as a user's are.
        past = time.time() - 3600
        for folder, _, files in os.walk(os.path.join(home, "data", "evolution")):
            for name in files:
                os.utime(os.path.join(folder, name), (past, past))


def resident_mib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return None


def click_grid(display, window, program):
    """Clicks the middle of the window, a day of the calendar page's month grid
    in either language: the arrow keys then move the day there (the sidebar
    holds the keys until then, and Down would go through the pages)."""
    geometry = dict(line.split("=", 1) for line in display.xdotool("getwindowgeometry", "--shell", window).split())
    middle = (str(int(geometry["WIDTH"]) // 2), str(int(geometry["HEIGHT"]) // 2))
    program.frames_after(lambda: display.xdotool("mousemove", "--window", window, *middle, "click", "1"))


def walk(path, home, display):
    display.ensure_tray()
    program = startup.Program(path, home, display, {"TIRAK_BENCH_STALLS": "1"})
    program.wait_painted()
    time.sleep(SETTLE)
    settled = (time.monotonic() - program.started) * 1000
    stalls = []
    # Stall lines are read with the frames: keep them as they pass.
    lines = program.lines

    def reading(timeout, until=None):
        out = lines(timeout, until)
        for _, line in out:
            if line.startswith("stall"):
                _, late, at = line.split()
                if float(at) >= settled:
                    stalls.append(float(late))
        return [entry for entry in out if not entry[1].startswith("stall")]

    program.lines = reading
    reading(0.1)
    result = {}
    item = display.tray_item()
    if item:
        click = lambda: display.xdotool("mousemove", str(item[0]), str(item[1]), "click", "1")
        result["panel first"], _ = program.frames_after(click)
        program.frames_after(click)  # closes it
    window = startup.find_window(display, ("لومارین!", "Lomarin!"))
    if window:
        display.xdotool("windowactivate", window)
        time.sleep(0.3)
        key = lambda keys: (lambda: display.xdotool("key", keys))
        program.frames_after(key("ctrl+t"))
        click_grid(display, window, program)
        weeks = [program.frames_after(key("Down"))[0] for _ in range(WEEKS)]
        result["a week on, longest"] = max((w for w in weeks if w is not None), default=None)
        result["today's month"], _ = program.frames_after(key("ctrl+t"))
        program.frames_after(key("ctrl+shift+b"))
        result["calendar page"], _ = program.frames_after(key("ctrl+t"))
        click_grid(display, window, program)
        again = [program.frames_after(key("Down"))[0] for _ in range(6)]
        result["next month again, longest"] = max((w for w in again if w is not None), default=None)
    if item:
        result["panel again"], _ = program.frames_after(click)
        program.frames_after(click)
    reading(0.5)
    result["longest stall"] = max(stalls, default=0.0)
    result["RSS after, MiB"] = resident_mib(program.child.pid)
    program.stop()
    return result


LABELS = ("panel first", "a week on, longest", "today's month", "calendar page",
          "next month again, longest", "panel again", "longest stall", "RSS after, MiB")


def main():
    args, number = startup.arguments(__doc__, 96)
    build = args[0]
    runs = int(args[1]) if len(args) > 1 else 3
    events = int(args[2]) if len(args) > 2 else 20_000
    path = os.path.join(build, "bin", "lomarin")
    display = startup.Display(number)
    homes = {count: tempfile.mkdtemp(prefix=f"calendar-events-{count}-") for count in (events, 0)}
    figures = {count: [] for count in homes}
    try:
        for count, home in homes.items():
            prepare_home(home, count)
            # One untimed start each: fonts and the disk caches settle.
            startup.start_up(path, home, display)
        for run in range(runs):
            for count, home in homes.items():
                figures[count].append(walk(path, home, display))
            startup.log(f"run {run + 1}/{runs}: {figures[events][-1]}")
    finally:
        display.close()
        for home in homes.values():
            shutil.rmtree(home, ignore_errors=True)

    print(f"lomarin with {events} personal events and without, {runs} runs: ms from the click or key to the last"
          " paint (stall: the GUI thread's longest, ms), min / median / max")
    print(f"{'figure':30} {f'{events} events':>26} {'no events':>26}")
    for label in LABELS:
        cells = []
        for count in (events, 0):
            values = sorted(v[label] for v in figures[count] if v.get(label) is not None)
            cells.append(f"{values[0]:7.1f} /{values[len(values) // 2]:7.1f} /{values[-1]:7.1f}" if values
                         else f"{'not measured':>24}")
        print(f"{label:30} {cells[0]:>26} {cells[1]:>26}")
    print("Goals: no stall over 50 ms; resident memory after the walk under 200 MiB.")


if __name__ == "__main__":
    main()
