#!/usr/bin/env python3
"""From outside, against a release build of the local deployment: the largest
account a real deployment's limits allow (each blocklist's `urls` at 8,192
entries within a 1 MiB document, every weekday in `repeatOn`, every routine
naming every blocklist), then one message of 64 `Add`s of the routines query,
on 1 and on 3 connections at once. Prints the deployment's RSS (before, peak,
one second after) and the longest wait of another signed-in client meanwhile.

    bench/local-deployment/measure-many-ids.py build/release/apps/local-deployment/tidewell-local-deployment /tmp/many-ids

ROUNDS=n repeats the attack on the same deployment; CONNECTIONS="1 3" picks the
counts. A deployment that passes 4 GB is killed, and the run says so."""
import json, os, signal, sys, threading, time

from local_deployment_driver import WS, authenticate, prepare_largest_account, query_set, read_until_query_set, rss_kb, start, token_of

BINARY, WORK = sys.argv[1], sys.argv[2]
KILL_ABOVE_KB = 4 * 1024 * 1024  # a "before" server that would take the machine's memory is stopped

def run(connections):
    data, (doc, lists, routines) = prepare_largest_account(BINARY, WORK)
    proc, port, auth = start(BINARY, data)
    token = token_of(auth)
    try:
        # The routines value, as one id gets it.
        probe_ws = WS(port); authenticate(probe_ws, token)
        probe_ws.send(query_set(1, [(0, "scheduled_sessions:getScheduledSessions")]))
        t = read_until_query_set(probe_ws, 1)
        value_bytes = len(json.dumps(t["modifications"][0]["value"], separators=(",", ":"))) if t else -1
        del t
        # Another client, signed in, asks and waits for a small answer over and over.
        other = WS(port); authenticate(other, token)
        other.send(query_set(1, [(0, "user_settings:getUserSettings")])); read_until_query_set(other, 1)
        time.sleep(0.5)
        rss_before = rss_kb(proc.pid)
        with open(f"/proc/{proc.pid}/clear_refs", "w") as f: f.write("5")  # peak from now
        attackers = [WS(port) for _ in range(connections)]
        for a in attackers:
            authenticate(a, token)
            a.read()  # the transition that answers the sign-in
        message = query_set(1, [(i, "scheduled_sessions:getScheduledSessions") for i in range(64)])
        waits, stop, killed = [], threading.Event(), [False]
        def other_client():
            version = 1
            while not stop.is_set():
                version += 1
                sent = time.monotonic()
                other.send(query_set(version, [(version, "user_settings:getUserSettings")], [version - 1]))
                if read_until_query_set(other, version) is None: break
                waits.append(time.monotonic() - sent)
                time.sleep(0.005)
        def watchdog():
            while not stop.is_set():
                if rss_kb(proc.pid) > KILL_ABOVE_KB:
                    killed[0] = True; proc.kill(); return
                time.sleep(0.01)
        threads = [threading.Thread(target=other_client), threading.Thread(target=watchdog)]
        for th in threads: th.start()
        time.sleep(0.2)
        rounds_after = []
        for round_ in range(int(os.environ.get("ROUNDS", "1"))):
            if round_ > 0:
                attackers = [WS(port) for _ in range(connections)]
                for a in attackers:
                    authenticate(a, token)
                    a.read()
            started = time.monotonic()
            for a in attackers: a.send(message)
            outcomes = []
            for a in attackers:
                got = a.read()
                kind = json.loads(got)["type"] if got else f"closed {a.close_code} {a.close_reason!r}"
                outcomes.append(kind)
                while got is not None: got = a.read()
            answered = time.monotonic() - started
            time.sleep(1.0)
            if not killed[0]: rounds_after.append(rss_kb(proc.pid) // 1024)
        stop.set()
        for th in threads: th.join()
        peak = rss_kb(proc.pid, "VmHWM") if not killed[0] else None
        after = rss_kb(proc.pid) if not killed[0] else None
        mb = lambda kb: f"{kb / 1024:.0f} MB" if kb is not None else "killed"
        print(json.dumps({
            "connections": connections, "blocklists": lists, "routines": routines, "largest blocklist document": doc,
            "routines value bytes": value_bytes, "message bytes": len(json.dumps(message)),
            "attack outcome": outcomes, "attack over after s": round(answered, 2),
            "rss before": mb(rss_before), "rss peak": mb(peak) if not killed[0] else f"> {KILL_ABOVE_KB // 1024} MB, killed",
            "rss 1 s after": mb(after), "growth": mb(peak - rss_before) if peak else "killed",
            "kept after": mb(after - rss_before) if after else "killed", "rss MB after each round": rounds_after,
            "other client's longest wait s": round(max(waits), 3) if waits else None, "other client's answers": len(waits)}))
    finally:
        if proc.poll() is None: proc.send_signal(signal.SIGTERM); proc.wait()

for n in map(int, os.environ.get("CONNECTIONS", "1 3").split()): run(n)
