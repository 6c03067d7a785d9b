#!/usr/bin/env python3
"""From outside, against a release build of the local deployment: on the
largest account a real deployment's limits allow, one signed-in client toggles
the focus session's timer mode every millisecond, without waiting for answers,
for STORM_SECONDS (default 20). Prints the bytes the deployment wrote per second (its
/proc/<pid>/io write_bytes), the mutations it acknowledged per second, the
bytes written per acknowledged mutation, and how long the last answer came
after the last mutation was sent.

    bench/local-deployment/measure-write-storm.py build/release/apps/local-deployment/tidewell-local-deployment /tmp/storm"""
import json, os, sys, threading, time

from deployment_probe import WS, authenticate, largest_deployment, query_set, read_until_query_set, stop_deployment

BINARY, WORK = sys.argv[1], sys.argv[2]
SECONDS = float(os.environ.get("STORM_SECONDS", "20"))

def written_bytes(pid):
    with open(f"/proc/{pid}/io") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("write_bytes:"))

def mutation(request_id, path, args):
    return {"type": "Mutation", "requestId": request_id, "udfPath": path, "args": [args]}

def main():
    proc, port, token, _ = largest_deployment(BINARY, WORK)
    file_bytes = os.path.getsize(os.path.join(WORK, "account.json"))
    try:
        ws = WS(port); authenticate(ws, token)
        ws.send(query_set(1, [(0, "focus_sessions:getFocusSession")])); read_until_query_set(ws, 1)
        ws.send(mutation(0, "focus_sessions:createFocusSession", {}))
        session = None
        while session is None:
            m = json.loads(ws.read())
            for mod in m.get("modifications", []):
                if mod.get("value"): session = mod["value"]["_id"]
        answered, failed, last_answer = [0], [0], [0.0]
        def read_answers():
            while True:
                text = ws.read()
                if text is None: return
                m = json.loads(text)
                if m.get("type") == "MutationResponse":
                    answered[0] += 1
                    if not m["success"]: failed[0] += 1
                    last_answer[0] = time.monotonic()
        reader = threading.Thread(target=read_answers, daemon=True); reader.start()
        time.sleep(0.5)
        before, started = written_bytes(proc.pid), time.monotonic()
        sent, next_at, answered_at_start = 0, started, answered[0]
        while time.monotonic() - started < SECONDS:
            sent += 1
            mode = "count_up" if sent % 2 else "countdown"
            ws.send(mutation(sent, "focus_sessions:updateFocusSessionTimerMode", {"sessionId": session, "timerMode": mode}))
            next_at += 0.001
            time.sleep(max(0.0, next_at - time.monotonic()))
        last_sent = time.monotonic()
        elapsed = last_sent - started
        written = written_bytes(proc.pid) - before
        acked = answered[0] - answered_at_start
        # How long the answers still owed take to come.
        while answered[0] - answered_at_start < sent and time.monotonic() - last_sent < 30: time.sleep(0.01)
        print(json.dumps({
            "account file MB": round(file_bytes / 1e6, 2), "seconds": round(elapsed, 1), "mutations sent": sent,
            "acknowledged within the storm": acked, "failed": failed[0],
            "written MB/s": round(written / elapsed / 1e6, 1), "acknowledged per s": round(acked / elapsed, 1),
            "written kB per acknowledged mutation": round(written / max(acked, 1) / 1e3, 1),
            "answers behind at the end": sent - acked,
            "all answered after the last send s": round(last_answer[0] - last_sent, 3)
                if answered[0] - answered_at_start == sent else "not within 30 s"}))
    finally:
        stop_deployment(proc)

main()
