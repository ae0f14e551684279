#!/usr/bin/env python3
"""A flood against the phones' server, bounded in count and rate:
`flood.py HOST PORT TOKEN COUNT RATE SLOW` makes COUNT connection attempts, at
most RATE a second, in turn: connect and drop, garbage bytes, a request for
another path, and a WebSocket opened on the room's path that sends a
malformed message; and holds SLOW handshakes open that never finish, one more
header byte a second. Prints what it did, how many slow handshakes the server
cut off and how long it took, as JSON. Counted rather than timed, the flood is
as big on a busy machine, only longer."""
import base64
import json
import os
import socket
import sys
import time

host, port, token = sys.argv[1], int(sys.argv[2]), sys.argv[3]
count, rate, slow = int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])


def masked_text_frame(payload):
    mask = os.urandom(4)
    body = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
    return bytes([0x81, 0x80 | len(payload)]) + mask + body


def upgrade_request(path):
    key = base64.b64encode(os.urandom(16)).decode()
    return (f"GET {path} HTTP/1.1\r\nHost: {host}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode()


def attempt(kind):
    with socket.create_connection((host, port), timeout=0.5) as s:
        if kind == 1:
            s.sendall(b"\x00\xff garbage \r\n\r\n")
        elif kind == 2:
            s.sendall(f"GET /{'0' * 32} HTTP/1.1\r\nHost: {host}\r\n\r\n".encode())
            s.recv(256)
        elif kind == 3:
            s.sendall(upgrade_request(f"/{token}/ws"))
            if s.recv(256).startswith(b"HTTP/1.1 101"):
                s.sendall(masked_text_frame(b'{"type":"press","seq":'))
                s.sendall(masked_text_frame(b"not json at all"))


held = []
for _ in range(slow):
    s = socket.create_connection((host, port), timeout=1)
    s.sendall(f"GET /{token} HTTP/1.1\r\n".encode())
    s.setblocking(False)
    held.append(s)

made = failed = 0
cut_off = 0
start = time.monotonic()
next_drip = start + 1
while made + failed < count:
    due = min(count, int((time.monotonic() - start) * rate))
    while made + failed < due:
        try:
            attempt((made + failed) % 4)
            made += 1
        except OSError:
            failed += 1
    if time.monotonic() >= next_drip:
        next_drip += 1
        for s in held:
            if s.fileno() < 0:
                continue
            try:
                if s.recv(64, socket.MSG_PEEK) == b"":
                    cut_off += 1
                    s.close()
                    continue
            except BlockingIOError:
                pass
            except OSError:
                cut_off += 1
                s.close()
                continue
            try:
                s.send(b"X")
            except OSError:
                cut_off += 1
                s.close()
    time.sleep(0.0005)
for s in held:
    s.close()
print(json.dumps({"attempts": made, "refused_or_timed_out": failed, "slow": slow, "slow_cut_off": cut_off,
                  "seconds": round(time.monotonic() - start, 1)}))
