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
import subprocess
import sys
import time
import urllib.parse

sys.dont_write_bytecode = True  # no caches in the source tree
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "phones"))
sys.path.insert(0, here)
import drivers  # noqa: E402
from cut_proxy import CutProxy  # noqa: E402
from phone_page_round import (LEAVE, PANEL_B, PREPARE, RESULTS, RUNNING, SIMULTANEOUS, colour_at, fail,  # noqa: E402
                              find_window, join_address, open_join_window, wait_for, xdotool)

SKIP = 77
FINISHED = "FFE0C0"
WAITING = ("計算中", "準備完了", "準備", "")
SLEEP_SECONDS = float(os.environ.get("SLEEP_SECONDS", "10"))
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
# page's handlers see it.
RECORDER = """(() => { if (window.__touches) return true; window.__touches = [];
  addEventListener('pointerdown', e => __touches.push({ type: e.pointerType, t: e.timeStamp }), true);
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
    try:
        window = find_window("^ズンポコ$")
        xdotool("windowactivate", "--sync", window)

        def click(point):
            xdotool("windowactivate", "--sync", window)
            xdotool("mousemove", "--window", window, point[0], point[1], "click", 1)

        join = open_join_window(window)
        parts = urllib.parse.urlsplit(join_address(join))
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

        def touch():
            """A touch on the press area; its own stamp, as the page saw it."""
            count = len(driver.evaluate("__touches"))
            driver.touch("#press")
            return wait_for("the page's pointerdown", lambda: (lambda t: t[count] if len(t) > count else None)(
                driver.evaluate("__touches")), 10)

        def shown(seconds=20):
            return float(wait_for("the elapsed time on the phone",
                                  lambda: (lambda u: u if u not in WAITING else None)(text("upper")), seconds))

        def b_panel(colour, what):
            wait_for(what, lambda: colour_at(window, PANEL_B) == colour, 10)

        def connected():
            return driver.evaluate("document.getElementById('status').textContent.trim() === ''")

        wait_for("the letters", lambda: driver.evaluate(
            "document.querySelectorAll('#letters button').length === 26 && !document.getElementById('choose').hidden"),
            30)
        driver.evaluate("[...document.querySelectorAll('#letters button')].find(b => b.textContent === 'B').click()")
        wait_for("the phone holding B", lambda: holds("B"), 20)
        print("ok: joined; the phone holds B")
        time.sleep(2)  # the page's first quick clock exchanges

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

        def ordinary_round(interval, what, during=None, across_reload=False):
            """Prepare, touch, wait INTERVAL, touch: the panel shows the page's own interval."""
            click(PREPARE)
            wait_for("準備完了 on the phone", lambda: text("upper") == "準備完了", 10)
            start = touch()
            wait_for("計算中 on the phone", lambda: text("upper") == "計算中", 10)
            b_panel(RUNNING, "the phone's clock running in the game's window")
            if across_reload:
                before = page_zero()
            if during:
                during()
            time.sleep(interval)
            stop = touch()
            got = shown(30)
            b_panel(FINISHED, "the phone's clock stopped in the game's window")
            want = (stop["t"] - start["t"]) / 1000
            allowed = tolerance
            if across_reload:
                # The two stamps are on two pages' clocks, each bridged to the host's.
                after = page_zero()
                want += after[0] - before[0]
                allowed += before[1] + after[1] + 0.001
            if abs(got - want) > allowed:
                fail("%s: the panel shows %.3f for touches %.4f s apart (%s, %s)" % (what, got, want, start, stop))
            if start["type"] not in ("touch", "mouse", "pen"):
                fail("a pointerdown of type %s" % start["type"])
            print("ok: %s: the panel shows %.3f for touches %.4f s apart (pointer type %s)" % (what, got, want,
                                                                                          start["type"]))
            return got

        if case == "rounds":
            got = ordinary_round(1.2345, "an ordinary round")
            if text("lower") != "%.3f" % abs(30 - got):
                fail("the difference shown is " + text("lower"))
            click(RESULTS)
            wait_for("the place on the phone", lambda: text("place") == "1位", 10)
            print("ok: after Results the phone shows 1位")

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
            ordinary_round(1.5, "a dropped connection, the stop touched while it was down", during=drop)
            if text("late"):
                fail("the stop touched while the connection was down was taken late")
            wait_for("the page connected again", connected, 20)

            driver.evaluate(LEAVE)
            wait_for("the letters again", lambda: driver.evaluate("!document.getElementById('choose').hidden"), 10)
            print("ok: the phone gave its letter back")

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
        print("browser %s case %s passed" % (engine, case))
    finally:
        driver.close()
        if proxy:
            proxy.close()
        if game.poll() is None:
            game.terminate()
            game.wait(timeout=10)


def threading_mend(proxy, seconds):
    """The connection comes back after SECONDS, while the round goes on."""
    import threading
    timer = threading.Timer(seconds, proxy.mend)
    timer.daemon = True
    timer.start()


if __name__ == "__main__":
    main()
