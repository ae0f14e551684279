#!/usr/bin/env python3
"""The real page in one browser engine against the real game, as a guest plays it.

Run inside scripts/with-display:
    browser_round.py ENGINE [CASE] -- COMMAND...   (the command that starts the game)
ENGINE: blink, gecko or webkit (tests/browsers/drivers.py). CASE:
  rounds  join and pick a letter; an ordinary round; the places; a round
          against the common start; a reload in the middle of a round; the
          connection dropped in the middle of a round, the stop touched while
          it is down (the default)
  sleep   (blink only) the phone sleeps between rounds: the page's clock,
          performance.now() and every event's timeStamp, stands still for
          SLEEP_SECONDS (10) while its connection is down, then runs on; the
          next rounds, touched as soon as the page is connected again, play
          right; then the same after the clock stepped forward
  lan     the page at the game's own address on a test network
          (tests/browsers/lan_test.sh; ZUNPOKO_GAME_ADDRESS), as a phone on the
          Wi-Fi loads it: not a secure context, so no wake lock; while a round
          runs the page keeps the screen awake another way, a muted <video>
          playing, or tells the guest (a notice, KEEP_AWAKE_NOTICE's selectors)
The host opens the join window from the game window's menu and copies its
address; but for lan, the page loads through a relay on 127.0.0.1
(tests/browsers/cut_proxy.py) that can drop its connection. What the game did is read from the page's texts
and from the phone's panel in the game's window. Exits 77 (a skip) when the
engine is not installed. Only 127.0.0.1, or for lan the game's address on
the test network, is ever contacted.
"""

import os
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.parse
import urllib.request

sys.dont_write_bytecode = True  # no caches in the source tree
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import drivers  # noqa: E402
from cut_proxy import CutProxy  # noqa: E402
from game_window import (LEAVE, PANEL_B, PREPARE, RESULTS, RUNNING, SIMULTANEOUS, colour_at, fail,  # noqa: E402
                         find_window, join_address, open_join_window, wait_for, window_screenshot, xdotool)

SKIP = 77
FINISHED = "FFE0C0"
WAITING = ("計算中", "準備完了", "準備", "")
SLEEP_SECONDS = float(os.environ.get("SLEEP_SECONDS", "10"))
# How soon after its pointerdown reached the page's first script a press
# must have left the page (ms), in any engine, and on a phone 6 times slower
# than this machine (Blink's CPU throttling). The page sends from the
# pointerdown's own handler: measured at most 1 ms here in Blink, 7 in Gecko
# and WebKit (whose clocks step in whole ms), 14 throttled 6 times. A press
# that waited for a timer left 26-103 ms after its touch, for fingers resting
# 0-300 ms. What the game allows for the page's own delay must stay above
# these, with the engine's own delivery added (BENCHMARKS.md).
SEND_BOUND_MS = 15
THROTTLED_SEND_BOUND_MS = 30
# The holds of a finger the rounds are touched with (ms): a quick tap to a finger resting a second.
HOLDS = ((0, 10), (50, 100), (150, 300), (1000, 0))
# Where the page may tell the guest that it cannot keep the screen awake.
KEEP_AWAKE_NOTICE = "#awake-note, #keep-awake, #notice"

# How the page keeps the screen awake, or says it cannot: a muted video playing on, a notice shown.
KEEP_AWAKE = """(async () => {
  const videos = [...document.querySelectorAll('video')].map(v => [v, v.currentTime]);
  await new Promise(done => setTimeout(done, 400));
  const playing = videos.filter(([v, t]) => !v.paused && !v.ended && v.muted && v.currentTime > t);
  const notices = [...document.querySelectorAll(%s)].filter(n => !n.hidden && n.getClientRects().length > 0
    && n.textContent.trim() !== '');
  return { secure: isSecureContext, wakeLock: 'wakeLock' in navigator, videos: playing.length,
           notice: notices.map(n => n.textContent.trim()).join(' ') };
})()""" % repr(KEEP_AWAKE_NOTICE)

# Every pointerdown's own time stamp, on the page's clock, noted before the
# page's handlers see it; and every press the page sends, with the time it
# went (the page's delay is that less the press's own time, its touch's stamp).
RECORDER = """(() => { if (window.__touches) return true; window.__touches = []; window.__sends = [];
  addEventListener('pointerdown', e => __touches.push({ type: e.pointerType, t: e.timeStamp, seen: performance.now(),
                                                       width: e.width, height: e.height }), true);
  const send = WebSocket.prototype.send;
  WebSocket.prototype.send = function (data) {
    const at = performance.now();
    try { const m = JSON.parse(data); if (m.type === 'press') __sends.push({ seq: m.seq, t: m.t, at }); } catch (e) {}
    return send.call(this, data);
  };
  return true; })()"""

# What the phone's panel shows: its letter, the upper line (a state's word or
# the elapsed time), the lower (the difference) and the place. By the parts'
# ids where the page has them, else read from the press area's text.
PANEL = r"""(() => {
  const part = id => document.getElementById(id);
  if (part('upper') && part('letter'))
    return { letter: part('letter').textContent, upper: part('upper').textContent,
             lower: part('lower') ? part('lower').textContent : '', place: part('place') ? part('place').textContent : '',
             late: part('late') ? part('late').textContent : '' };
  const text = part('press').innerText, numbers = text.match(/\d+\.\d{3}/g) || [];
  return { letter: (text.match(/(^|\s)([A-Z])(\s|$)/) || [])[2] || '',
           upper: ['準備完了', '計算中'].find(w => text.includes(w)) || numbers[0] || '',
           lower: numbers[1] || '', place: (text.match(/\d+位/) || [''])[0] };
})()"""

# Where the panel's parts lie: the press area's box, each part's, the viewport's.
LAYOUT = """(() => { const box = id => { const r = document.getElementById(id).getBoundingClientRect();
    return [r.left, r.top, r.right, r.bottom]; };
  return { press: box('press'), parts: Object.fromEntries(['letter', 'upper', 'lower', 'place'].map(id => [id, box(id)])),
           view: [0, 0, innerWidth, innerHeight] }; })()"""
# The screens a phone is held in: on its side, and upright (as it plays on).
SCREENS = ((844, 390), (390, 844))
SCREENSHOTS = os.environ.get("PHONE_SCREENSHOTS")

# A phone that sleeps: its clock stands still, then runs on from where it stood.
SLEEPER = """
  const now = performance.now.bind(performance);
  const stampOf = Object.getOwnPropertyDescriptor(Event.prototype, 'timeStamp').get;
  let heldAt = null, lost = 0;
  const clock = t => heldAt !== null ? heldAt : t - lost;
  performance.now = () => clock(now());
  Object.defineProperty(Event.prototype, 'timeStamp', { configurable: true, get() { return clock(stampOf.call(this)); } });
  window.__sleep = () => { heldAt = now() - lost; };
  window.__wake = () => { lost = now() - heldAt; heldAt = null; };
  window.__step = ms => { lost -= ms; };
"""


def main():
    separator = sys.argv.index("--")
    engine = sys.argv[1]
    case = sys.argv[2] if separator > 2 else "rounds"
    try:
        driver = drivers.start(engine)
    except drivers.EngineMissing as missing:
        print("SKIP: %s: %s" % (engine, missing))
        sys.exit(SKIP)
    game = subprocess.Popen(sys.argv[separator + 1:])
    proxy = None
    # What the host sees beside a phone, the same in every engine, played in Blink's rounds alone:
    # wrong addresses, the keyboard beside the phone, the join window closed and opened again.
    host = case == "rounds" and engine == "blink"
    try:
        window = find_window("^ズンポコ$")
        xdotool("windowactivate", "--sync", window)

        def click(point):
            xdotool("windowactivate", "--sync", window)
            xdotool("mousemove", "--window", window, point[0], point[1], "click", 1)

        join = open_join_window(window)
        parts = urllib.parse.urlsplit(join_address(join))
        if host:
            wrong_addresses(parts)
        if case == "lan":
            if parts.hostname != os.environ.get("ZUNPOKO_GAME_ADDRESS"):
                fail("the join window shows %s, not the game's address on the test network" % parts.geturl())
            url = parts.geturl()
        else:
            proxy = CutProxy(parts.port)
            # The same port and token answer on 127.0.0.1, the only address a test may use.
            url = "http://127.0.0.1:%d%s" % (proxy.port, parts.path)
        version = driver.evaluate("navigator.userAgent")
        print("ok: %s is %s" % (engine, version))

        if case == "sleep":
            driver.add_init_script(SLEEPER)
        driver.open(url)
        driver.evaluate(RECORDER)

        def text(part):
            """A part of the panel: letter, upper, lower or place."""
            return driver.evaluate(PANEL)[part]

        def holds(letter):
            return driver.evaluate("!document.getElementById('play').hidden") and text("letter") == letter

        def touch(hold_ms=0, second_ms=None, sent=True):
            """A touch on the press area, resting HOLD_MS, with a second finger
            SECOND_MS after it; its own stamp as the page saw it, and, when it
            is to be SENT at once, how long the page took to send its press
            (delay, ms): one press only, whatever the fingers did."""
            count = len(driver.evaluate("__touches"))
            sends = driver.evaluate("__sends")
            known = {s["seq"] for s in sends}
            driver.touch("#press", hold_ms=hold_ms, second_ms=second_ms)
            stamp = wait_for("the page's pointerdown", lambda: (lambda t: t[count] if len(t) > count else None)(
                driver.evaluate("__touches")), 10)
            if not sent:
                return stamp
            new = wait_for("the press sent", lambda: [s for s in driver.evaluate("__sends")[len(sends):]
                                                      if s["seq"] not in known], 10)
            seqs = {s["seq"] for s in new}
            if len(seqs) != 1:
                fail("a touch held %d ms (second finger %s) sent presses %s" % (hold_ms, second_ms, sorted(seqs)))
            first = new[0]
            if abs(first["t"] - stamp["t"]) > 0.001:
                fail("a press sent with the time %.3f for a touch stamped %.3f" % (first["t"], stamp["t"]))
            # From the touch's stamp to the first script that sees its pointerdown
            # (the engine's and its driver's share), and on to the press's sending (the page's).
            delay, own = first["at"] - first["t"], first["at"] - stamp["seen"]
            if own > bound[0]:
                fail("a touch held %d ms (second finger %s) was sent %.1f ms after its pointerdown (bound %d ms)"
                     % (hold_ms, second_ms, own, bound[0]))
            delays.append((delay, own))
            return dict(stamp, delay=delay, own=own)

        def palm_presses_nothing():
            """A touch as wide as a palm, where the driver can make one, starts nothing."""
            click(PREPARE)
            wait_for("準備完了 on the phone", lambda: text("upper") == "準備完了", 10)
            count, sends = len(driver.evaluate("__touches")), len(driver.evaluate("__sends"))
            try:
                driver.palm("#press")
            except drivers.Unsupported:
                return
            down = wait_for("the palm's pointerdown", lambda: (lambda t: t[count] if len(t) > count else None)(
                driver.evaluate("__touches")), 10)
            time.sleep(0.3)
            if len(driver.evaluate("__sends")) != sends or text("upper") != "準備完了":
                fail("a palm's touch (%s x %s CSS pixels) pressed" % (down["width"], down["height"]))
            print("ok: a palm's touch (%s x %s CSS pixels) presses nothing" % (down["width"], down["height"]))

        def shown(seconds=20):
            return float(wait_for("the elapsed time on the phone",
                                  lambda: (lambda u: u if u not in WAITING else None)(text("upper")), seconds))

        def b_panel(colour, what):
            wait_for(what, lambda: colour_at(window, PANEL_B) == colour, 10)

        def connected():
            return driver.evaluate("document.getElementById('status').textContent.trim() === ''")

        def screenshot(name):
            if host and SCREENSHOTS:
                driver.screenshot(os.path.join(SCREENSHOTS, name))

        wait_for("the letters", lambda: driver.evaluate(
            "document.querySelectorAll('#letters button').length === 26 && !document.getElementById('choose').hidden"),
            30)
        screenshot("phone-letters.png")
        driver.evaluate("[...document.querySelectorAll('#letters button')].find(b => b.textContent === 'B').click()")
        wait_for("the phone holding B", lambda: holds("B"), 20)
        print("ok: joined; the phone holds B")
        if host and SCREENSHOTS:
            time.sleep(0.5)
            window_screenshot(join, os.path.join(SCREENSHOTS, "join-window.png"))
        time.sleep(2)  # the page's first quick clock exchanges

        delays = []  # every touch's delay to its press's sending, ms
        bound = [SEND_BOUND_MS]  # the bound on the page's own delay, as fast as the phone is now
        step = driver.timer_step_ms / 1000
        tolerance = 0.002 + step

        def page_zero():
            """Where the page's clock reads 0 on the host's monotonic clock, and
            within how much: the best of a few readings across a script's round trip.
            (Two pages' performance.timeOrigin disagree by what the wall clock was
            stepped or slewed between their loads.)"""
            readings = []
            for _ in range(5):
                sent = time.monotonic()
                now = driver.evaluate("performance.now()") / 1000
                back = time.monotonic()
                readings.append(((sent + back) / 2 - now, (back - sent) / 2))
            return min(readings, key=lambda r: r[1])

        def ordinary_round(interval, what, during=None, across_reload=False, offline=False, holds=(0, 0), second_ms=None,
                           keyboard=False):
            """Prepare, touch, wait INTERVAL, touch: the panel shows the page's own interval.
            OFFLINE: the stop is touched while the connection is down, and sent once it is back.
            HOLDS: how long each finger rests (ms); SECOND_MS: a second finger lands that long after the start's.
            KEYBOARD: the keyboard's B tried first (the phone holds it: nothing), and
            a keyboard player A plays the round beside the phone."""
            click(PREPARE)
            wait_for("準備完了 on the phone", lambda: text("upper") == "準備完了", 10)
            if keyboard:
                xdotool("key", "b")
                time.sleep(0.3)
                if text("upper") != "準備完了":
                    fail("the keyboard's B acted while a phone holds it: " + text("upper"))
                print("ok: the keyboard's B is ignored while the phone holds it")
                xdotool("key", "a")
            start = touch(holds[0], second_ms)
            wait_for("計算中 on the phone", lambda: text("upper") == "計算中", 10)
            b_panel(RUNNING, "the phone's clock running in the game's window")
            if across_reload:
                before = page_zero()
            if during:
                during()
            time.sleep(interval)
            stop = touch(holds[1], sent=not offline)
            if keyboard:
                xdotool("key", "a")
            got = shown(30)
            b_panel(FINISHED, "the phone's clock stopped in the game's window")
            want = (stop["t"] - start["t"]) / 1000
            allowed = tolerance
            if across_reload:
                # The two stamps are on two pages' clocks, each bridged to the host's.
                after = page_zero()
                want += after[0] - before[0]
                allowed += before[1] + after[1] + 0.001
            if abs(got - want) > allowed or text("late"):
                fail("%s: the panel shows %.3f (late mark %r) for touches %.4f s apart (%s, %s)"
                     % (what, got, text("late"), want, start, stop))
            if start["type"] not in ("touch", "mouse", "pen"):
                fail("a pointerdown of type %s" % start["type"])
            print("ok: %s: the panel shows %.3f for touches %.4f s apart (pointer type %s)" % (what, got, want,
                                                                                          start["type"]))
            return got

        if case == "rounds":
            got = ordinary_round(1.2345, "an ordinary round", keyboard=host)
            if text("lower") != "%.3f" % abs(30 - got):
                fail("the difference shown is " + text("lower"))
            click(RESULTS)
            # Beside the keyboard's A, B may come second.
            wait_for("the place on the phone", lambda: text("place") in (("1位", "2位") if host else ("1位",)), 10)
            print("ok: after Results the phone shows " + text("place"))
            screenshot("phone-result.png")
            for width, height in SCREENS:
                laid_out(driver, width, height)

        if case == "rounds":
            # However long the finger rests, a second finger beside it, and on a slow phone.
            for resting in HOLDS:
                ordinary_round(0.5, "fingers resting %d and %d ms" % resting, holds=resting)
            ordinary_round(0.5, "a second finger landing 100 ms after the start's", holds=(300, 0), second_ms=100)
            ordinary_round(0.5, "two fingers landing together for the start", holds=(100, 0), second_ms=0)
            palm_presses_nothing()
            try:
                driver.throttle(6)
            except drivers.Unsupported:
                pass
            else:
                bound[0] = THROTTLED_SEND_BOUND_MS
                ordinary_round(0.5, "a phone 6 times slower, fingers resting 100 and 300 ms", holds=(100, 300))
                driver.throttle(1)
                bound[0] = SEND_BOUND_MS

        if case == "delays":
            bound[0] = float("inf")  # measured, not judged
            measure_delays(driver, touch, delays)

        if case == "sleep":
            ordinary_round(1.2345, "before sleeping")

        def common_start_round(what):
            click(SIMULTANEOUS)
            click(PREPARE)
            click(PREPARE)
            wait_for("the common start on the phone", lambda: text("upper") == "計算中", 10)
            began = time.monotonic()
            b_panel(RUNNING, "the phone's clock running from the common start in the game's window")
            time.sleep(max(0, 0.8 - (time.monotonic() - began)))
            touch()
            got = shown()
            click(SIMULTANEOUS)  # back to ordinary rounds
            # The common start is seen on the page up to a few hundred ms late,
            # the stop delivered late by the driver.
            if not 0.6 < got < 1.6:
                fail("%s: the stop against the common start shows %.3f" % (what, got))
            print("ok: %s: a stop against the common start shows %.3f" % (what, got))

        if case == "rounds":
            common_start_round("the common start")

            def reload():
                driver.reload()
                driver.evaluate(RECORDER)
                wait_for("the reloaded page holding B", lambda: holds("B"), 30)
                if text("upper") != "計算中":
                    fail("after the reload the phone shows " + text("upper"))
                print("ok: the reloaded page holds B again, its clock still running")
            ordinary_round(2.0, "a reload in the middle of a round", during=reload, across_reload=True)

            def drop():
                proxy.cut()
                wait_for("the page noticing its connection dropped", lambda: not connected(), 10)
                print("ok: the connection dropped; the page shows " + driver.text("#status"))
                # The stop is touched while the connection is down (in ordinary_round), and mended after.
                threading_mend(proxy, 2.5)
            # The stop acts once the page is back, at its touch: the game heard
            # nothing from the phone meanwhile, which explains it (the host's
            # panel is marked for it), and the phone says nothing late.
            ordinary_round(1.5, "a dropped connection, the stop touched while it was down", during=drop, offline=True)
            if text("late"):
                fail("the stop touched while the connection was down was taken late")
            wait_for("the page connected again", connected, 20)

            driver.evaluate(LEAVE)
            wait_for("the letters again", lambda: driver.evaluate("!document.getElementById('choose').hidden"), 10)
            print("ok: the phone gave its letter back")
            if host:
                after_the_phone(driver, window, join, parts, click)
                try:
                    game.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    fail("the program runs on after its window closed")
                print("ok: closing the game's window ends the program")

        if case == "lan":
            awake = driver.evaluate(KEEP_AWAKE)
            if awake["secure"] or awake["wakeLock"]:
                fail("at %s the page is a secure context or has a wake lock: %s" % (url, awake))
            print("ok: at %s the page is no secure context and has no wake lock" % parts.hostname)

            def kept_awake():
                awake = driver.evaluate(KEEP_AWAKE)
                return awake if awake["videos"] or awake["notice"] else None
            click(PREPARE)
            wait_for("準備完了 on the phone", lambda: text("upper") == "準備完了", 10)
            ready = wait_for("the page keeping the screen awake, or telling the guest, once ready", kept_awake, 5)
            touch()
            wait_for("計算中 on the phone", lambda: text("upper") == "計算中", 10)
            running = wait_for("the page keeping the screen awake, or telling the guest, while running", kept_awake, 5)
            print("ok: ready and running, the page keeps the screen awake or tells the guest: %s, %s" % (ready, running))

        if case == "sleep":
            for how in ("slept %g s" % SLEEP_SECONDS, "stepped its clock %g s forward" % SLEEP_SECONDS):
                proxy.cut()
                wait_for("the page noticing its connection dropped", lambda: not connected(), 10)
                if how.startswith("slept"):
                    driver.evaluate("__sleep()")
                    time.sleep(SLEEP_SECONDS)
                    driver.evaluate("__wake()")
                else:
                    driver.evaluate("__step(%d)" % (SLEEP_SECONDS * 1000))
                proxy.mend()
                driver.evaluate("dispatchEvent(new Event('online'))")  # a waking phone's network comes back
                woke = time.monotonic()
                wait_for("the page connected again", connected, 20)
                print("ok: the phone %s; connected again %.1f s after waking" % (how, time.monotonic() - woke))
                # Touched at once: within the page's first clock exchange after waking.
                ordinary_round(1.2345, "the next round after the phone " + how)
                common_start_round("after the phone " + how)
        if delays:
            print("ok: %d presses left the page %.2f to %.2f ms after their pointerdowns, "
                  "%.2f to %.2f ms after their touches' stamps" % (len(delays), min(d[1] for d in delays),
                  max(d[1] for d in delays), min(d[0] for d in delays), max(d[0] for d in delays)))
        print("browser %s case %s passed" % (engine, case))
    finally:
        driver.close()
        if proxy:
            proxy.close()
        if game.poll() is None:
            game.terminate()
            game.wait(timeout=10)


def wrong_addresses(parts):
    """A wrong token, the bare root and a path below the page's are answered
    404, with nothing of the room in the answer."""
    token = parts.path.strip("/")
    if parts.scheme != "http" or len(token) != 32:
        fail("the join address is " + parts.geturl())
    for wrong in [parts.path[:-1] + ("0" if parts.path[-1] != "0" else "1"), "/", parts.path + "/x"]:
        try:
            urllib.request.urlopen("http://127.0.0.1:%d%s" % (parts.port, wrong), timeout=10)
            fail("a page at " + wrong)
        except urllib.error.HTTPError as error:
            body = error.read().decode(errors="replace")
            if error.code != 404 or token in body:
                fail("%s answered %d: %s" % (wrong, error.code, body[:200]))
    print("ok: a wrong address gets 404 and nothing of the room")


def after_the_phone(driver, window, join, parts, click):
    """Once the phone gave its letter back the keyboard's B plays again; the
    join window closed with no phone holding a letter, nothing listens; opened
    again, phones join at the same address; the game's window closed, the
    program ends."""
    click(PREPARE)  # an ordinary round: the keyboard's B starts its own clock
    deadline = time.monotonic() + 5
    while colour_at(window, PANEL_B) != RUNNING:
        if time.monotonic() > deadline:
            fail("the keyboard's B did not come back after the phone left")
        xdotool("key", "b")  # until the join window's list has heard of the leaving
        time.sleep(0.2)
    print("ok: the keyboard's B plays again once the phone has left")

    subprocess.run(["wmctrl", "-i", "-c", join], check=True)

    def refused():
        try:
            socket.create_connection(("127.0.0.1", parts.port), timeout=2).close()
            return False
        except ConnectionRefusedError:
            return True
        except OSError:  # taken into the queue as the listener closed: look again
            return False
    wait_for("the port closed once nobody may join", refused)
    print("ok: nothing listens once the join window is closed and no phone holds a letter")

    # Its address, as the reopened window shows it: the port is the same
    # unless another program took it meanwhile (another suite's game, say).
    again = urllib.parse.urlsplit(join_address(open_join_window(window)))
    url = "http://127.0.0.1:%d%s" % (again.port, again.path)
    # Loaded until the page is there: a load begun as the window opened may find nothing listening yet.
    deadline = time.monotonic() + 20
    while True:
        driver.open(url)
        settled = time.monotonic() + 4
        while time.monotonic() < settled and not driver.evaluate(
                "(c => document.readyState === 'complete' && !!c && !c.hidden)(document.getElementById('choose'))"):
            time.sleep(0.1)
        if time.monotonic() < settled:
            break
        if time.monotonic() > deadline:
            fail("the reopened join window let no phone load the page at " + url)
    print("ok: reopened, the join window lets phones join again (%s address)"
          % ("the same" if (again.port, again.path) == (parts.port, parts.path) else "another"))

    subprocess.run(["wmctrl", "-i", "-c", window], check=True)


def laid_out(driver, width, height):
    """At WIDTH x HEIGHT the panel's letter and lines lie whole inside the
    press area, none over another, all on the screen."""
    driver.viewport(width, height)
    time.sleep(0.3)
    layout = driver.evaluate(LAYOUT)
    inside = lambda inner, outer: (inner[0] >= outer[0] - 0.5 and inner[1] >= outer[1] - 0.5
                                   and inner[2] <= outer[2] + 0.5 and inner[3] <= outer[3] + 0.5)
    parts = layout["parts"]
    for name, box in parts.items():
        if box[2] > box[0] and not (inside(box, layout["press"]) and inside(box, layout["view"])):
            fail("at %dx%d the panel's %s %s leaves the press area %s or the screen" % (width, height, name, box,
                                                                                      layout["press"]))
    names = sorted(parts)
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            p, q = parts[a], parts[b]
            if p[0] < q[2] and q[0] < p[2] and p[1] < q[3] and q[1] < p[3] and p[2] > p[0] and q[2] > q[0]:
                fail("at %dx%d the panel's %s %s lies over its %s %s" % (width, height, a, p, b, q))
    if SCREENSHOTS:
        driver.screenshot(os.path.join(SCREENSHOTS, "phone-%s-%dx%d.png" % (driver.name, width, height)))
    print("ok: at %dx%d the panel's letter, lines and place lie whole in the press area" % (width, height))


def measure_delays(driver, touch, delays):
    """The page's own delay, touch to press sent, DELAY_TOUCHES (20) touches
    for each hold, and in Blink on a phone 4 and 6 times slower: one JSON line each."""
    import json
    count = int(os.environ.get("DELAY_TOUCHES", "20"))
    rates = (1, 4, 6) if driver.name == "blink" else (1,)
    for rate in rates:
        if rate != 1:
            driver.throttle(rate)
        for hold in (0, 10, 50, 100, 150, 300, 1000):
            del delays[:]
            for _ in range(count):
                touch(hold)
                time.sleep(0.05)
            line = {"engine": driver.name, "cpu": rate, "hold_ms": hold, "touches": count}
            for name, at in (("stamp_to_sent", 0), ("pointerdown_to_sent", 1)):
                ordered = sorted(d[at] for d in delays)
                line[name] = {"p50": round(ordered[len(ordered) // 2], 2), "max": round(ordered[-1], 2)}
            print(json.dumps(line), flush=True)
    if rates != (1,):
        driver.throttle(1)


def threading_mend(proxy, seconds):
    """The connection comes back after SECONDS, while the round goes on."""
    import threading
    timer = threading.Timer(seconds, proxy.mend)
    timer.daemon = True
    timer.start()


if __name__ == "__main__":
    main()
