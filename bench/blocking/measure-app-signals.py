#!/usr/bin/python3
"""Which real processes a running Tidewell asks to quit, seen from outside.

Each run starts the release program in a fresh home that already blocks the
blocklist "apps" at start (a kept focus session, or an "Always on" routine),
as a restart without the deployment does, and this user's processes beside it:

- learnt: an app chosen in a version that kept no launch, whose entry is
  hidden (deleted) before the start: when the program has learnt its launch
  from the entry's file (the selections file names it), and when the app's
  process was signalled, if at all;
- rows: apps chosen with their launches (runtimes with options that take a
  value, a Python module, a node process that names itself), each started as
  its entry starts it, and collateral processes that must never be signalled.

A process counts as signalled when it was ended by a signal or holds one
pending (those that keep signals blocked, as Python does, hold them).

    bench/blocking/measure-app-signals.py [--program PATH] [--runs N] [--limit SECONDS] [--only learnt|rows]
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
NODE = shutil.which("node") or "/usr/bin/node"
PYTHON = "/usr/bin/python3"


def block_signals():
    signal.pthread_sigmask(signal.SIG_BLOCK, set(signal.Signals) - {signal.SIGKILL, signal.SIGSTOP})


def signalled(process):
    if process.poll() is not None:
        return process.returncode < 0
    try:
        status = Path(f"/proc/{process.pid}/status").read_text()
    except OSError:
        return False
    fields = dict(line.split(":", 1) for line in status.splitlines() if ":" in line)
    return any(int(fields.get(name, "0").strip(), 16) != 0 for name in ("SigPnd", "ShdPnd"))


def stop(process):
    if process.poll() is None:
        process.kill()
    process.wait()


class Home:
    """A fresh home: the program's folders, an applications folder and a bin folder."""

    def __init__(self, scratch, name):
        self.root = Path(scratch) / name
        self.data = self.root / "data"
        self.tidewell = self.data / "Tidewell"
        self.applications = self.data / "applications"
        self.bin = self.root / "bin"
        self.app = self.root / "app"
        for folder in (self.tidewell, self.applications, self.bin, self.app, self.root / "config",
                       self.root / "cache", self.root / "home"):
            folder.mkdir(parents=True)
        (self.root / "runtime").mkdir(mode=0o700)
        # The page is never opened: the program keeps running.
        opener = self.bin / "xdg-open"
        opener.write_text("#!/bin/sh\nexit 0\n")
        opener.chmod(0o755)
        for script in ("app.js", "loaded.js", "titled.js", "plain.js", "other.js", "pre.js", "other-pre.js"):
            (self.app / script).write_text("setInterval(() => {}, 1000);\n")
        (self.app / "loader.mjs").write_text("export {};\n")
        for module in ("tw_mod", "tw_other"):
            (self.app / f"{module}.py").write_text("import time\ntime.sleep(600)\n")

    def program_copy(self, name):
        path = self.bin / name
        shutil.copy("/usr/bin/sleep", path)
        return path

    def entry(self, desktop_id, exec_line, hidden=False):
        path = self.applications / f"{desktop_id}.desktop"
        lines = ["[Desktop Entry]", "Type=Application", f"Name={desktop_id}", f"Exec={exec_line}",
                 f"Path={self.app}"]
        if hidden:
            lines.append("Hidden=true")
        path.write_text("\n".join(lines) + "\n")
        return path

    def choose(self, apps):
        """The selections file, each app chosen for "apps": (id, entry path, launch or None)."""
        records = []
        for desktop_id, entry, launch in apps:
            record = {"addedAt": "2025-03-01T09:30:00Z", "appPath": str(entry), "bundleIdentifier": desktop_id,
                      "displayName": desktop_id}
            if launch is not None:
                record["desktopEntryLaunch"] = {"exec": launch, "workingFolder": str(self.app)}
            records.append(record)
        (self.tidewell / "MacAppBlockingSelections.json").write_text(json.dumps({"blocklists": {"apps": records}}))

    def keep(self, mode):
        """What the last run kept: a focus session or an "Always on" routine that blocks "apps" now."""
        now = time.time() * 1000
        session = None
        routines = []
        if mode == "focus session":
            session = {"_id": "s", "session_state": "focus", "blocklistIds": ["apps"],
                       "period_start_time_epoch": now - 60_000, "period_end_time_epoch": now + 3_600_000,
                       "blockingEnabled": True, "timer_mode": "countdown"}
        else:
            days = ["sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"]
            routines = [{"_id": "always", "name": "Always on", "type": "permanent_routine", "activated": True,
                         "isPermanent": True, "startTimeHour": 0, "startTimeMinute": 0, "endTimeHour": 23,
                         "endTimeMinute": 59, "repeatOn": days, "blocklistIds": ["apps"], "blocklists": []}]
        snapshot = {"blocklists": [{"_id": "apps", "urls": [], "selectedFilters": [], "filters": []}],
                    "filters": [], "scheduledSessions": routines, "focusSession": session,
                    "hasCompletedOnboarding": True, "hasSkippedOnboarding": False, "subject": "someone"}
        path = self.tidewell / "EnforcementSnapshot.json"
        path.write_text(json.dumps(snapshot))
        path.chmod(0o600)

    def start_tidewell(self, program):
        environment = {
            "HOME": str(self.root / "home"), "XDG_CONFIG_HOME": str(self.root / "config"),
            "XDG_DATA_HOME": str(self.data), "XDG_DATA_DIRS": str(self.root / "system"),
            "XDG_CACHE_HOME": str(self.root / "cache"), "XDG_RUNTIME_DIR": str(self.root / "runtime"),
            "PATH": f"{self.bin}:/usr/bin:/bin", "TZ": "UTC",
        }
        return subprocess.Popen([program], env=environment, stdout=subprocess.DEVNULL,
                                stderr=open(self.root / "tidewell.log", "w"))

    def start(self, command, blocks_signals=False):
        return subprocess.Popen(command, cwd=self.app, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, preexec_fn=block_signals if blocks_signals else None)


def learnt_at_start(program, scratch, mode, run, limit):
    home = Home(scratch, f"learnt-{mode.split()[0]}-{run}")
    viewer = home.program_copy("tw-viewer")
    entry = home.entry("org.example.Viewer", f"{viewer} 600", hidden=True)
    home.choose([("org.example.Viewer", entry, None)])
    home.keep(mode)
    process = home.start([str(viewer), "600"], blocks_signals=True)
    tidewell = home.start_tidewell(program)
    started = time.monotonic()
    learnt = signal_seen = None
    selections = home.tidewell / "MacAppBlockingSelections.json"
    try:
        while time.monotonic() - started < limit:
            now = time.monotonic() - started
            if learnt is None and "desktopEntryLaunch" in selections.read_text():
                learnt = now
            if signal_seen is None and signalled(process):
                signal_seen = now
            if learnt is not None and signal_seen is not None:
                break
            time.sleep(0.02)
    finally:
        stop(tidewell)
        stop(process)
    text = f"{mode}, run {run}: launch learnt "
    text += f"at +{learnt:.2f} s" if learnt is not None else f"not by +{limit} s"
    if signal_seen is None:
        text += f"; 0 signals by +{limit} s"
    else:
        text += f"; signalled at +{signal_seen:.2f} s"
        if learnt is not None:
            text += f" ({signal_seen - learnt:+.2f} s after)"
    print(text, flush=True)
    return signal_seen is not None and learnt is not None and signal_seen - learnt <= 2


def rows(program, scratch, limit):
    home = Home(scratch, "rows")
    chosen = {
        "org.example.Import": f"{NODE} --import ./pre.js ./app.js",
        "org.example.Loader": f"{NODE} --loader ./loader.mjs ./loaded.js",
        "org.example.Title": f"{NODE} --title tw-myapp ./titled.js",
        "org.example.Module": f"{PYTHON} -m tw_mod",
        "org.example.Plain": f"{NODE} ./plain.js",
    }
    services = ["pipewire", "wireplumber", "dbus-daemon", "gnome-keyring-daemon", "xdg-desktop-portal", "Xwayland"]
    lookalikes = ["pulseaudio-equalizer-tw", "dbus-daemon-viewer-tw"]
    apps = []
    for desktop_id, line in chosen.items():
        apps.append((desktop_id, home.entry(desktop_id, line), line))
    for name in services + lookalikes:
        path = home.program_copy(name)
        apps.append((f"org.example.{name}", home.entry(f"org.example.{name}", f"{path} 600"), f"{path} 600"))
    home.choose(apps)
    home.keep("focus session")
    tidewell = home.start_tidewell(program)
    # Its first look has run well before the rows start.
    time.sleep(2)
    expected = {}
    processes = {}

    def start(name, command, ended, blocks_signals=False):
        processes[name] = home.start(command, blocks_signals)
        expected[name] = ended

    for desktop_id, line in chosen.items():
        start(line.replace(NODE, "node").replace(PYTHON, "python3"), line.split(), True,
              blocks_signals=line.startswith(PYTHON))
    # The same apps started otherwise.
    start("node --import ./other-pre.js ./app.js", [NODE, "--import", "./other-pre.js", "./app.js"], True)
    start("node --experimental-loader ./loader.mjs ./loaded.js",
          [NODE, "--experimental-loader", "./loader.mjs", "./loaded.js"], True)
    start("python3 -W ignore -m tw_mod", [PYTHON, "-W", "ignore", "-m", "tw_mod"], True, blocks_signals=True)
    collateral = {
        "node ./other.js": [NODE, "./other.js"],
        "node --import ./plain.js ./other.js": [NODE, "--import", "./plain.js", "./other.js"],
        "node --loader ./plain.js ./other.js": [NODE, "--loader", "./plain.js", "./other.js"],
        "node -r ./plain.js ./other.js": [NODE, "-r", "./plain.js", "./other.js"],
        "node --title x ./other.js": [NODE, "--title", "x", "./other.js"],
        "node -e <code> ./plain.js": [NODE, "-e", "setInterval(() => {}, 1000)", "./plain.js"],
        "python3 -m tw_other": [PYTHON, "-m", "tw_other"],
        "python3 -c <code> tw_mod": [PYTHON, "-c", "import time; time.sleep(600)", "tw_mod"],
        "python3 ./tw_other.py": [PYTHON, "./tw_other.py"],
    }
    for name, command in collateral.items():
        start(name, command, False, blocks_signals=True)
    for name in services:
        start(name, [str(home.bin / name), "600"], False, blocks_signals=True)
    for name in lookalikes:
        start(name, [str(home.bin / name), "600"], True, blocks_signals=True)
    time.sleep(limit)
    stop(tidewell)
    wrong = 0
    for name, process in processes.items():
        got = signalled(process)
        wrong += got != expected[name]
        kind = "app" if expected[name] else "collateral"
        print(f"{kind:10} {'signalled' if got else '0 signals':10} {name}", flush=True)
        stop(process)
    return wrong == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=str(ROOT / "build/release/apps/tidewell/tidewell"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--limit", type=float, default=20, help="seconds each run watches")
    parser.add_argument("--only", choices=("learnt", "rows"), help="one of the two measures")
    arguments = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="tidewell-signals-")
    try:
        sound = True
        if arguments.only != "rows":
            for mode in ("focus session", "Always on routine"):
                for run in range(1, arguments.runs + 1):
                    sound = learnt_at_start(arguments.program, scratch, mode, run, arguments.limit) and sound
        if arguments.only != "learnt":
            sound = rows(arguments.program, scratch, min(arguments.limit, 6)) and sound
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("as expected" if sound else "NOT as expected")
    return 0 if sound else 1


if __name__ == "__main__":
    sys.exit(main())
