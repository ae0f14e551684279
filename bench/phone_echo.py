#!/usr/bin/env python3
"""How soon the phone's own screen follows a touch, on loopback: the real game
(its window, the join window opened from its menu as the host opens it) and
the real page in headless chromium, driven over the DevTools protocol.

Each round the host presses Prepare on the game's window; the page's press
area is touched twice (Input.dispatchTouchEvent, each touch stamped with the
time its driver sends it): a start, then a stop 0.2 to 0.5 s later. All is
timed in the page, on its own clock: from the touch event's timeStamp to the
moment the panel's upper line says what the game made of it (計算中 after a
start, the elapsed time after a stop), taken by a MutationObserver on #upper;
beside it, when each of the game's answers (ack, done, panel) arrived on the
page's WebSocket, and the next animation frame after the text changed; and,
as the floor, the round trip of the page's clock exchanges with the game.

Run inside scripts/with-display: phone_echo.py TOUCHES -- COMMAND...
(the command that starts the game). Prints a table, then one JSON line.
With PHONE_ECHO_INPUT=mouse the press area is pressed with the mouse instead;
with PHONE_ECHO_RECORD=FILE every touch and message seen is kept there.
Only 127.0.0.1 is ever contacted.
"""

import json
import os
import random
import statistics
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "browsers"))
from chromium import Browser  # noqa: E402
from game_window import PREPARE, fail, find_window, open_join_window, wait_for, xdotool  # noqa: E402

BAR_MEDIAN_MS = 20.0
# A mouse press instead of a touch, to tell the browser's handling of touches apart.
MOUSE = os.environ.get("PHONE_ECHO_INPUT") == "mouse"

# Before the page's own script: every message the page's WebSocket sends or
# receives is noted with its time and type.
SOCKET_WATCH = """
(() => {
  const Native = window.WebSocket;
  window.__echo = { touches: [], arrivals: [], sends: [] };
  window.WebSocket = function (...args) {
    const socket = new Native(...args);
    const send = socket.send.bind(socket);
    socket.send = data => {
      let type = '';
      try { type = JSON.parse(data).type; } catch (e) {}
      window.__echo.sends.push({ at: performance.now(), type });
      return send(data);
    };
    socket.addEventListener('message', event => {
      const at = performance.now();
      let type = '';
      try { type = JSON.parse(event.data).type; } catch (e) {}
      window.__echo.arrivals.push({ at, type });
    });
    return socket;
  };
  window.WebSocket.prototype = Native.prototype;
  Object.assign(window.WebSocket, { CONNECTING: 0, OPEN: 1, CLOSING: 2, CLOSED: 3 });
})();
"""

# Once the page shows its press area: each touch noted at its pointerdown (its
# timeStamp, and when the handler ran), then the first change of #upper to the
# text expected of it, and the animation frame after that.
TEXT_WATCH = """
(() => {
  const echo = window.__echo;
  const upper = document.getElementById('upper');
  echo.expect = null;
  addEventListener('pointerdown', event => {
    echo.touches.push({ stamp: event.timeStamp, handled: performance.now(), expect: echo.expect,
                        shown: null, frame: null, text: null });
  }, true);
  const matches = (expect, text) => expect === 'start' ? text === '計算中' : /^[0-9]/.test(text);
  new MutationObserver(() => {
    const at = performance.now();
    const touch = echo.touches[echo.touches.length - 1];
    const text = upper.textContent;
    if (!touch || touch.shown !== null || !matches(touch.expect, text)) return;
    touch.shown = at;
    touch.text = text;
    requestAnimationFrame(() => { touch.frame = performance.now(); });
  }).observe(upper, { childList: true, characterData: true, subtree: true });
  return true;
})()
"""


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def summary(values):
    return {"p50": round(statistics.median(values), 2), "p95": round(percentile(values, 95), 2),
            "max": round(max(values), 2)}


def main():
    touches = int(sys.argv[1])
    game = subprocess.Popen(sys.argv[sys.argv.index("--") + 1:])
    browser = None
    try:
        window = find_window("^ズンポコ$")
        join = open_join_window(window)
        xdotool("windowactivate", "--sync", join)
        xdotool("key", "--window", join, "ctrl+a", "ctrl+c")
        address = wait_for("the address on the clipboard", lambda: subprocess.run(
            ["xclip", "-o", "-selection", "clipboard"], capture_output=True, text=True).stdout.strip())
        parts = urllib.parse.urlsplit(address)
        local = "http://127.0.0.1:%d%s" % (parts.port, parts.path)

        browser = Browser()
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=SOCKET_WATCH)
        browser.call("Page.navigate", url=local)
        wait_for("the letters", lambda: browser.evaluate(
            "document.querySelectorAll('#letters button').length === 26 && !document.getElementById('choose').hidden"), 30)
        browser.evaluate("[...document.querySelectorAll('#letters button')].find(b => b.textContent === 'B').click()")
        wait_for("the press area", lambda: browser.evaluate(
            "!document.getElementById('play').hidden && document.getElementById('letter').textContent === 'B'"))
        if not browser.evaluate(TEXT_WATCH):
            fail("the page's text could not be watched")
        time.sleep(3)  # past the page's first quick clock exchanges
        box = browser.evaluate("(() => { const r = document.getElementById('press').getBoundingClientRect();"
                               " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        upper = lambda: browser.evaluate("document.getElementById('upper').textContent")

        def press(point, stamp):
            if not MOUSE:
                return browser.touch(point[0], point[1], stamp)
            for kind, at in (("mousePressed", stamp), ("mouseReleased", stamp + 0.05)):
                browser.call("Input.dispatchMouseEvent", type=kind, x=point[0], y=point[1], button="left",
                             clickCount=1, timestamp=at)

        xdotool("windowactivate", "--sync", window)
        rounds = (touches + 1) // 2
        order = random.Random(20261225)
        for round_index in range(rounds):
            xdotool("mousemove", "--window", window, PREPARE[0], PREPARE[1], "click", 1)
            wait_for("準備完了 on the phone", lambda: upper() == "準備完了")
            time.sleep(0.1 + order.random() * 0.1)
            for expect, shown in (("start", lambda: upper() == "計算中"),
                                  ("stop", lambda: (upper() or "")[:1].isdigit())):
                browser.evaluate("window.__echo.expect = '%s'" % expect)
                press(box, time.time())
                wait_for("the phone's answer to a %s" % expect, shown)
                time.sleep(0.2 + order.random() * 0.3)
        time.sleep(0.2)  # the last frame

        record = browser.evaluate("Object.assign(window.__echo, { origin: performance.timeOrigin })")
        if os.environ.get("PHONE_ECHO_RECORD"):  # every touch and message, on the page's clock, to look into
            with open(os.environ["PHONE_ECHO_RECORD"], "w") as file:
                json.dump(record, file)
        taps = [t for t in record["touches"] if t["expect"]]
        if len(taps) != 2 * rounds or any(t["shown"] is None or t["frame"] is None for t in taps):
            fail("%d touches, %d seen through" % (len(taps), sum(t["shown"] is not None for t in taps)))
        arrivals, sends = record["arrivals"], record["sends"]

        def first_after(stamp, kind, messages=arrivals):
            return next(a["at"] for a in messages if a["type"] == kind and a["at"] >= stamp)

        figures = {
            "touch to its handler": [t["handled"] - t["stamp"] for t in taps],
            "touch to the press sent": [first_after(t["handled"], "press", sends) - t["stamp"] for t in taps],
            "touch to ack": [first_after(t["handled"], "ack") - t["stamp"] for t in taps],
            "touch to done": [first_after(t["handled"], "done") - t["stamp"] for t in taps],
            "touch to panel": [first_after(t["handled"], "panel") - t["stamp"] for t in taps],
            "touch to text": [t["shown"] - t["stamp"] for t in taps],
            "touch to text, start": [t["shown"] - t["stamp"] for t in taps if t["expect"] == "start"],
            "touch to text, stop": [t["shown"] - t["stamp"] for t in taps if t["expect"] == "stop"],
            "touch to the frame after the text": [t["frame"] - t["stamp"] for t in taps],
        }
        # The floor: the page's clock exchanges, a message to the game and its
        # answer, none within 100 ms of a touch.
        figures["a clock exchange's round trip, no touch"] = [
            first_after(s["at"], "clock") - s["at"] for s in sends if s["type"] == "clock"
            if any(a["type"] == "clock" and a["at"] >= s["at"] for a in arrivals)
            and not any(-100 < s["at"] - t["stamp"] < 100 for t in taps)]
        results = {name: summary(values) for name, values in figures.items()}
        print("%d %s (%d rounds), ms: p50 / p95 / max" % (len(taps), "mouse presses" if MOUSE else "touches", rounds))
        for name, value in results.items():
            print("  %-40s %7.2f / %7.2f / %7.2f" % (name, value["p50"], value["p95"], value["max"]))
        met = results["touch to text"]["p50"] <= BAR_MEDIAN_MS
        print("bar: touch to text p50 <= %g ms: %s" % (BAR_MEDIAN_MS, "met" if met else "NOT MET"))
        print(json.dumps({"touches": len(taps), "figures": results, "bar_met": met}))
    finally:
        if browser:
            browser.close()
        if game.poll() is None:
            game.terminate()
            game.wait(timeout=10)


if __name__ == "__main__":
    main()
