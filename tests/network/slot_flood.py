#!/usr/bin/env python3
"""Holds the phones' server's connection slots one way, bounded in count and
time: `slot_flood.py HOST PORT TOKEN KIND SECONDS RATE HOLD [SOURCE]` opens at
most RATE connections a second for SECONDS and keeps at most HOLD open, from
the address SOURCE if given (127.0.0.x on loopback, standing for a host):
  keepalive  each connection asks for another path, keep-alive, every 0.2 s,
             opened again as soon as the server closes it
  silent     connections that never send a byte
  nohello    WebSockets opened on the room's path that never say hello
  greeted    WebSockets that say hello and never pick a letter, reading what
             they are sent and answering every ping
  churn      as greeted, each picking a letter (never K, S, N, G or C) and
             giving it back 35 times a second
Prints what it did as JSON: attempts, refused (closed before any answer or
unreachable), the most it held open at once, and for greeted and churn how
many hellos the game welcomed."""
import base64
import json
import os
import socket
import struct
import sys
import time

host, port, token, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
seconds, rate, hold = float(sys.argv[5]), int(sys.argv[6]), int(sys.argv[7])
source = (sys.argv[8], 0) if len(sys.argv) > 8 else None
authority = f"{host}:{port}"
greeting = kind in ("greeted", "churn")
churn_letters = "ABDEFHIJ"


def upgrade_request():
    key = base64.b64encode(os.urandom(16)).decode()
    return (f"GET /{token}/ws HTTP/1.1\r\nHost: {authority}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode()


def frame(payload, opcode=0x1):
    mask = os.urandom(4)
    body = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
    n = len(payload)
    head = bytes([0x80 | opcode]) + (bytes([0x80 | n]) if n < 126 else bytes([0x80 | 126]) + struct.pack(">H", n))
    return head + mask + body


class Held:
    def __init__(self, s):
        self.s, self.data, self.closed, self.welcomed = s, b"", False, False

    def pump(self):
        """Reads what came; answers pings; notes a welcome and a close."""
        try:
            while True:
                chunk = self.s.recv(65536, socket.MSG_DONTWAIT)
                if not chunk:
                    self.closed = True
                    return
                self.data += chunk
        except BlockingIOError:
            pass
        except OSError:
            self.closed = True
            return
        if kind in ("keepalive", "silent"):
            self.data = b""
        while len(self.data) >= 2:
            opcode, n, at = self.data[0] & 0x0F, self.data[1] & 0x7F, 2
            if n == 126:
                if len(self.data) < 4:
                    return
                n, at = struct.unpack(">H", self.data[2:4])[0], 4
            elif n == 127:
                if len(self.data) < 10:
                    return
                n, at = struct.unpack(">Q", self.data[2:10])[0], 10
            if len(self.data) < at + n:
                return
            payload, self.data = self.data[at:at + n], self.data[at + n:]
            if opcode == 0x9:
                self.send(frame(payload, 0xA))
            elif opcode == 0x8:
                self.closed = True
            elif opcode == 0x1 and b'"welcome"' in payload:
                self.welcomed = True

    def send(self, data):
        try:
            self.s.sendall(data)
        except OSError:
            self.closed = True


held = []
attempts = refused = most = welcomed = 0
start = time.monotonic()
next_request = next_churn = start
turn = 0
while time.monotonic() - start < seconds:
    # Let go of what the server closed; beyond HOLD, of the oldest.
    for h in held:
        h.pump()
    for h in [h for h in held if h.closed]:
        held.remove(h)
        h.s.close()
    while len(held) >= hold:
        held.pop(0).s.close()
    due = int((time.monotonic() - start) * rate)
    while attempts < due and len(held) < hold:
        attempts += 1
        try:
            s = socket.create_connection((host, port), timeout=0.5, source_address=source)
            if kind in ("nohello", "greeted", "churn"):
                s.sendall(upgrade_request())
                answer = s.recv(256)
                if not answer.startswith(b"HTTP/1.1 101"):
                    refused += 1
                    s.close()
                    continue
                if b"\r\n\r\n" in answer:
                    answer = answer.split(b"\r\n\r\n", 1)[1]
            s.setblocking(False)
            h = Held(s)
            if greeting:
                h.data = answer
                h.send(frame(b'{"type":"hello","clock":1}'))
            held.append(h)
        except OSError:
            refused += 1
    now = time.monotonic()
    if kind == "keepalive" and now >= next_request:
        next_request += 0.2
        for h in held:
            try:
                h.s.sendall(f"GET /{'0' * 32} HTTP/1.1\r\nHost: {authority}\r\n\r\n".encode())
                h.s.recv(4096)
            except OSError:
                pass
    if kind == "churn" and now >= next_churn:
        next_churn += 1 / 35
        for h in held:
            if h.welcomed:
                letter = churn_letters[turn % len(churn_letters)]
                turn += 1
                h.send(frame(json.dumps({"type": "pick", "letter": letter}).encode()) + frame(b'{"type":"leave"}'))
    most = max(most, len(held))
    time.sleep(0.001)
for h in held:
    h.pump()
    welcomed += h.welcomed
    h.s.close()
print(json.dumps({"kind": kind, "attempts": attempts, "refused": refused, "held_most": most,
                  "welcomed_at_end": welcomed}))
