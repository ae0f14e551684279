#!/usr/bin/env python3
"""One network case of phone play: the real game, its real page in headless
chromium, on the test network. Runs in a phone host's namespace inside
scripts/with-display; the game runs in its own host's namespace.

Usage: phone_network_round.py CASE -- COMMAND...   (the command that starts the game)
  round      an ordinary round, a keyboard player beside the phone (the link's
             delay or loss is the test network's)
  partition  the phone cut off for 5 s in the middle of a round, its stop made
             while cut off, taken at its touch once the link is back; then a
             press of a finished round held back past the next Prepare
  reload     the page reloaded in the middle of a round
  crowd      26 phones at once, 26 presses within 10 ms, each its own letter,
             each from an address of its own (a proxy per browser context)
  flood      an ordinary round while another host floods the game
             (ZUNPOKO_FLOOD_NAMESPACE: that host's namespace)

What holds in each: no press lost, none acted on twice, none of an earlier
round acted on; each phone's letter stays its own; the window and the
keyboard player go on. Contacts only the game's address on the test network.
"""

import json
import os
import re
import string
import subprocess
import sys
import time
import urllib.parse
import urllib.request

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "browsers"))
from chromium import Browser  # noqa: E402
from game_window import PANEL_A, PREPARE, fail, find_window, wait_for, xdotool  # noqa: E402

import websocket  # noqa: E402  python3-websocket
from source_proxy import guest_proxies  # noqa: E402

RUNNING = "C0FFFF"
FINISHED = "FFE0C0"
A_LINE = (68, 120)  # panel A's lower line, clear of its text
# Kept by each page: the round trip of each clock exchange, in milliseconds.
ROUND_TRIPS = """window.roundTrips = [];
const send = WebSocket.prototype.send;
WebSocket.prototype.send = function (data) {
  try {
    const message = JSON.parse(data);
    if (message.type === 'clocked') window.roundTrips.push(message.t3 - message.t0);
  } catch (e) {}
  return send.call(this, data);
};"""
# The flood's connection attempts, at most 1,000 a second: a game that let
# them hang would keep the flood from its count far beyond its 60 s.
FLOOD_ATTEMPTS = 10000


class Endpoint:
    """A DevTools connection: the browser's own, or one page's."""

    call = Browser.call
    evaluate = Browser.evaluate
    touch = Browser.touch

    def __init__(self, url):
        self.socket = websocket.create_connection(url, timeout=30)
        self.next_id = 0


class Phone(Endpoint):
    """A page in a browser context of its own: its own storage, so its own session."""

    def __init__(self, browser_endpoint, port, proxy=None):
        options = {"proxyServer": "http://127.0.0.1:%d" % proxy.port} if proxy else {}
        context = browser_endpoint.call("Target.createBrowserContext", **options)["browserContextId"]
        target = browser_endpoint.call("Target.createTarget", url="about:blank", browserContextId=context)["targetId"]
        super().__init__("ws://127.0.0.1:%s/devtools/page/%s" % (port, target))
        self.call("Page.enable")
        self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)
        # The round trips of the page's clock exchanges, as its answers to the
        # game give them (the page's times sent and received).
        self.call("Page.addScriptToEvaluateOnNewDocument", source=ROUND_TRIPS)

    def quickest_round_trip(self):
        """The quickest round trip of the page's clock exchanges so far, in seconds."""
        return self.evaluate("Math.min(...window.roundTrips)") / 1000

    def text(self, element):
        return self.evaluate("document.getElementById('%s').textContent" % element)

    def holds(self, letter):
        return self.evaluate("!document.getElementById('play').hidden && "
                             "document.getElementById('letter').textContent === '%s'" % letter)

    def choosing(self):
        """Whether the page, welcomed by the game, offers the letters."""
        return self.evaluate(
            "document.querySelectorAll('#letters button').length === 26 && !document.getElementById('choose').hidden")

    def pick(self, letter):
        wait_for("the letters", self.choosing, 30)
        self.evaluate("[...document.querySelectorAll('#letters button')].find(b => b.textContent === '%s').click()" % letter)
        wait_for("the phone holding " + letter, lambda: self.holds(letter), 30)
        self.box = self.evaluate("(() => { const r = document.getElementById('press').getBoundingClientRect();"
                                 " return [r.x + r.width / 2, r.y + r.height / 2]; })()")

    def press(self, timestamp):
        self.touch(self.box[0], self.box[1], timestamp)

    def shown(self, seconds=20):
        """The elapsed time the panel shows once the round is over for it."""
        return float(wait_for("the elapsed time on the phone", lambda: (
            lambda upper: upper if upper not in ("計算中", "準備完了", "準備", "") else None)(self.text("upper")), seconds))


def fault(*args):
    subprocess.run([os.path.join(here, "fault.sh"), *args], check=True, timeout=30)


def main():
    case = sys.argv[1]
    game = subprocess.Popen(sys.argv[sys.argv.index("--") + 1:])
    browser = None
    flood = None
    try:
        window = find_window("^ズンポコ$")
        xdotool("windowactivate", "--sync", window)

        def click(point, button=1):
            xdotool("windowactivate", "--sync", window)
            xdotool("mousemove", "--window", window, point[0], point[1], "click", button)

        def colour_at(point):
            info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
            x = int(info.split("Absolute upper-left X:")[1].split()[0]) + point[0]
            y = int(info.split("Absolute upper-left Y:")[1].split()[0]) + point[1]
            pixel = subprocess.run(["import", "-window", "root", "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"],
                                   capture_output=True, text=True).stdout
            found = re.search(r"#([0-9A-F]{6})", pixel)
            return found.group(1) if found else ""

        def keyboard_player(want, what):
            xdotool("windowactivate", "--sync", window)
            xdotool("key", "a")
            wait_for(what, lambda: colour_at(A_LINE) == want, 10)

        # The host opens the join window, and its address is the game's on the test network.
        click(PANEL_A, 3)
        time.sleep(0.5)
        xdotool("key", "Down", "Return")
        join = find_window("^スマホで参加( [-—] ズンポコ)?$")
        xdotool("windowactivate", "--sync", join)
        xdotool("key", "--window", join, "ctrl+a", "ctrl+c")
        address = wait_for("the address on the clipboard", lambda: subprocess.run(
            ["xclip", "-o", "-selection", "clipboard"], capture_output=True, text=True).stdout.strip())
        parts = urllib.parse.urlsplit(address)
        if parts.hostname != os.environ.get("ZUNPOKO_GAME_ADDRESS"):
            fail("the join window shows %s, not the game's address" % address)
        print("ok: the join window shows " + address)

        browser = Browser()
        port = open(os.path.join(browser.profile, "DevToolsActivePort")).read().split()[0]
        version = json.load(urllib.request.urlopen("http://127.0.0.1:%s/json/version" % port, timeout=10))
        endpoint = Endpoint(version["webSocketDebuggerUrl"])
        letters = string.ascii_uppercase if case == "crowd" else "B"
        phones = [Phone(endpoint, port) for _ in letters]
        # In the crowd each phone reaches the game at an address of its own, from one of its own.
        others = os.environ.get("ZUNPOKO_CROWD_ADDRESSES", "").split()
        for i, phone in enumerate(phones):
            own = address if i == 0 or not others else address.replace(parts.hostname, others[i - 1], 1)
            phone.call("Page.navigate", url=own)
        for phone, letter in zip(phones, letters):
            phone.pick(letter)
        print("ok: %d phone%s joined, each with its own letter" % (len(phones), "s" if len(phones) > 1 else ""))
        time.sleep(2)  # the pages' first clock exchanges
        phone = phones[0]

        if case == "flood":
            flood = subprocess.Popen(["ip", "netns", "exec", os.environ["ZUNPOKO_FLOOD_NAMESPACE"], "timeout", "60",
                                      "python3", os.path.join(here, "flood.py"), parts.hostname, str(parts.port),
                                      parts.path.strip("/"), str(FLOOD_ATTEMPTS), "1000", "20"], stdout=subprocess.PIPE, text=True)
            time.sleep(1)

        click(PREPARE)
        wait_for("準備完了 on the phones", lambda: all(p.text("upper") == "準備完了" for p in phones), 20)
        interval = 1.2345

        if case == "crowd":
            # 26 presses as close together as the driver sends them, each
            # stamped when it is sent: a touch's time is never older than its
            # message by more than the link explains. Each press is mapped
            # onto the game's clock within half the quickest round trip of
            # the exchanges before it (a busy machine makes them slower).
            quickest = [p.quickest_round_trip() for p in phones]
            starts, stops = [], []
            for p in phones:
                starts.append(time.time())
                p.press(starts[-1])
            wait_for("every clock running", lambda: all(p.text("upper") == "計算中" for p in phones), 20)
            time.sleep(interval)
            for i, p in enumerate(phones):
                time.sleep(0.013)
                stops.append(time.time())
                p.press(stops[-1])
            for i, (p, letter) in enumerate(zip(phones, letters)):
                got = p.shown()
                want = stops[i] - starts[i]
                tolerance = max(0.0015, quickest[i] + 0.001)
                if abs(got - want) > tolerance or not p.holds(letter):
                    fail("phone %s shows %.3f for touches %.4f s apart (within %.4f s, its quickest clock exchange's "
                         "round trip %.4f s; late mark %r)" % (letter, got, want, tolerance, quickest[i], p.text("late")))
            print("ok: 26 presses together started 26 clocks; each stop shows its own phone's interval "
                  "(the quickest clock exchanges' round trips %.1f to %.1f ms)" % (min(quickest) * 1000, max(quickest) * 1000))
        else:
            keyboard_player(RUNNING, "the keyboard player's clock runs")
            start = time.time()
            phone.press(start)
            wait_for("計算中 on the phone", lambda: phone.text("upper") == "計算中", 20)
            if case == "reload":
                phone.call("Page.reload")
                time.sleep(0.5)
                wait_for("the reloaded page holding B", lambda: phone.holds("B"), 30)
                if phone.text("upper") != "計算中":
                    fail("after the reload the phone shows " + phone.text("upper"))
                print("ok: the reloaded page holds B again, its clock still running")
                time.sleep(2)  # the new page's clock exchanges
            time.sleep(interval + 0.1)
            stop = time.time()
            interval = stop - start
            if case == "partition":
                fault("partition", "on")
                phone.press(stop)
                time.sleep(5)
                keyboard_player(FINISHED, "the keyboard player stops while the phone is cut off")
                fault("partition", "off")
            else:
                phone.press(stop)
                keyboard_player(FINISHED, "the keyboard player's clock stops")
            got = phone.shown(30)
            if case == "partition" and phone.text("late"):
                # Resent after the cut, the stop acts at its touch: the game
                # heard nothing from the phone meanwhile, which explains it
                # (the host's panel is marked for it); the phone says nothing late.
                fail("the stop resent after the cut was taken late, at %.3f for touches %.4f s apart"
                     % (got, interval))
            # The page reloaded stamps its stop on another clock, and the one
            # resent after the cut maps through an estimate the cut left
            # alone: the game maps either through its estimate.
            tolerance = 0.003 if case in ("reload", "partition") else 0.0015
            if abs(got - interval) > tolerance:
                fail("the panel shows %.3f for touches %.4f s apart" % (got, interval))
            if not phone.holds("B"):
                fail("the phone no longer holds B")
            print("ok: the panel shows %.3f for touches %.4f s apart, the phone still holds B" % (got, interval))

        if case == "partition":
            # A press of the finished round, held back until the next round is prepared: no press.
            fault("partition", "on")
            phone.press(time.time())
            time.sleep(0.3)
            click(PREPARE)
            time.sleep(1)
            fault("partition", "off")
            time.sleep(6)
            if phone.text("upper") != "準備完了":
                fail("a press of the earlier round acted in the next: the phone shows " + phone.text("upper"))
            phone.press(time.time())
            wait_for("計算中 on the phone", lambda: phone.text("upper") == "計算中", 20)
            print("ok: a press of the earlier round did nothing in the next; the next press started the clock")

        if flood:
            out, _ = flood.communicate(timeout=70)
            result = json.loads(out)
            # Beyond the flooding host's share of connections, the server refuses at once: tried all the same.
            tried = result["attempts"] + result["refused_or_timed_out"]
            if tried != FLOOD_ATTEMPTS or result["slow_cut_off"] != result["slow"]:
                fail("the flood: %s" % out)
            print("ok: through the flood: " + out.strip())
        print("network case %s passed" % case)
    finally:
        if flood and flood.poll() is None:
            flood.kill()
        if browser:
            browser.close()
        game.terminate()
        game.wait(timeout=10)


if __name__ == "__main__":
    main()
