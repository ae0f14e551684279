#!/usr/bin/env python3
"""The keyboard players' key to stamp beside phone play: drives
`zunpoko_game_bench --only phones` (the game's window with phone play and
joining open) through its conditions. On "need flood" it runs a bounded flood
of tests/network/flood.py from the flood host's namespace at the game's
address (10 s of 1,000 connection attempts and malformed messages a second,
and 20 slow handshakes that never finish), one flood after another; on "need
phones" it joins 26 pages of one headless chromium (each welcomed, offered the
letters and exchanging clocks, none holding a letter: the keyboard keeps all
26); on "need phones gone" it checks that the pages are still connected and
closes the browser. Runs in a phone host's namespace; the bench runs in the
game host's, inside scripts/with-display.

Usage: phone_keys.py FLOOD_NAMESPACE -- COMMAND...   (the command that starts the bench)
Prints the bench's table, then a line on the floods and the phones.
"""

import json
import os
import subprocess
import sys
import time
import urllib.parse

from phone_load import open_pages, wait_for

FLOOD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "network", "flood.py")
FLOOD_SECONDS, FLOOD_RATE, FLOOD_SLOW = 10, 1000, 20
PHONES = 26


def main():
    flood_namespace = sys.argv[1]
    bench = subprocess.Popen(sys.argv[sys.argv.index("--") + 1:], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             text=True, bufsize=1)
    address = None
    browser, phones = None, []
    flood, floods = None, []
    notes = []

    def flood_done():
        nonlocal flood
        if flood:
            out, _ = flood.communicate(timeout=FLOOD_SECONDS + 30)
            floods.append(json.loads(out))
            flood = None

    try:
        for line in bench.stdout:
            line = line.rstrip("\n")
            if line.startswith("address "):
                address = line.split(" ", 1)[1]
                continue
            if not line.startswith("need "):
                print(line)
                continue
            need = line.split(" ", 1)[1]
            if need == "flood":
                flood_done()
                url = urllib.parse.urlsplit(address)
                flood = subprocess.Popen(
                    ["ip", "netns", "exec", flood_namespace, "timeout", str(FLOOD_SECONDS + 20), sys.executable, FLOOD,
                     url.hostname, str(url.port), url.path.strip("/"), str(FLOOD_SECONDS * FLOOD_RATE), str(FLOOD_RATE),
                     str(FLOOD_SLOW)], stdout=subprocess.PIPE, text=True)
                time.sleep(0.5)  # its slow handshakes opened, its attempts under way
            elif need == "phones":
                flood_done()
                browser, phones = open_pages(address, PHONES)
                for phone in phones:
                    wait_for("a page offered the letters", phone.choosing, 30)
                time.sleep(5)  # past the pages' first quick clock exchanges
            elif need == "phones gone":
                flood_done()
                connected = sum(1 for phone in phones if phone.choosing()
                                and phone.evaluate("document.getElementById('status').textContent") == "")
                notes.append("phones still connected after the floods: %d of %d" % (connected, len(phones)))
                browser.close()
                browser = None
                time.sleep(1)  # the server sees them go
            elif need == "end":
                flood_done()
            bench.stdin.write("go\n")
            bench.stdin.flush()
        status = bench.wait(timeout=60)
    finally:
        if flood:
            flood.kill()
            flood.wait()
        if browser:
            browser.close()
        if bench.poll() is None:
            bench.kill()
            bench.wait()
    attempts = sum(f["attempts"] for f in floods)
    failed = sum(f["refused_or_timed_out"] for f in floods)
    slow = sum(f["slow"] for f in floods)
    cut = sum(f["slow_cut_off"] for f in floods)
    print("floods: %d of %d s at %d a second: %d connection attempts made (%s a flood), %d refused or timed out; "
          "%d of %d slow handshakes cut off; %s"
          % (len(floods), FLOOD_SECONDS, FLOOD_RATE, attempts, ", ".join(str(f["attempts"]) for f in floods), failed, cut, slow, "; ".join(notes)))
    sys.exit(status)


if __name__ == "__main__":
    main()
