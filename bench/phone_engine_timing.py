#!/usr/bin/env python3
"""The phone timing benchmark in one browser engine (tests/browsers/drivers.py):
PHONES browsers of that engine, each one phone on the real page, whose clock
runs 100 ppm fast against the game's (before the page's own script where the
engine's driver can add one, else at once after the page loaded: WebKit).
After WARM seconds of the pages' clock exchanges each phone, on a thread of
its own, touches start and stop pairs, spans drawn from 0.5 to 10 s, for
SECONDS; then the game side's log (zunpoko_phone_timing_host's) is read.

The drivers other than Blink's cannot say when a touch happens: they deliver
it when their command arrives, late and unevenly (tens of ms, varying). So
each round's elapsed time as the game hands it to the rules is set against
  - page: the interval between the two touches' own time stamps on the page
    (each pointerdown's timeStamp, taken before the page's handlers), on the
    page's clock with its 100 ppm taken out: the game's share of the error,
    with the engine's timer step;
  - host: the interval between the host's monotonic clock just before it sent
    each touch's command to the driver: what a guest would see if the driver
    were a finger, the driver's own unevenness included.
Blink's touches carry their instant (Input.dispatchTouchEvent), so for it the
two agree to its timer step.

Usage: phone_engine_timing.py ENGINE URL PHONES SECONDS HOST_LOG [WARM]  (prints one JSON line; run in a display)
"""

import json
import os
import random
import string
import sys
import threading
import time

sys.dont_write_bytecode = True  # no caches in the source tree
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "browsers"))
import drivers  # noqa: E402
from browser_round import PANEL, RECORDER  # noqa: E402
from phone_timing import SKEW, SKEW_SCRIPT, percentile  # noqa: E402


def wait_for(what, predicate, seconds):
    deadline = time.monotonic() + seconds
    while not predicate():
        if time.monotonic() > deadline:
            raise RuntimeError("timed out waiting for " + what)
        time.sleep(0.05)


def join(driver, url, letter):
    try:
        driver.add_init_script(SKEW_SCRIPT)
        skewed = True
    except drivers.Unsupported:
        skewed = False
    driver.open(url)
    if not skewed:
        driver.evaluate("(() => { %s return true; })()" % SKEW_SCRIPT)
    driver.evaluate(RECORDER)
    wait_for("the letters", lambda: driver.evaluate(
        "document.querySelectorAll('#letters button').length === 26 && !document.getElementById('choose').hidden"), 30)
    driver.evaluate("[...document.querySelectorAll('#letters button')].find(b => b.textContent === '%s').click()" % letter)
    wait_for("the phone holding " + letter, lambda: driver.evaluate("!document.getElementById('play').hidden")
             and driver.evaluate(PANEL)["letter"] == letter, 30)


def summary(errors):
    return {"p50": percentile(errors, 50), "p99": percentile(errors, 99), "max": max(errors) if errors else None}


def main():
    engine, url, count, seconds, host_log = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
    warm = float(sys.argv[6]) if len(sys.argv) > 6 else 60
    letters = string.ascii_uppercase[:count]
    phones = []
    sent = {letter: [] for letter in letters}  # host monotonic seconds just before each touch's command
    lags = []  # how long each touch's command took to return
    try:
        for letter in letters:
            phones.append(drivers.start(engine))
            join(phones[-1], url, letter)
        time.sleep(warm)
        end = time.monotonic() + seconds

        def play(i):
            rng = random.Random(20261225 + i)
            phone, letter = phones[i], letters[i]
            time.sleep(0.3 * i)
            while time.monotonic() < end:
                for span in (None, rng.uniform(0.5, 10)):
                    if span:
                        time.sleep(max(0, sent[letter][-1] + span - time.monotonic()))
                    before, after = phone.touch("#press")
                    sent[letter].append(before)
                    lags.append(after - before)
                time.sleep(rng.uniform(0.2, 1.0))
        threads = [threading.Thread(target=play, args=(i,)) for i in range(count)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        time.sleep(3)  # the last acknowledgements
        stamps = {letter: [t["t"] / SKEW for t in phone.evaluate("__touches")] for letter, phone in zip(letters, phones)}
        version = phones[0].evaluate("navigator.userAgent")
        # The page clock's step: the smallest advance between readings, over 50 ms.
        step = phones[0].evaluate("(() => { let last = performance.now(), least = Infinity; const end = last + 50;"
                                  " while (last < end) { const t = performance.now(); if (t > last) least ="
                                  " Math.min(least, t - last); last = t; } return least; })()")
    finally:
        for phone in phones:
            phone.close()

    presses = {}
    for line in open(host_log):
        parts = line.split()
        if parts and parts[0] == "press":
            presses.setdefault(letters[int(parts[1]) - 1], []).append(int(parts[3]))
    page_errors, host_errors = [], []
    lost = 0
    for letter in letters:
        got, page, host = presses.get(letter, []), stamps[letter], sent[letter]
        lost += abs(len(host) - len(got)) + abs(len(host) - len(page))
        for k in range(1, min(len(got), len(page), len(host)), 2):
            elapsed = (got[k] - got[k - 1]) / 1e6
            page_errors.append(abs(elapsed - (page[k] - page[k - 1]) / 1000) * 1000)
            host_errors.append(abs(elapsed - (host[k] - host[k - 1])) * 1000)
    print(json.dumps({
        "engine": engine, "version": version, "timer_step_ms": round(step, 3), "phones": count, "touches": sum(map(len, sent.values())),
        "lost_or_extra": lost, "spans": len(page_errors),
        "elapsed_error_ms": {"page": summary(page_errors), "host": summary(host_errors)},
        "command_ms": summary([lag * 1000 for lag in lags]),
    }))


if __name__ == "__main__":
    main()
