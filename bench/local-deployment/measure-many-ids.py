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
import base64, html, json, os, re, signal, socket, struct, subprocess, sys, threading, time, urllib.request

BINARY, WORK = sys.argv[1], sys.argv[2]
KILL_ABOVE_KB = 4 * 1024 * 1024  # a "before" server that would take the machine's memory is stopped

def rss_kb(pid, key="VmRSS"):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0

class WS:
    def __init__(self, port):
        self.s = socket.create_connection(("127.0.0.1", port))
        key = base64.b64encode(os.urandom(16)).decode()
        self.s.sendall((f"GET /api/sync HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                        f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.s.recv(4096)
            if not chunk: raise RuntimeError("refused")
            head += chunk
        assert head.startswith(b"HTTP/1.1 101"), head
        self.buf = head.split(b"\r\n\r\n", 1)[1]
        self.close_code = None
        self.close_reason = None

    def send(self, obj, opcode=1):
        data = json.dumps(obj).encode() if not isinstance(obj, bytes) else obj
        mask = os.urandom(4)
        n = len(data)
        header = bytes([0x80 | opcode])
        if n < 126: header += bytes([0x80 | n])
        elif n < 65536: header += bytes([0x80 | 126]) + struct.pack(">H", n)
        else: header += bytes([0x80 | 127]) + struct.pack(">Q", n)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(data))
        self.s.sendall(header + mask + masked)

    def _need(self, n):
        while len(self.buf) < n:
            chunk = self.s.recv(1 << 20)
            if not chunk: raise EOFError
            self.buf += chunk
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def read(self):
        """One message as text; None once the server closed (with close_code set when it sent a close frame)."""
        payload = b""
        while True:
            try:
                b0, b1 = self._need(2)
            except (EOFError, ConnectionResetError):
                return None
            n = b1 & 0x7F
            if n == 126: n = struct.unpack(">H", self._need(2))[0]
            elif n == 127: n = struct.unpack(">Q", self._need(8))[0]
            data = self._need(n)
            op = b0 & 0x0F
            if op == 8:
                if len(data) >= 2:
                    self.close_code = struct.unpack(">H", data[:2])[0]
                    self.close_reason = data[2:].decode()
                try: self.send(data[:2], opcode=8)
                except OSError: pass
                return None
            if op == 9:
                self.send(data, opcode=10); continue
            if op in (0, 1, 2):
                payload += data
                if b0 & 0x80: return payload.decode()

def authenticate(ws, token):
    ws.send({"type": "Authenticate", "baseVersion": 0, "tokenType": "User", "value": token})

def query_set(version, adds, removes=()):
    mods = [{"type": "Add", "queryId": i, "udfPath": p, "args": [{}]} for i, p in adds]
    mods += [{"type": "Remove", "queryId": i} for i in removes]
    return {"type": "ModifyQuerySet", "baseVersion": version - 1, "newVersion": version, "modifications": mods}

def read_until_query_set(ws, version):
    while True:
        text = ws.read()
        if text is None: return None
        m = json.loads(text)
        if m.get("type") == "Transition" and m["endVersion"]["querySet"] == version: return m

def start(data_file):
    proc = subprocess.Popen([BINARY, "--data", data_file, "--port", "0", "--pages-port", "0",
                             "--issuer", "https://demo.tidewell.invalid"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    urls = {}
    while len(urls) < 2:
        line = proc.stdout.readline()
        k, _, v = line.strip().partition("=")
        urls[k] = v
    return proc, int(urls["TIDEWELL_MACOS_CONVEX_URL"].rsplit(":", 1)[1]), urls["TIDEWELL_MACOS_AUTH_URL"]

def token_of(auth_url):
    page = urllib.request.urlopen(auth_url + "?user=demo-user").read().decode()
    return re.search(r"token=([A-Za-z0-9_\-\.]+)", html.unescape(page)).group(1)

def largest_account(data_file):
    with open(data_file) as f: account = json.load(f)
    days = ["monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"]
    ids = [b["_id"] for b in account["blocklists"]]
    for b in account["blocklists"]:
        # 8,192 entries, each as long as keeps the document within 1 MiB.
        b["urls"] = [f"{b['_id'][:8]}-{i:05d}-" + "x" * 95 + ".example.com" for i in range(8192)]
    for r in account["scheduledSessions"]:
        r["repeatOn"] = days
        r["blocklistIds"] = ids
    with open(data_file, "w") as f: json.dump(account, f)
    return max(len(json.dumps(b)) for b in account["blocklists"]), len(ids), len(account["scheduledSessions"])

def run(connections):
    os.makedirs(WORK, exist_ok=True)
    data = os.path.join(WORK, "account.json")
    for name in ("account.json", "demo-signing-key"):
        try: os.remove(os.path.join(WORK, name))
        except FileNotFoundError: pass
    proc, port, auth = start(data)            # seeds the account file
    time.sleep(0.3); proc.send_signal(signal.SIGTERM); proc.wait()
    doc, lists, routines = largest_account(data)
    proc, port, auth = start(data)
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
