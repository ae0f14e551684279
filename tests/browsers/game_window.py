"""The game's window as a host drives it under Xvfb, for the tests and
benchmarks that play the real page against the real game: real X events
through xdotool, windows found by their titles, colours read off the screen,
the join window opened from the window's menu and its address copied.
"""

import os
import re
import subprocess
import sys
import tempfile
import time

PREPARE = (384, 332)
RESULTS = (556, 332)
PANEL_A = (68, 110)  # a panel's line: no control, so the window's own menu
SIMULTANEOUS = (288, 64)
PANEL_B = (148, 120)  # clear of the panel's text
RUNNING = "C0FFFF"


# The guest gives the letter back: the button, then the confirmation where the page asks for one.
LEAVE = """(() => { document.getElementById('leave').click();
  const yes = [...document.querySelectorAll('button')].find(b => b.id !== 'leave' && b.textContent.trim() === '返す'
    && b.getClientRects().length > 0);
  if (yes) yes.click();
  return true; })()"""


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    subprocess.run(["import", "-window", "root", os.path.join(tempfile.gettempdir(), "browser_round-failure.png")])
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


def colour_at(window, point):
    """The colour at a point of the window, as RRGGBB."""
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    x = int(next(l.split()[-1] for l in info.splitlines() if "Absolute upper-left X" in l))
    y = int(next(l.split()[-1] for l in info.splitlines() if "Absolute upper-left Y" in l))
    pixel = subprocess.run(["import", "-window", "root", "-crop", "1x1+%d+%d" % (x + point[0], y + point[1]),
                            "-depth", "8", "txt:-"], capture_output=True, text=True).stdout
    found = re.search(r"#([0-9A-F]{6})", pixel)
    return found.group(1) if found else ""


def window_screenshot(window, path):
    """The window with the frame the window manager draws, title bar included, saved at PATH."""
    tree = subprocess.run(["xwininfo", "-id", window, "-children"], capture_output=True, text=True).stdout
    frame = next(line.split()[3] for line in tree.splitlines() if "Parent window id" in line)
    subprocess.run(["import", "-window", frame, path], check=True)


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
