#!/usr/bin/env python3
"""The phone timing benchmark's phones: PHONES pages of one headless chromium,
each in a browser context of its own, on the real page, whose clock the
benchmark's script runs 100 ppm fast against the game's. Each phone touches
start and stop pairs at known instants, spans drawn from 0.5 to 30 s, for
SECONDS, beginning WARM seconds after the pages joined (default 60: guests join
before the host starts the first round); then the game side's log
(zunpoko_phone_timing_host's output) is read and every figure is against the
true intervals between the touches: each start's mapping error (a stop is
timed from its start), each span's error, and how the presses were taken (at
their touch, at it after a silence, or late).

Usage: phone_timing.py URL PHONES SECONDS HOST_LOG [WARM]   (prints one JSON line)
"""

import heapq
import json
import os
import random
import string
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "browsers"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "network"))
from phone_network_round import Endpoint, Phone  # noqa: E402
from chromium import Browser  # noqa: E402
from source_proxy import guest_proxies  # noqa: E402

import urllib.request  # noqa: E402

SKEW = 1 + 100e-6
# The page's clock, performance.now() and every event's timeStamp, runs fast by SKEW.
SKEW_SCRIPT = """(() => {
  const k = %r;
  const now = performance.now.bind(performance);
  performance.now = () => now() * k;
  const stamp = Object.getOwnPropertyDescriptor(Event.prototype, 'timeStamp').get;
  Object.defineProperty(Event.prototype, 'timeStamp', { get() { return stamp.call(this) * k; } });
})();""" % SKEW


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))] if ordered else None


def play_rounds(phones, letters, seconds, seed):
    """Each phone starts and stops its clock over and over for SECONDS, spans
    of 0.5 to 30 s apart, each touch stamped with the wall clock as it is
    sent; returns each letter's touches as true instants, monotonic seconds."""
    rng = random.Random(seed)
    touches = {letter: [] for letter in letters}
    queue = [(time.time() + 0.05 * i, i, "start") for i in range(len(phones))]
    heapq.heapify(queue)
    end = time.time() + seconds
    while queue:
        at, i, kind = heapq.heappop(queue)
        while time.time() < at:
            time.sleep(min(0.002, max(0, at - time.time())))
        # The instant Chromium maps the wall-clock stamp onto its monotonic clock.
        wall_to_mono = time.time() - time.monotonic()
        phones[i].press(at)
        touches[letters[i]].append(at - wall_to_mono)
        if kind == "start":
            heapq.heappush(queue, (at + rng.uniform(0.5, 30), i, "stop"))
        elif at + 0.5 < end:
            heapq.heappush(queue, (at + rng.uniform(0.2, 1.0), i, "start"))
    return touches


def main():
    url, count, seconds, host_log = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
    warm = float(sys.argv[5]) if len(sys.argv) > 5 else 60
    browser = Browser()
    try:
        port = open(os.path.join(browser.profile, "DevToolsActivePort")).read().split()[0]
        version = json.load(urllib.request.urlopen("http://127.0.0.1:%s/json/version" % port, timeout=10))
        endpoint = Endpoint(version["webSocketDebuggerUrl"])
        letters = string.ascii_uppercase[:count]
        phones = [Phone(endpoint, port, proxy) for proxy in guest_proxies(len(letters))]
        for phone in phones:
            phone.call("Page.addScriptToEvaluateOnNewDocument", source=SKEW_SCRIPT)
            phone.call("Page.navigate", url=url)
        for phone, letter in zip(phones, letters):
            phone.pick(letter)
        time.sleep(warm)  # the pages' clock exchanges before the first round

        touches = play_rounds(phones, letters, seconds, 20261224)
        time.sleep(3)  # the last acknowledgements
    finally:
        browser.close()

    presses = {}
    for line in open(host_log):
        parts = line.split()
        if parts and parts[0] == "press":
            presses.setdefault(letters[int(parts[1]) - 1], []).append((int(parts[2]), int(parts[3]), int(parts[4])))
    elapsed_errors, mapped_errors, spans = [], [], []
    taken = [0, 0, 0]
    lost = 0
    for letter in letters:
        true, got = touches[letter], presses.get(letter, [])
        lost += len(true) - len(got)
        for k in range(min(len(true), len(got))):
            taken[got[k][2]] += 1
            if k % 2 == 0:
                mapped_errors.append(abs(got[k][1] / 1e6 - true[k]) * 1000)
            else:
                span = true[k] - true[k - 1]
                spans.append(span)
                elapsed_errors.append(abs((got[k][1] - got[k - 1][1]) / 1e6 - span) * 1000)
    print(json.dumps({
        "phones": count, "touches": sum(map(len, touches.values())), "lost_or_extra": lost,
        "spans": len(spans), "longest_span_s": round(max(spans), 1) if spans else None,
        "elapsed_error_ms": {"p50": percentile(elapsed_errors, 50), "p99": percentile(elapsed_errors, 99),
                             "max": max(elapsed_errors) if elapsed_errors else None},
        "mapped_error_ms": {"p50": percentile(mapped_errors, 50), "p99": percentile(mapped_errors, 99),
                            "max": max(mapped_errors) if mapped_errors else None},
        "taken": {"at_touch": taken[0], "after_silence": taken[1], "late": taken[2]},
    }))


if __name__ == "__main__":
    main()
