#!/usr/bin/env python3
"""From outside, against a release build of the local deployment over the
largest account the limits allow: what sending one large value to many
connections costs it. Each attack runs on a deployment of its own:

  rename  62 connections hold the routines query, then one routine is renamed
  unread  63 signed-in connections each add the routines query and never read
  reask   16 connections ask for the routines query again as fast as answers come

Prints, for each, the deployment's RSS (before, peak, after) and the longest
wait of another signed-in client meanwhile, which asks for a small query over
and over from a process of its own.

    bench/local-deployment/measure-shared-values.py build/release/apps/local-deployment/tidewell-local-deployment /tmp/shared

ATTACKS="rename unread" picks the attacks; HOLD=n the seconds the unread
connections stay open (5), ASKING=n those the re-asking lasts (10). A
deployment that passes 4 GB is killed, and the run says so."""
import json, multiprocessing, os, queue, sys, threading, time
from deployment_probe import (ROUTINES, WS, authenticate, keep_alive, largest_deployment, query_set,
                              read_until_query_set, reset_peak, rss_kb, stop_deployment)

BINARY, WORK = sys.argv[1], sys.argv[2]
KILL_ABOVE_KB = 4 * 1024 * 1024
SETTINGS = "user_settings:getUserSettings"

def signed_in(port, token):
    ws = WS(port); authenticate(ws, token)
    ws.read()  # the transition that answers the sign-in
    return ws

def other_client(port, token, stop, results):
    """Asks for a small query again and again until `stop`; puts each answer's wait in `results`."""
    ws = signed_in(port, token)
    version, waits = 0, []
    while not stop.is_set():
        version += 1
        sent = time.monotonic()
        ws.send(query_set(version, [(version, SETTINGS)], [version - 1] if version > 1 else []))
        if read_until_query_set(ws, version, parse=False) is None: break
        waits.append(time.monotonic() - sent)
        time.sleep(0.005)
    results.put(waits)

def re_asker(port, token, seconds, results):
    """Asks for the routines query under a new id as soon as the last answer came, for `seconds`."""
    ws = signed_in(port, token)
    version, until = 0, time.monotonic() + seconds
    while time.monotonic() < until:
        version += 1
        ws.send(query_set(version, [(version, ROUTINES)], [version - 1] if version > 1 else []))
        if read_until_query_set(ws, version, parse=False) is None:
            results.put(f"closed {ws.close_code} {ws.close_reason!r}"); return
    results.put(version)

def renaming_mutation(routine):
    fields = ("activated", "isPermanent", "startTimeHour", "startTimeMinute", "endTimeHour", "endTimeMinute",
              "repeatOn", "blocklistIds", "type")
    args = {name: routine[name] for name in fields if name in routine}
    args.update(scheduledSessionId=routine["_id"], name=routine["name"] + " renamed")
    return {"type": "Mutation", "requestId": 1, "udfPath": "scheduled_sessions:updateScheduledSession", "args": [args]}

def attack_rename(port, token, proc, measure):
    renamer = signed_in(port, token)
    subscribers, kept_alive, routine = [], time.monotonic(), None
    for _ in range(62):
        s = signed_in(port, token)
        s.send(query_set(1, [(0, ROUTINES)]))
        answer = read_until_query_set(s, 1, parse=routine is None)
        if routine is None: routine = answer["modifications"][0]["value"][0]
        subscribers.append(s)
        if time.monotonic() - kept_alive > 5: keep_alive(subscribers + [renamer]); kept_alive = time.monotonic()
    keep_alive(subscribers + [renamer])
    with measure as outcome:
        started = time.monotonic()
        renamer.send(renaming_mutation(routine))
        while True:
            text = renamer.read()
            if text is None or '"MutationResponse"' in text: break
        outcome["mutation succeeded"] = text is not None and '"success":true' in text
        pushed = 0
        for index, s in enumerate(subscribers):
            text = s.read()
            while text is not None and '"Transition"' not in text[:30]: text = s.read()
            pushed += text is not None and " renamed" in text
            if index % 8 == 0: keep_alive(subscribers[index:])
        outcome["subscribers sent the renamed routine"] = pushed
        outcome["all sent it after s"] = round(time.monotonic() - started, 2)
    for s in subscribers + [renamer]: s.close()

def attack_unread(port, token, proc, measure):
    hold = float(os.environ.get("HOLD", "5"))
    with measure as outcome:
        attackers = [signed_in(port, token) for _ in range(63)]
        for a in attackers: a.send(query_set(1, [(0, ROUTINES)]))
        time.sleep(hold)
        outcome[f"rss held after {hold:g} s"] = f"{rss_kb(proc.pid) / 1024:.0f} MB"
        for a in attackers: a.close()

def attack_reask(port, token, proc, measure):
    seconds = float(os.environ.get("ASKING", "10"))
    with measure as outcome:
        results = multiprocessing.Queue()
        askers = [multiprocessing.Process(target=re_asker, args=(port, token, seconds, results)) for _ in range(16)]
        for a in askers: a.start()
        answers = [results.get() for _ in askers]
        for a in askers: a.join()
        outcome[f"answers in {seconds:g} s"] = answers

class Measure:
    """Before, peak and one second after what its block does, with the other client's waits."""
    def __init__(self, proc, port, token):
        self.proc, self.port, self.token, self.outcome = proc, port, token, {}

    def __enter__(self):
        self.stop, self.results = multiprocessing.Event(), multiprocessing.Queue()
        self.other = multiprocessing.Process(target=other_client, args=(self.port, self.token, self.stop, self.results))
        self.other.start()
        time.sleep(0.5)
        self.before = rss_kb(self.proc.pid)
        reset_peak(self.proc.pid)
        self.killed, self.watching = False, threading.Event()
        def watchdog():
            while not self.watching.is_set():
                if rss_kb(self.proc.pid) > KILL_ABOVE_KB:
                    self.killed = True; self.proc.kill(); return
                time.sleep(0.01)
        self.watchdog = threading.Thread(target=watchdog); self.watchdog.start()
        return self.outcome

    def __exit__(self, *failure):
        if not self.killed: time.sleep(1.0)
        self.watching.set(); self.watchdog.join()
        self.stop.set()
        try:
            waits = self.results.get(timeout=30) if not self.killed else []
        except queue.Empty:  # still waiting for an answer
            self.other.kill(); waits = [float("inf")]
        self.other.join()
        mb = lambda kb: f"{kb / 1024:.0f} MB"
        if self.killed:
            self.outcome.update({"rss peak": f"> {KILL_ABOVE_KB // 1024} MB, killed"})
        else:
            peak, after = rss_kb(self.proc.pid, "VmHWM"), rss_kb(self.proc.pid)
            self.outcome.update({"rss before": mb(self.before), "rss peak": mb(peak), "rss 1 s after": mb(after),
                                 "growth": mb(peak - self.before)})
        self.outcome.update({"other client's longest wait s": round(max(waits), 3) if waits else None,
                             "other client's answers": len(waits)})
        return False

ATTACKS = {"rename": attack_rename, "unread": attack_unread, "reask": attack_reask}

for name in os.environ.get("ATTACKS", "rename unread reask").split():
    proc, port, token, (doc, lists, routines) = largest_deployment(BINARY, os.path.join(WORK, name))
    try:
        measure = Measure(proc, port, token)
        ATTACKS[name](port, token, proc, measure)
        print(json.dumps({"attack": name, "blocklists": lists, "routines": routines, **measure.outcome}), flush=True)
    finally:
        stop_deployment(proc)
