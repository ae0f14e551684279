#!/usr/bin/env python3
"""Stamps, on this host's eth0 and by the kernel, every clock request and
answer of the phones' WebSockets that leaves or arrives, for telling a clock
exchange's way on the wire from its ways through the game and the page. Run in
a test network host's namespace for SECONDS; writes one JSON list to OUT:
[realtime_s - monotonic_s, [[stamp_s, direction, port, kind, t0], ...], counts]
(counts: the phones' TCP segments by direction, with data and without).
direction: "out" or "in"; port: the phone's TCP port; kind: "clock" (the
request) or "answer". Needs root. Usage: clock_capture.py SECONDS OUT
"""

import json
import socket
import struct
import sys
import time

ETH_P_ALL = 3
SO_TIMESTAMPNS = 35
PACKET_OUTGOING = 4


def frames(payload):
    """WebSocket text frames in a TCP payload, unmasked; stops at a partial one."""
    i = 0
    while i + 2 <= len(payload):
        b0, b1 = payload[i], payload[i + 1]
        length, i = b1 & 0x7F, i + 2
        if length == 126:
            length, i = struct.unpack(">H", payload[i:i + 2])[0], i + 2
        elif length == 127:
            return
        mask = None
        if b1 & 0x80:
            mask, i = payload[i:i + 4], i + 4
        data = payload[i:i + length]
        i += length
        if len(data) < length:
            return
        if mask:
            data = bytes(c ^ mask[k % 4] for k, c in enumerate(data))
        if b0 & 0x0F == 1:
            yield data


def main():
    seconds, out = float(sys.argv[1]), sys.argv[2]
    s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
    s.bind(("eth0", 0))
    s.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
    s.settimeout(0.5)
    offset = time.time() - time.monotonic()
    rows = []
    counts = {}  # TCP segments by direction, with and without data
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            packet, ancillary, _, address = s.recvmsg(65536, 1024)
        except socket.timeout:
            continue
        stamp = None
        for level, kind, data in ancillary:
            if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS:
                sec, nsec = struct.unpack("qq", data[:16])
                stamp = sec + nsec / 1e9
        if stamp is None or len(packet) < 34 or packet[12:14] != b"\x08\x00" or packet[23] != 6:
            continue
        ihl = (packet[14] & 0x0F) * 4
        tcp = 14 + ihl
        sport, dport = struct.unpack(">HH", packet[tcp:tcp + 4])
        payload = packet[tcp + (packet[tcp + 12] >> 4) * 4:14 + struct.unpack(">H", packet[16:18])[0]]
        port = dport if sport == 8765 else sport
        direction = "out" if address[2] == PACKET_OUTGOING else "in"
        key = "%s %s" % (direction, "data" if payload else "ack")
        counts[key] = counts.get(key, 0) + 1
        for data in frames(payload):
            try:
                message = json.loads(data)
            except ValueError:
                continue
            if message.get("type") == "clock":
                rows.append([stamp, direction, port, "clock" if sport != 8765 else "answer", message.get("t0")])
    with open(out, "w") as file:
        json.dump([offset, rows, counts], file)


if __name__ == "__main__":
    main()
