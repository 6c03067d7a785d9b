"""Drives a release build of the local deployment from outside, as a client
would: its WebSocket, sign-in, query sets, and the largest account a real
deployment's limits allow. Shared by the measurements beside it."""
import base64, html, json, os, re, signal, socket, struct, subprocess, time, urllib.request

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

def start(binary, data_file):
    proc = subprocess.Popen([binary, "--data", data_file, "--port", "0", "--pages-port", "0",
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


def prepare_largest_account(binary, work):
    """A fresh account file in `work`, seeded by the deployment and then made
    the largest the limits allow: its path, and what largest_account says."""
    os.makedirs(work, exist_ok=True)
    data = os.path.join(work, "account.json")
    for name in ("account.json", "demo-signing-key"):
        try: os.remove(os.path.join(work, name))
        except FileNotFoundError: pass
    proc, port, auth = start(binary, data)  # seeds the account file
    time.sleep(0.3); proc.send_signal(signal.SIGTERM); proc.wait()
    return data, largest_account(data)
