#!/usr/bin/env python3
"""What 26 connected phones cost the game: its CPU time and resident memory
with the join window open and no phone, then with 26 pages of one headless
chromium joined (their clock exchanges going on), each over the same time.
Runs in a phone host's namespace inside scripts/with-display.

Usage: phone_load.py SECONDS -- COMMAND...   (the command that starts the game; prints one JSON line)
"""

import json
import os
import string
import subprocess
import sys
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "browsers"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "network"))
from phone_network_round import Endpoint, Phone  # noqa: E402
from chromium import Browser  # noqa: E402
from game_window import PANEL_A, find_window, wait_for, xdotool  # noqa: E402
from source_proxy import guest_proxies  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def resident_mib(pid):
    for line in open("/proc/%d/status" % pid):
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024


def measure(pid, seconds):
    before, start = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return {"cpu_percent": round(100 * (cpu_seconds(pid) - before) / (time.monotonic() - start), 2),
            "resident_mib": round(resident_mib(pid), 1)}


def open_pages(address, count=26):
    """One headless chromium with count pages at the address, each in a browser
    context of its own (so a phone of its own); returns the browser and the pages."""
    browser = Browser()
    port = open(os.path.join(browser.profile, "DevToolsActivePort")).read().split()[0]
    version = json.load(urllib.request.urlopen("http://127.0.0.1:%s/json/version" % port, timeout=10))
    endpoint = Endpoint(version["webSocketDebuggerUrl"])
    phones = [Phone(endpoint, port, proxy) for proxy in guest_proxies(count)]
    for phone in phones:
        phone.call("Page.navigate", url=address)
    return browser, phones


def main():
    seconds = float(sys.argv[1])
    game = subprocess.Popen(sys.argv[sys.argv.index("--") + 1:])
    browser = None
    try:
        window = find_window("^ズンポコ$")
        xdotool("windowactivate", "--sync", window)
        xdotool("mousemove", "--window", window, PANEL_A[0], PANEL_A[1], "click", 3)
        time.sleep(0.5)
        xdotool("key", "Down", "Return")
        join = find_window("^スマホで参加( [-—] ズンポコ)?$")
        xdotool("windowactivate", "--sync", join)
        xdotool("key", "--window", join, "ctrl+a", "ctrl+c")
        address = wait_for("the address", lambda: subprocess.run(
            ["xclip", "-o", "-selection", "clipboard"], capture_output=True, text=True).stdout.strip())
        time.sleep(2)
        idle = measure(game.pid, seconds)

        browser, phones = open_pages(address)
        for phone, letter in zip(phones, string.ascii_uppercase):
            phone.pick(letter)
        time.sleep(5)  # past the pages' first quick clock exchanges
        joined = measure(game.pid, seconds)
        print(json.dumps({"seconds": seconds, "no_phone": idle, "phones_26": joined}))
    finally:
        if browser:
            browser.close()
        game.terminate()
        game.wait(timeout=10)


if __name__ == "__main__":
    main()
