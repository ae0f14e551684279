#!/usr/bin/env python3
"""A clock exchange's ways, piece by piece, from a case of bench/clock_bias.sh
run with CLOCK_CAPTURE=1: each way on the wire between the hosts, and what
the ends (the page, the game) add to it between their stamps and the wire. Each page's clock is put on the hosts' own by its
touches (their phone times against their true instants). Prints the mean and
percentiles of each piece, in ms.
Usage: clock_ways.py CASE_JSON GAME_WIRE_JSON PHONE_WIRE_JSON
"""

import json
import statistics
import sys


def main():
    dump = json.load(open(sys.argv[1]))
    wires = {}
    for name, path in (("game", sys.argv[2]), ("phone", sys.argv[3])):
        offset, rows = json.load(open(path))[:2]
        for stamp, direction, port, kind, t0 in rows:
            wires.setdefault((kind, name, direction, t0), []).append((stamp - offset) * 1e6)
    # The kernel's stamps are of the realtime clock, which this machine may
    # step against the monotonic one: only differences of stamps close in
    # time are kept, the ends' share of each way as the way less its wire.
    pieces = {k: [] for k in ("wire up", "ends up", "wire down", "ends down")}
    for phone in dump.values():
        xs = [t[0] for t in phone["touches"]]
        ys = [t[1] for t in phone["touches"]]
        mx, my = statistics.fmean(xs), statistics.fmean(ys)
        b = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)
        true = lambda ms: my + b * (ms - mx)  # noqa: E731
        for t0, g, t3 in phone["exchanges"]:
            stamps = [wires.get(key, []) for key in (("clock", "phone", "out", t0), ("clock", "game", "in", t0),
                                                      ("answer", "game", "out", t0), ("answer", "phone", "in", t0))]
            if any(len(s) != 1 for s in stamps):
                continue  # not seen, or another phone's exchange with the same t0
            out_phone, in_game, out_game, in_phone = (s[0] for s in stamps)
            up, down = g - true(t0), true(t3) - g
            for name, value in zip(pieces, (in_game - out_phone, up - (in_game - out_phone), in_phone - out_game,
                                            down - (in_phone - out_game))):
                pieces[name].append(value / 1000)
    for name, values in pieces.items():
        values.sort()
        q = lambda p: values[int(p / 100 * (len(values) - 1))]  # noqa: E731
        print("%-14s n %5d mean %8.3f  p1 %8.3f p5 %8.3f p50 %8.3f p95 %8.3f p99 %8.3f" % (
            name, len(values), statistics.fmean(values), q(1), q(5), q(50), q(95), q(99)))


if __name__ == "__main__":
    main()
