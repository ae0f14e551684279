#!/usr/bin/env python3
"""UDP probes across the test network: `echo PORT SECONDS` answers every
datagram for a bounded time; `probe HOST PORT COUNT INTERVAL_MS` sends COUNT
numbered datagrams and prints the round trips' minimum, median and the share
lost, as JSON."""
import json
import socket
import statistics
import sys
import time


def echo(port, seconds):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("0.0.0.0", port))
        s.settimeout(0.2)
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                data, peer = s.recvfrom(64)
            except socket.timeout:
                continue
            s.sendto(data, peer)


def probe(host, port, count, interval_ms):
    sent = {}
    rtts = []
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.setblocking(False)
        start = time.monotonic()
        n = 0
        # Probes go out on schedule; replies are collected until a second after the last.
        while True:
            now = time.monotonic()
            if n < count and now >= start + n * interval_ms / 1000:
                sent[n] = now
                try:
                    s.sendto(str(n).encode(), (host, port))
                except PermissionError:  # dropped on the way out
                    pass
                n += 1
            if n == count and now > start + count * interval_ms / 1000 + 1.0:
                break
            try:
                data, _ = s.recvfrom(64)
                k = int(data)
                if k in sent:
                    rtts.append((time.monotonic() - sent.pop(k)) * 1000)
            except BlockingIOError:
                time.sleep(0.0005)
    print(json.dumps({
        "min_ms": min(rtts) if rtts else None,
        "median_ms": statistics.median(rtts) if rtts else None,
        "lost": len(sent) / count,
    }))


if __name__ == "__main__":
    if sys.argv[1] == "echo":
        echo(int(sys.argv[2]), float(sys.argv[3]))
    else:
        probe(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]))
