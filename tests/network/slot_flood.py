#!/usr/bin/env python3
"""Holds the phones' server's connection slots one way, bounded in count and
time: `slot_flood.py HOST PORT TOKEN KIND SECONDS RATE HOLD` opens at most
RATE connections a second for SECONDS and keeps at most HOLD open:
  keepalive  each connection asks for another path, keep-alive, every 0.2 s,
             opened again as soon as the server closes it
  silent     connections that never send a byte
  nohello    WebSockets opened on the room's path that never say hello
Prints what it did as JSON: attempts, refused (closed before any answer or
unreachable), and the most it held open at once."""
import base64
import json
import os
import socket
import sys
import time

host, port, token, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
seconds, rate, hold = float(sys.argv[5]), int(sys.argv[6]), int(sys.argv[7])
authority = f"{host}:{port}"


def upgrade_request():
    key = base64.b64encode(os.urandom(16)).decode()
    return (f"GET /{token}/ws HTTP/1.1\r\nHost: {authority}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode()


def is_closed(s):
    try:
        return s.recv(4096, socket.MSG_PEEK | socket.MSG_DONTWAIT) == b""
    except BlockingIOError:
        return False
    except OSError:
        return True


held = []
attempts = refused = most = 0
start = time.monotonic()
next_request = start
while time.monotonic() - start < seconds:
    # Let go of what the server closed; beyond HOLD, of the oldest.
    for s in [s for s in held if is_closed(s)]:
        held.remove(s)
        s.close()
    while len(held) >= hold:
        held.pop(0).close()
    due = int((time.monotonic() - start) * rate)
    while attempts < due and len(held) < hold:
        attempts += 1
        try:
            s = socket.create_connection((host, port), timeout=0.5)
            if kind == "nohello":
                s.sendall(upgrade_request())
                if not s.recv(256).startswith(b"HTTP/1.1 101"):
                    refused += 1
                    s.close()
                    continue
            s.setblocking(False)
            held.append(s)
        except OSError:
            refused += 1
    if kind == "keepalive" and time.monotonic() >= next_request:
        next_request += 0.2
        for s in held:
            try:
                s.sendall(f"GET /{'0' * 32} HTTP/1.1\r\nHost: {authority}\r\n\r\n".encode())
                s.recv(4096)
            except OSError:
                pass
    most = max(most, len(held))
    time.sleep(0.001)
for s in held:
    s.close()
print(json.dumps({"kind": kind, "attempts": attempts, "refused": refused, "held_most": most}))
