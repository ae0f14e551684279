#!/usr/bin/python3
"""Plays rounds in a real X window and listens on the accessibility bus for
what a screen reader hears: the events Orca speaks whatever holds the focus,
that is a notification that shows (Qt before 6.8) or an announcement (Qt 6.8
and later). Each moment a blind player must hear is waited for in turn: a
player's own time at their stop, the results, nobody ranked, the refused
target, the countdown and the common start.

With --font-note it only looks, in a game started without any Japanese font
(FONTCONFIG_FILE chosen by the caller), for the window's note that says so.
With --room-screen the room's screen is open throughout, and nothing may be
heard twice in a row.

Usage (inside scripts/with-display and dbus-run-session):
    screen_reader_events.py [--font-note | --room-screen] PATH/TO/zunpoko
"""

import os
import queue
import re
import subprocess
import sys
import threading
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

FONT_NOTE = sys.argv[1] == "--font-note"
ROOM_SCREEN = sys.argv[1] == "--room-screen"
GAME = sys.argv[-1]
WAIT_S = 10  # for any one thing to be heard
heard = queue.Queue()
heard_in_order = []
app_seen = threading.Event()
failure = []


def fail(message):
    failure.append(message)
    raise SystemExit(1)


def enable_screen_reader():
    """What starting Orca does: the session says a screen reader runs."""
    subprocess.run(
        ["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
         "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "ScreenReaderEnabled",
         "<true>"], check=True, stdout=subprocess.DEVNULL, timeout=WAIT_S)


def on_event(event):
    try:
        if event.type.startswith("object:state-changed:showing"):
            # Orca speaks a notification as it shows, whatever has the focus.
            if event.detail1 == 1 and event.source.get_role() == Atspi.Role.NOTIFICATION:
                heard.put(event.source.get_name())
                heard_in_order.append(event.source.get_name())
        elif event.type.startswith("object:announcement"):
            heard.put(event.any_data)
            heard_in_order.append(event.any_data)
    except GLib.Error:
        pass  # a source that went away says nothing


def find_font_note(node, depth=0):
    """The shown label that says no Japanese font is installed, with its package."""
    if node.get_role() == Atspi.Role.LABEL and "No Japanese font" in (node.get_name() or ""):
        if node.get_state_set().contains(Atspi.StateType.SHOWING):
            return node.get_name()
    for i in range(node.get_child_count() if depth < 4 else 0):
        child = node.get_child_at_index(i)
        found = child is not None and find_font_note(child, depth + 1)
        if found:
            return found
    return None


def look_for_game():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        child = desktop.get_child_at_index(i)
        if child is not None and child.get_name() == "zunpoko":
            if FONT_NOTE:
                note = find_font_note(child)
                if not note:
                    return True  # the window may not be built yet
                if not re.search(r"\b(fonts-ipafont-gothic|fonts-noto-cjk)\b", note):
                    failure.append(f"the window's font note names no Japanese font package: {note}")
                print(f"ok: the window shows: {note}", flush=True)
            app_seen.set()
            return False
    return True


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=WAIT_S)


def game_window():
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "^zunpoko$"],
                               capture_output=True, text=True, timeout=WAIT_S).stdout.split()
        if found:
            return found[0]
        time.sleep(0.2)
    fail("no game window appeared")


def expect(pattern, what):
    """Waits for a text matching pattern to be heard; earlier ones are passed over."""
    deadline = time.monotonic() + WAIT_S
    passed = []
    while True:
        try:
            text = heard.get(timeout=max(0.0, deadline - time.monotonic()))
        except queue.Empty:
            fail(f"{what}: not heard (heard only {passed})")
        if re.fullmatch(pattern, text or ""):
            print(f"ok: {what}: {text}", flush=True)
            return text
        passed.append(text)


def drive(game):
    try:
        if not app_seen.wait(30):
            fail("the game never appeared on the accessibility bus"
                 + (", or it showed no note about the fonts" if FONT_NOTE else ""))
        if FONT_NOTE:
            return
        window = game_window()
        xdotool("windowactivate", "--sync", window)
        time.sleep(0.5)

        def click(x, y):
            xdotool("mousemove", "--window", window, str(x), str(y), "click", "1")

        def key(*names):
            xdotool("key", *names)

        def set_target(text):
            click(212, 340)  # the target box
            key("ctrl+a")
            time.sleep(0.2)  # a screen reader watching the keys may hold them up
            xdotool("type", "--delay", "20", text)
            time.sleep(0.2)

        prepare, results, simultaneous = (384, 332), (556, 332), (288, 64)
        if ROOM_SCREEN:
            # From the window's menu, outside its controls: its second entry.
            xdotool("mousemove", "--window", window, "700", "20", "click", "3")
            time.sleep(0.5)
            key("Down", "Down", "Return")
            time.sleep(1)
            shown = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "^zunpoko$"],
                                   capture_output=True, text=True, timeout=WAIT_S).stdout.split()
            if len(shown) < 2:
                fail("the room's screen did not open")

        click(*prepare)
        key("b")
        time.sleep(0.3)
        key("b")
        expect(r"B \d+\.\d{3}", "a player hears their own time at their stop")
        click(*results)
        expect(r"1位 B", "the results are said when the host clicks Results")

        set_target("99999999999")
        click(*prepare)
        expect(r"挑戦時間は-2147483648から2147483647までの整数の秒数で入力してください",
               "a refused target is said, with the range")

        set_target("1")
        click(*prepare)
        key("c")
        time.sleep(2.2)
        key("c")
        expect(r"C 2\.\d{3}", "a stop past twice the target is said")
        click(*results)
        expect(r"順位なし", "Results with nobody to rank")

        click(*simultaneous)
        click(*prepare)
        click(*prepare)
        for step in ["４秒前", "３秒前", "２秒前", "１秒前"]:
            expect(step, "a step of the countdown")
        expect(r"実行中", "the common start")
        if ROOM_SCREEN:
            time.sleep(1)
            for earlier, later in zip(heard_in_order, heard_in_order[1:]):
                if earlier == later:
                    fail(f"heard twice: {later} (heard {heard_in_order})")
            print(f"ok: nothing heard twice with the room's screen open ({len(heard_in_order)} heard)", flush=True)
        print("screen reader events: every moment heard", flush=True)
    except SystemExit:
        pass
    except Exception as error:  # a failed tool is a failure, not a hang
        failure.append(repr(error))
    finally:
        GLib.idle_add(lambda: Atspi.event_quit() and False)


def main():
    enable_screen_reader()
    listener = Atspi.EventListener.new(on_event)
    listener.register("object:state-changed:showing")
    # As Orca does: a name change keeps the bus's cached names current (Qt
    # before 6.8 sends it without the name, which Orca then does not speak).
    listener.register("object:property-change:accessible-name")
    try:
        listener.register("object:announcement")
    except GLib.Error:
        pass  # a bus too old to know announcements
    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)  # the session's own state decides
    game = subprocess.Popen([GAME], env=env)
    try:
        GLib.timeout_add(200, look_for_game)
        driver = threading.Thread(target=drive, args=(game,), daemon=True)
        driver.start()
        # A bound on the whole run, whatever hangs.
        GLib.timeout_add_seconds(90, lambda: failure.append("timed out") or Atspi.event_quit() or False)
        Atspi.event_main()
        driver.join(5)
    finally:
        game.terminate()
        try:
            game.wait(5)
        except subprocess.TimeoutExpired:
            game.kill()
    if failure:
        print("FAIL: " + "; ".join(failure), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
