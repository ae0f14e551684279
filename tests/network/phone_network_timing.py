#!/usr/bin/env python3
"""A phone that speaks the page's protocol, for the timing case on the test
network (phone_network_timing.sh): it joins with a letter, asks the game's
clock as the page does (it reports each answer at once, asks again 150 ms
after an answer over its first ten exchanges and 250 ms after later, asks
anew after 1.5 s without one), and presses.

Usage: phone_network_timing.py HOST PORT LETTER SECONDS MODE [SKEW]
       phone_network_timing.py check WORK PHONE...   (the figures of a run)
  honest  touches every 0.7 to 2.3 s and sends each press 0 to 120 ms after
          its touch (the page in Blink: up to 120 ms), stamped with the touch;
          a press refused "clock unknown" goes again after the next exchange,
          an unacknowledged one every second. Prints
          "touch LETTER SEQ TOUCH_US SENT_US".
  liar    answers the game's clock at once but claims 300 ms round trips of
          its own; every 1.5 s a stop claimed 0.2, 0.6, 1 or 2 s before it is
          sent. Prints "forged LETTER SEQ CLAIMED_US SENT_US".
  holder  the same, holding each report back 300 ms to look slower.
SKEW: how much faster the phone's clock runs (1e-4: 100 ppm). Times printed
are of the machine's monotonic clock, which the game's host shares.
"""

import json
import os
import random
import sys
import threading
import time

import websocket  # python3-websocket

TOKEN = "0123456789abcdef0123456789abcdef"


def micros(at):
    return int(at * 1e6)


def main():
    host, port, letter, seconds, mode = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4]), sys.argv[5]
    skew = float(sys.argv[6]) if len(sys.argv) > 6 else 0.0
    origin = time.monotonic()

    def phone_ms(at):
        return (at - origin) * 1000 * (1 + skew) + 1

    socket = websocket.create_connection("ws://%s:%s/%s/ws" % (host, port, TOKEN), timeout=30)
    lock = threading.RLock()
    state = {"pending": None, "asked": 0.0, "exchanges": 0, "waiting": {}, "refused": set(), "done": False}

    def say(message):
        with lock:
            socket.send(json.dumps(message))

    def ask():
        with lock:
            if state["done"]:
                return
            state["pending"] = phone_ms(time.monotonic())
            state["asked"] = time.monotonic()
            say({"type": "clock", "t0": state["pending"]})

    def send_press(seq):
        say({"type": "press", "letter": letter, "seq": seq, "round": 0, "t": state["waiting"][seq]})

    def report(message, received):
        t3 = message["t0"] + 300 if mode == "liar" else received
        with lock:
            say({"type": "clocked", "t0": message["t0"], "g": message["g"], "t3": t3})
            state["exchanges"] += 1
            for seq in sorted(state["refused"]):
                if seq in state["waiting"]:
                    send_press(seq)
            state["refused"].clear()
        threading.Timer(0.15 if state["exchanges"] < 10 else 0.25, ask).start()

    def read():
        while True:
            try:
                message = json.loads(socket.recv())
            except Exception:
                return
            kind = message.get("type")
            with lock:
                if kind == "clock" and message.get("t0") == state["pending"]:
                    state["pending"] = None
                    received = phone_ms(time.monotonic())
                    if received > message["t0"]:
                        if mode == "holder":
                            threading.Timer(0.3, report, (message, received)).start()
                        else:
                            report(message, received)
                    else:
                        threading.Timer(0.25, ask).start()
                elif kind == "ack":
                    state["waiting"].pop(message.get("seq"), None)
                elif kind == "error" and message.get("of") == "press" and message.get("error") == "clock unknown":
                    state["refused"].add(message.get("seq"))

    say({"type": "hello", "clock": 1.0})
    say({"type": "pick", "letter": letter})
    threading.Thread(target=read, daemon=True).start()
    ask()

    rng = random.Random(letter + mode)
    end = origin + seconds
    next_touch = origin + 3.0
    next_resend = origin + 1.0
    seq = 0
    claims = [0.2, 0.6, 1.0, 2.0]
    while time.monotonic() < end:
        now = time.monotonic()
        with lock:
            if state["pending"] is not None and now - state["asked"] > 1.5:
                ask()
            if now >= next_resend:
                for waiting in sorted(state["waiting"]):
                    send_press(waiting)
                next_resend = now + 1.0
        if now >= next_touch and now < end - 3.0:
            seq += 1
            if mode == "honest":
                touched = time.monotonic()
                time.sleep(rng.uniform(0, 0.12))
                with lock:
                    state["waiting"][seq] = phone_ms(touched)
                    send_press(seq)
                    sent = time.monotonic()
                print("touch %s %d %d %d" % (letter, seq, micros(touched), micros(sent)), flush=True)
                next_touch = time.monotonic() + rng.uniform(0.7, 2.3)
            else:
                with lock:
                    sent = time.monotonic()
                    claimed = sent - claims[(seq - 1) % len(claims)]
                    state["waiting"][seq] = phone_ms(claimed)
                    send_press(seq)
                print("forged %s %d %d %d" % (letter, seq, micros(claimed), micros(sent)), flush=True)
                next_touch = time.monotonic() + 1.5
        time.sleep(0.005)
    with lock:
        state["done"] = True
        left = len(state["waiting"])
    socket.close()
    if left:
        print("phone %s: %d presses never acknowledged" % (letter, left), file=sys.stderr)
        return 1
    return 0


def check(argv):
    """The figures of a run, from the server's and the phones' output in WORK."""
    work, phones = argv[0], [p.split() for p in argv[1:]]
    server = [l.split() for l in open(os.path.join(work, "server.out"))]
    game0, mono0 = next((int(l[1]), int(l[2])) for l in server if l[0] == "clock")
    presses = {}
    for l in server:
        if l[0] == "press":
            presses.setdefault((int(l[1]), int(l[2])), []).append((int(l[3]) - game0 + mono0, int(l[4])))
    ok = True
    for index, (name, _, delay, loss, skew, jitter) in enumerate(phones):
        player = index + 1
        touches = [l.split() for l in open(os.path.join(work, name + ".out")) if l.startswith("touch ")]
        worst, after_silence, late = 0.0, 0, 0
        # What the clock estimate itself may be off by on a link with that
        # jitter; a press moved by the allowance would be late.
        allowed = 5 + float(jitter)
        for _, _, seq, touch, _ in touches:
            got = presses.get((player, int(seq)), [])
            if len(got) != 1:
                print(f"{name}: press {seq} taken {len(got)} times"); ok = False; continue
            at, taken = got[0]
            error = abs(at - int(touch)) / 1000
            worst = max(worst, error)
            after_silence += taken == 1
            late += taken == 2
        if late or worst > allowed:
            ok = False
        print(f"{name} ({delay} ms, {loss} % lost, skew {skew}): {len(touches)} presses, {late} late, "
              f"{after_silence} after a silence, the worst {worst:.2f} ms from its touch (allowed {allowed:.0f})")
    for name, player, bound_ms in (("liar", 25, None), ("holder", 26, 550 + 5)):
        forged = [l.split() for l in open(os.path.join(work, name + ".out")) if l.startswith("forged ")]
        rows = {}
        for _, _, seq, claimed, sent in forged:
            got = presses.get((player, int(seq)), [])
            if len(got) != 1:
                print(f"{name}: press {seq} taken {len(got)} times"); ok = False; continue
            at, taken = got[0]
            early = (int(sent) - int(claimed)) / 1e6
            gain = (int(sent) - at) / 1000
            rows.setdefault(early, []).append((gain, taken))
            limit = bound_ms if bound_ms else 150 + 5
            if taken == 0 and gain > limit:
                print(f"{name}: a stop claimed {early} s early gained {gain:.1f} ms unmarked"); ok = False
        for early, results in sorted(rows.items()):
            unmarked = [g for g, t in results if t == 0]
            late = [g for g, t in results if t == 2]
            print(f"{name}: claimed {early} s early: {len(results)} stops, {len(unmarked)} unmarked"
                  + (f" gaining at most {max(unmarked):.1f} ms" if unmarked else "")
                  + f", {sum(t == 1 for _, t in results)} after a silence, {len(late)} late"
                  + (f" gaining at most {max(late):.1f} ms" if late else ""))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(check(sys.argv[2:]) if sys.argv[1:2] == ["check"] else main())
