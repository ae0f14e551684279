#!/usr/bin/env python3
"""The clock estimate's signed error on the test network: what
bench/phone_timing.py does (PHONES pages of the real page in one headless
chromium, their clocks 100 ppm fast, touches at known instants), with the sign
of each touch's mapping error kept, so that a bias shows as a mean and is not
folded into a percentile of absolute errors. Every clock exchange the pages
report to the game is recorded as well (a script added to every page sees the
"clocked" messages they send), and written with each touch's number, true
instant and mapping to DUMP, for bench/clock_replay to replay offline through
the estimate.

Usage: clock_bias.py URL PHONES SECONDS HOST_LOG WARM DUMP   (prints one JSON line)
"""

import json
import os
import statistics
import string
import sys
import time
import urllib.request

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "tests", "browsers"))
sys.path.insert(0, os.path.join(here, "..", "tests", "network"))
from phone_network_round import Endpoint, Phone  # noqa: E402
from chromium import Browser  # noqa: E402
from source_proxy import guest_proxies  # noqa: E402
from phone_timing import SKEW_SCRIPT, percentile, play_rounds  # noqa: E402

RECORD_SCRIPT = """(() => {
  window.clockReports = [];
  const send = WebSocket.prototype.send;
  WebSocket.prototype.send = function (data) {
    try {
      const m = JSON.parse(data);
      if (m.type === 'clocked') window.clockReports.push([m.t0, m.g, m.t3]);
    } catch (e) {}
    return send.call(this, data);
  };
})();"""


def main():
    url, count, seconds, host_log = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
    warm, dump = float(sys.argv[5]), sys.argv[6]
    browser = Browser()
    letters = string.ascii_uppercase[:count]
    touches = {letter: [] for letter in letters}  # true instants, monotonic seconds
    reports = {}
    try:
        port = open(os.path.join(browser.profile, "DevToolsActivePort")).read().split()[0]
        version = json.load(urllib.request.urlopen("http://127.0.0.1:%s/json/version" % port, timeout=10))
        endpoint = Endpoint(version["webSocketDebuggerUrl"])
        phones = [Phone(endpoint, port, proxy) for proxy in guest_proxies(len(letters))]
        for phone in phones:
            phone.call("Page.addScriptToEvaluateOnNewDocument", source=SKEW_SCRIPT)
            phone.call("Page.addScriptToEvaluateOnNewDocument", source=RECORD_SCRIPT)
            phone.call("Page.navigate", url=url)
        for phone, letter in zip(phones, letters):
            phone.pick(letter)
        time.sleep(warm)

        touches.update(play_rounds(phones, letters, seconds, 20261225))
        time.sleep(3)
        for phone, letter in zip(phones, letters):
            reports[letter] = phone.evaluate("JSON.stringify(window.clockReports)")
    finally:
        browser.close()

    presses = {}
    for line in open(host_log):
        parts = line.split()
        if parts and parts[0] == "press":
            presses.setdefault(letters[int(parts[1]) - 1], []).append((int(parts[2]), int(parts[3])))
    signed, elapsed, out = [], [], {}
    lost = 0
    for letter in letters:
        true, got = touches[letter], presses.get(letter, [])
        lost += len(true) - len(got)
        rows = []
        for k in range(min(len(true), len(got))):
            signed.append((got[k][1] / 1e6 - true[k]) * 1000)
            rows.append([got[k][0], round(true[k] * 1e6), got[k][1]])
            if k % 2 == 1:
                elapsed.append(abs((got[k][1] - got[k - 1][1]) / 1e6 - (true[k] - true[k - 1])) * 1000)
        out[letter] = {"exchanges": json.loads(reports.get(letter) or "[]"), "touches": rows}
    with open(dump, "w") as file:
        json.dump(out, file)
    absolute = [abs(e) for e in signed]
    print(json.dumps({
        "touches": len(signed), "lost_or_extra": lost,
        "mapped_signed_ms": {"mean": round(statistics.fmean(signed), 3) if signed else None,
                             "p1": percentile(signed, 1), "p50": percentile(signed, 50), "p99": percentile(signed, 99)},
        "mapped_error_ms": {"p50": percentile(absolute, 50), "p99": percentile(absolute, 99)},
        "elapsed_error_ms": {"p50": percentile(elapsed, 50), "p99": percentile(elapsed, 99)},
    }))


if __name__ == "__main__":
    main()
