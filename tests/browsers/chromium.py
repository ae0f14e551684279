"""A headless chromium with one page, over its DevTools protocol, with
touch emulation: the suite's Blink (tests/browsers/drivers.py) and the
benchmarks' phones. Only 127.0.0.1 is contacted.
"""

import base64
import json
import os
import shutil
import subprocess
import tempfile
import time
import urllib.request

import websocket  # python3-websocket

from game_window import fail, wait_for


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

    def touch(self, x, y, timestamp, hold_ms=None, second_ms=None, radius=None):
        """A finger down at TIMESTAMP (wall-clock seconds), lifted HOLD_MS later
        (None: at once, its lifting stamped 50 ms on); a second finger beside
        it SECOND_MS after it (0: in the same event, as a pinch lands), lifting
        with it. RADIUS: the first contact's size (CSS pixels each way), as a
        palm's is large."""
        first = {"x": x, "y": y, "id": 1}
        if radius is not None:
            first.update(radiusX=radius, radiusY=radius)
        second = {"x": x + 40, "y": y, "id": 2}
        landing = [first, second] if second_ms == 0 else [first]
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=landing, timestamp=timestamp)
        if hold_ms is None and second_ms is None:
            self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[], timestamp=timestamp + 0.05)
            return
        hold_ms = hold_ms or 0
        held = hold_ms
        if second_ms:
            time.sleep(second_ms / 1000)
            self.call("Input.dispatchTouchEvent", type="touchStart", timestamp=timestamp + second_ms / 1000,
                      touchPoints=[first, second])
            held = max(0, hold_ms - second_ms)
        time.sleep(held / 1000)
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[],
                  timestamp=max(time.time(), timestamp + hold_ms / 1000))

    def screenshot(self, path):
        with open(path, "wb") as file:
            file.write(base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"]))

    def close(self):
        self.socket.close()
        self.process.terminate()
        self.process.wait(timeout=10)
        shutil.rmtree(self.profile, ignore_errors=True)
