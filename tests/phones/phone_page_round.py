#!/usr/bin/env python3
"""Plays rounds from the real phone page in a real browser against the real game.

Run inside scripts/with-display: phone_page_round.py COMMAND... (the command that starts the game)
The host opens the join window from the window's right-click menu (real X
events through xdotool) and copies the address from it; a headless chromium,
driven over its DevTools protocol, opens the page, picks a letter and touches
the press area at known instants (Input.dispatchTouchEvent). Beside it a
keyboard player plays with real keys. Only 127.0.0.1 is ever contacted.
With PHONE_SCREENSHOTS=DIR it also saves pictures of the join window and the
phone's page there (scripts/screenshot-phones).
"""

import base64
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

import websocket  # python3-websocket

PREPARE = (384, 332)
RESULTS = (556, 332)
PANEL_A = (68, 110)  # a panel's line: no control, so the window's own menu
SIMULTANEOUS = (288, 64)
PANEL_B = (148, 120)  # clear of the panel's text
RUNNING = "C0FFFF"
SCREENSHOTS = os.environ.get("PHONE_SCREENSHOTS")


# The guest gives the letter back: the button, then the confirmation where the page asks for one.
LEAVE = """(() => { document.getElementById('leave').click();
  const yes = [...document.querySelectorAll('button')].find(b => b.id !== 'leave' && b.textContent.trim() === '返す'
    && b.getClientRects().length > 0);
  if (yes) yes.click();
  return true; })()"""


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    subprocess.run(["import", "-window", "root", os.path.join(tempfile.gettempdir(), "phone_page_round-failure.png")])
    sys.exit(1)


def xdotool(*args, check=True):
    result = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, timeout=30)
    if check and result.returncode != 0:
        fail("xdotool %s: %s" % (" ".join(map(str, args)), result.stderr.strip()))
    return result.stdout.strip()


def wait_for(what, predicate, seconds=10.0):
    deadline = time.monotonic() + seconds
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            fail("timed out waiting for " + what)
        time.sleep(0.05)


def window_named(pattern):
    """The first window the window manager holds whose title (_NET_WM_NAME, UTF-8
    whatever the locale) matches, or None. A search by name (xdotool's) reads
    the old WM_NAME, which Qt in the C locale stores as Latin-1 holding UTF-8
    bytes, and so finds no Japanese title there."""
    clients = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], capture_output=True, text=True).stdout
    for window in re.findall(r"0x[0-9a-f]+", clients):
        value = subprocess.run(["xprop", "-id", window, "-notype", "-f", "_NET_WM_NAME", "8x", "_NET_WM_NAME"],
                               capture_output=True, text=True).stdout
        if "=" not in value:
            continue
        title = bytes(int(b, 16) for b in re.findall(r"0x([0-9a-f]+)", value.split("=", 1)[1])).decode("utf-8", "replace")
        if re.search(pattern, title):
            return str(int(window, 16))
    return None


def find_window(name):
    return wait_for("the window " + name, lambda: window_named(name), 30)


class Browser:
    """A headless chromium with one page, over the DevTools protocol."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="phone-page-")
        args = ["chromium", "--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--user-data-dir=" + self.profile,
                "--remote-debugging-port=0", "--remote-allow-origins=*", "--window-size=400,800", "about:blank"]
        if os.getuid() == 0:
            args.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        wait_for("chromium's DevTools port", lambda: os.path.exists(port_file) and open(port_file).read().strip(), 30)
        port = open(port_file).read().split()[0]
        targets = json.load(urllib.request.urlopen("http://127.0.0.1:%s/json/list" % port, timeout=10))
        page = next(t for t in targets if t["type"] == "page")
        self.socket = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=20)
        self.next_id = 0
        self.call("Page.enable")
        self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    fail("%s: %s" % (method, message["error"]))
                return message.get("result", {})

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        return result.get("result", {}).get("value")

    def touch(self, x, y, timestamp):
        point = [{"x": x, "y": y, "id": 1}]
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=point, timestamp=timestamp)
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[], timestamp=timestamp + 0.05)

    def screenshot(self, name):
        if SCREENSHOTS:
            with open(os.path.join(SCREENSHOTS, name), "wb") as file:
                file.write(base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"]))

    def close(self):
        self.socket.close()
        self.process.terminate()
        self.process.wait(timeout=10)
        shutil.rmtree(self.profile, ignore_errors=True)


def colour_at(window, point):
    """The colour at a point of the window, as RRGGBB."""
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    x = int(next(l.split()[-1] for l in info.splitlines() if "Absolute upper-left X" in l))
    y = int(next(l.split()[-1] for l in info.splitlines() if "Absolute upper-left Y" in l))
    pixel = subprocess.run(["import", "-window", "root", "-crop", "1x1+%d+%d" % (x + point[0], y + point[1]),
                            "-depth", "8", "txt:-"], capture_output=True, text=True).stdout
    found = re.search(r"#([0-9A-F]{6})", pixel)
    return found.group(1) if found else ""


def window_screenshot(window, name):
    """The window with the frame the window manager draws, title bar included."""
    if not SCREENSHOTS:
        return
    tree = subprocess.run(["xwininfo", "-id", window, "-children"], capture_output=True, text=True).stdout
    frame = next(line.split()[3] for line in tree.splitlines() if "Parent window id" in line)
    subprocess.run(["import", "-window", frame, os.path.join(SCREENSHOTS, name)], check=True)


def open_join_window(window):
    """From the game window's right-click menu, as the host does; again if a busy display lost the menu."""
    for _ in range(3):
        xdotool("windowactivate", "--sync", window)
        xdotool("mousemove", "--window", window, PANEL_A[0], PANEL_A[1], "click", 3)
        time.sleep(0.5)
        xdotool("key", "Down", "Return")
        # Under Wine the window takes seconds to show the first time, and
        # titles may end in the program's name (always on Windows).
        for _ in range(150):
            found = window_named("^スマホで参加( [-—] ズンポコ)?$")
            if found:
                return found
            time.sleep(0.1)
    fail("the join window did not open from the menu")


def join_address(join):
    """The address the join window shows, copied from it as a host would."""
    xdotool("windowactivate", "--sync", join)
    xdotool("key", "--window", join, "ctrl+a", "ctrl+c")
    address = wait_for("the address on the clipboard", lambda: subprocess.run(
        ["xclip", "-o", "-selection", "clipboard"], capture_output=True, text=True).stdout.strip())
    xdotool("key", "--window", join, "Home")
    return address


def main():
    game = subprocess.Popen(sys.argv[1:])
    browser = None
    try:
        window = find_window("^ズンポコ$")
        xdotool("windowactivate", "--sync", window)

        def click(point, button=1):
            xdotool("mousemove", "--window", window, point[0], point[1], "click", button)

        join = open_join_window(window)
        address = join_address(join)
        parts = urllib.parse.urlsplit(address)
        if parts.scheme != "http" or len(parts.path) != 33:
            fail("the join address is " + address)
        # The same port and token answer on 127.0.0.1, the only address a test may use.
        local = "http://127.0.0.1:%d%s" % (parts.port, parts.path)
        print("ok: the join window shows " + address)

        for wrong in [parts.path[:-1] + ("0" if parts.path[-1] != "0" else "1"), "/", parts.path + "/x"]:
            try:
                urllib.request.urlopen("http://127.0.0.1:%d%s" % (parts.port, wrong), timeout=10)
                fail("a page at " + wrong)
            except urllib.error.HTTPError as error:
                if error.code != 404 or error.read():
                    fail("%s answered %d" % (wrong, error.code))
        print("ok: a wrong token gets 404 and no page")

        browser = Browser()
        browser.call("Page.navigate", url=local)
        wait_for("the letters", lambda: browser.evaluate(
            "document.querySelectorAll('#letters button').length === 26 && !document.getElementById('choose').hidden"))
        browser.screenshot("phone-letters.png")
        browser.evaluate("[...document.querySelectorAll('#letters button')].find(b => b.textContent === 'B').click()")
        wait_for("the press area", lambda: browser.evaluate(
            "!document.getElementById('play').hidden && document.getElementById('letter').textContent === 'B'"))
        upper = lambda: browser.evaluate("document.getElementById('upper').textContent")
        lower = lambda: browser.evaluate("document.getElementById('lower').textContent")
        place = lambda: browser.evaluate("document.getElementById('place').textContent")
        print("ok: the phone holds B")
        time.sleep(0.5)
        window_screenshot(join, "join-window.png")
        # Let the page's first quick clock exchanges happen.
        time.sleep(2)
        box = browser.evaluate("(() => { const r = document.getElementById('press').getBoundingClientRect();"
                               " return [r.x + r.width / 2, r.y + r.height / 2]; })()")

        xdotool("windowactivate", "--sync", window)
        click(PREPARE)
        wait_for("準備完了 on the phone", lambda: upper() == "準備完了")
        xdotool("key", "b")  # the phone holds B: the keyboard's B does nothing
        time.sleep(0.3)
        if upper() != "準備完了":
            fail("the keyboard's B acted while a phone holds it: " + upper())
        print("ok: the keyboard's B is ignored while the phone holds it")

        xdotool("key", "a")  # a keyboard player beside the phone
        start = time.time()
        browser.touch(box[0], box[1], start)
        wait_for("計算中 on the phone", lambda: upper() == "計算中")
        time.sleep(1.2345)
        # Each touch is stamped when it is sent: a touch's time is never older
        # than its message by more than the link explains.
        stop = time.time()
        interval = stop - start
        browser.touch(box[0], box[1], stop)
        xdotool("key", "a")
        shown = wait_for("the elapsed time on the phone", lambda: upper() if upper() not in ("計算中", "準備完了") else None)
        if abs(float(shown) - interval) > 0.001:
            fail("the panel shows %s for touches %.4f s apart" % (shown, interval))
        if lower() != "%.3f" % abs(30 - float(shown)):
            fail("the difference shown is " + lower())
        print("ok: the panel shows %s for touches %.4f s apart" % (shown, interval))

        click(RESULTS)
        wait_for("the place on the phone", lambda: place() in ("1位", "2位"))
        print("ok: after Results the phone shows " + place())
        browser.screenshot("phone-result.png")

        # The common start: the phone's one press stops B against it.
        click(SIMULTANEOUS)
        click(PREPARE)
        click(PREPARE)
        wait_for("the common start on the phone", lambda: upper() == "計算中", 8)
        time.sleep(0.5)
        browser.touch(box[0], box[1], time.time())
        shown = wait_for("the stop against the common start", lambda: upper() if upper() != "計算中" else None)
        if not 0.45 < float(shown) < 1.5:
            fail("the stop against the common start shows " + shown)
        print("ok: a stop against the common start shows " + shown)

        # The phone gives its letter back: the keyboard's B plays again.
        browser.evaluate(LEAVE)
        wait_for("the letters again", lambda: browser.evaluate("!document.getElementById('choose').hidden"))
        click(SIMULTANEOUS)
        click(PREPARE)
        deadline = time.monotonic() + 5
        while colour_at(window, PANEL_B) != RUNNING:
            if time.monotonic() > deadline:
                fail("the keyboard's B did not come back after the phone left")
            xdotool("key", "b")  # until the join window's list has heard of the leaving
            time.sleep(0.2)
        print("ok: the keyboard's B plays again once the phone has left")

        # Once the host closes the join window, with no phone holding a letter
        # to come back to, nothing listens any more.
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

        # Reopened, it lets phones join again at the same address, once the
        # server, told on its own thread, listens again.
        open_join_window(window)
        wait_for("the port open again", lambda: not refused())
        browser.evaluate("location.reload()")
        wait_for("the letters on the new phone", lambda: browser.evaluate(
            "document.readyState === 'complete' && !document.getElementById('choose').hidden"))
        print("ok: reopened, the join window lets phones join again")

        # Closing the game's window ends the program, the join window open or not.
        subprocess.run(["wmctrl", "-i", "-c", window], check=True)
        try:
            game.wait(timeout=10)
        except subprocess.TimeoutExpired:
            fail("the program runs on after its window closed")
        print("ok: closing the game's window ends the program")
        print("phone round passed")
    finally:
        if browser:
            browser.close()
        if game.poll() is None:
            game.terminate()
            game.wait(timeout=10)


if __name__ == "__main__":
    main()
