"""The phone page in each of the three browser engines phones use, behind one
small interface: Blink (chromium, its DevTools protocol), Gecko (Firefox ESR,
its built-in WebDriver BiDi) and WebKit (WebKitGTK's MiniBrowser through
WebKitWebDriver, classic W3C WebDriver over HTTP). Every browser is started
here, talks only over 127.0.0.1 and is ended by close().

    driver = start("gecko")        # EngineMissing when the engine is not installed
    driver.open(url)               # a phone's viewport
    driver.evaluate("1 + 1")       # any JSON value
    driver.touch("#press")         # a touch's pointerdown there; the host's monotonic
                                   # seconds just before the command went and when it returned
    driver.touch("#press", hold_ms=300, second_ms=100)
                                   # the finger rests 300 ms before it lifts; a second
                                   # finger lands beside it 100 ms after the first (0: with it)
    driver.palm("#press")          # a touch as wide as a palm (Blink only)
    driver.text("#status"); driver.reload(); driver.close()
    driver.viewport(844, 390)      # the phone turned on its side (CSS pixels)
    driver.screenshot(path)        # the viewport as a PNG

Blink and Gecko can add a script run before each page's own
(add_init_script); WebKit cannot (Unsupported). Blink alone takes a touch's
time stamp from the caller (touch(selector, at=wall-clock seconds)); the
others stamp a touch when their driver delivers it, late and unevenly.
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
import urllib.request

import websocket  # python3-websocket

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

PHONE = {"width": 390, "height": 844}  # CSS pixels, a common phone's
WEBKIT_DIR = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1"
ENGINES = ("blink", "gecko", "webkit")


class EngineMissing(Exception):
    """The engine is not installed on this machine: a test skips."""


class Unsupported(Exception):
    """The engine's driver has no way to do this."""


def _wait(what, predicate, seconds):
    deadline = time.monotonic() + seconds
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise RuntimeError("timed out waiting for " + what)
        time.sleep(0.05)


def _free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def _centre_of(selector):
    return ("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
            " return [r.x + r.width / 2, r.y + r.height / 2]; })()" % json.dumps(selector))


class Driver:
    name = ""
    timer_step_ms = 1.0  # what the engine rounds performance.now() and timeStamp to on an http page

    def text(self, selector):
        return self.evaluate("(e => e ? e.textContent : null)(document.querySelector(%s))" % json.dumps(selector))

    def add_init_script(self, source):
        raise Unsupported(self.name + " cannot run a script before the page's own")

    def throttle(self, rate):
        raise Unsupported(self.name + " cannot slow its CPU down")

    def palm(self, selector):
        """A touch as wide as a palm (100 CSS pixels each way from its centre)."""
        raise Unsupported(self.name + "'s driver cannot say how large a touch is")


def _touch_actions(x, y, hold_ms, second_ms, move_origin=None):
    """WebDriver actions of one finger (and a second, landing second_ms after
    it, in the same tick for 0, beside it, lifting with it) on x, y, resting
    hold_ms before it lifts."""
    def move(at_x):
        action = {"type": "pointerMove", "x": int(at_x), "y": int(y)}
        if move_origin:
            action["origin"] = move_origin
        return action
    pause = lambda ms: {"type": "pause", "duration": int(ms)}
    down, up = {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}
    if second_ms is None:
        first = [move(x), down, pause(hold_ms), up]
        return [{"type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"}, "actions": first}]
    if second_ms == 0:
        finger = lambda at_x: [move(at_x), down, pause(hold_ms), up]
        return [{"type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"}, "actions": finger(x)},
                {"type": "pointer", "id": "finger2", "parameters": {"pointerType": "touch"}, "actions": finger(x + 40)}]
    rest = max(0, hold_ms - second_ms)
    first = [move(x), down, pause(second_ms), pause(0), pause(0), pause(rest), up]
    second = [pause(0), pause(0), pause(second_ms), move(x + 40), down, pause(rest), up]
    return [{"type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"}, "actions": first},
            {"type": "pointer", "id": "finger2", "parameters": {"pointerType": "touch"}, "actions": second}]


class Blink(Driver):
    """Headless chromium over its DevTools protocol, with touch emulation."""

    name = "blink"
    timer_step_ms = 0.1

    def __init__(self):
        if not shutil.which("chromium"):
            raise EngineMissing("chromium is not installed (scripts/setup installs it)")
        from chromium import Browser
        self.browser = Browser()
        self.browser.call("Emulation.setDeviceMetricsOverride", width=PHONE["width"], height=PHONE["height"],
                          deviceScaleFactor=3, mobile=True)
        self.box = None

    def open(self, url):
        self.browser.call("Page.navigate", url=url)
        _wait("the page", lambda: self.evaluate("location.href === %s && document.readyState === 'complete'"
                                                % json.dumps(url)), 30)

    def evaluate(self, expression):
        return self.browser.evaluate(expression)

    def touch(self, selector, at=None, hold_ms=0, second_ms=None, radius=None):
        x, y = self.evaluate(_centre_of(selector))
        before = time.monotonic()
        self.browser.touch(x, y, time.time() if at is None else at, hold_ms=hold_ms, second_ms=second_ms, radius=radius)
        return before, time.monotonic()

    def throttle(self, rate):
        """The page's CPU RATE times slower (1: as fast as the machine's), as a slow phone's."""
        self.browser.call("Emulation.setCPUThrottlingRate", rate=rate)

    def palm(self, selector):
        self.touch(selector, hold_ms=100, radius=100)

    def viewport(self, width, height):
        self.browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=3,
                          mobile=True)

    def screenshot(self, path):
        with open(path, "wb") as file:
            file.write(base64.b64decode(self.browser.call("Page.captureScreenshot", format="png")["data"]))

    def reload(self):
        self.browser.call("Page.reload")
        time.sleep(0.2)
        _wait("the reloaded page", lambda: self.evaluate("document.readyState === 'complete'"), 30)

    def add_init_script(self, source):
        self.browser.call("Page.addScriptToEvaluateOnNewDocument", source=source)

    def close(self):
        self.browser.close()


class Gecko(Driver):
    """Headless Firefox ESR over WebDriver BiDi."""

    name = "gecko"

    def __init__(self):
        binary = shutil.which("firefox-esr") or shutil.which("firefox")
        if not binary:
            raise EngineMissing("firefox-esr is not installed (scripts/setup installs it)")
        self.profile = tempfile.mkdtemp(prefix="phone-gecko-")
        with open(os.path.join(self.profile, "user.js"), "w") as prefs:
            # A quiet profile: no first-run pages, no update or telemetry traffic.
            for name, value in [("browser.shell.checkDefaultBrowser", False), ("app.update.disabledForTesting", True),
                                ("datareporting.policy.dataSubmissionEnabled", False),
                                ("toolkit.telemetry.reportingpolicy.firstRun", False),
                                ("browser.startup.homepage_override.mstone", "ignore"),
                                ("network.captive-portal-service.enabled", False),
                                ("network.connectivity-service.enabled", False)]:
                prefs.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        self.log = open(os.path.join(self.profile, "stderr.log"), "w+")
        self.process = subprocess.Popen([binary, "--headless", "--no-remote", "--profile", self.profile,
                                         "--remote-debugging-port", "0", "about:blank"],
                                        stdout=subprocess.DEVNULL, stderr=self.log)
        try:
            self._attach()
        except BaseException:
            self.close()
            raise

    def _attach(self):
        def listening():
            self.log.seek(0)
            found = re.search(r"WebDriver BiDi listening on (ws://\S+)", self.log.read())
            if not found and self.process.poll() is not None:
                raise RuntimeError("firefox ended at start: " + open(self.log.name).read()[-2000:])
            return found and found.group(1)
        url = _wait("firefox's WebDriver BiDi", listening, 60)
        self.socket = websocket.create_connection(url + "/session", timeout=30, suppress_origin=True)
        self.next_id = 0
        self.call("session.new", capabilities={})
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
        self.call("browsingContext.setViewport", context=self.context, viewport=PHONE, devicePixelRatio=3)

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if message.get("type") == "error":
                    raise RuntimeError("%s: %s %s" % (method, message.get("error"), message.get("message")))
                return message.get("result", {})

    def open(self, url):
        self.call("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def evaluate(self, expression):
        # Through JSON: BiDi's own serialisation of values is not worth decoding here.
        result = self.call("script.evaluate", expression="(async () => JSON.stringify(await (%s)))()" % expression,
                           target={"context": self.context}, awaitPromise=True, resultOwnership="none")
        if result.get("type") == "exception":
            raise RuntimeError("script: " + json.dumps(result.get("exceptionDetails", {}).get("text")))
        value = result["result"].get("value")
        return None if value is None else json.loads(value)

    def touch(self, selector, at=None, hold_ms=0, second_ms=None):
        x, y = self.evaluate(_centre_of(selector))
        before = time.monotonic()
        self.call("input.performActions", context=self.context, actions=_touch_actions(x, y, hold_ms, second_ms))
        after = time.monotonic()
        self.call("input.releaseActions", context=self.context)
        return before, after

    def reload(self):
        self.call("browsingContext.reload", context=self.context, wait="complete")

    def viewport(self, width, height):
        self.call("browsingContext.setViewport", context=self.context, viewport={"width": width, "height": height},
                  devicePixelRatio=3)

    def screenshot(self, path):
        with open(path, "wb") as file:
            file.write(base64.b64decode(self.call("browsingContext.captureScreenshot", context=self.context)["data"]))

    def add_init_script(self, source):
        self.call("script.addPreloadScript", functionDeclaration="() => { %s }" % source)

    def close(self):
        try:
            if getattr(self, "socket", None):
                self.socket.close()
        finally:
            self.process.terminate()
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.log.close()
            shutil.rmtree(self.profile, ignore_errors=True)


class WebKit(Driver):
    """WebKitGTK's MiniBrowser on the display, through WebKitWebDriver (W3C WebDriver)."""

    name = "webkit"

    def __init__(self):
        binary = os.path.join(WEBKIT_DIR, "MiniBrowser")
        if not shutil.which("WebKitWebDriver") or not os.path.exists(binary):
            raise EngineMissing("WebKitWebDriver or MiniBrowser is not installed (webkit2gtk-driver; scripts/setup)")
        if not os.environ.get("DISPLAY"):
            raise EngineMissing("MiniBrowser needs an X display (run inside scripts/with-display)")
        port = _free_port()
        self.process = subprocess.Popen(["WebKitWebDriver", "--port=%d" % port],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.base = "http://127.0.0.1:%d" % port
        self.session = False
        try:
            self._attach(binary)
        except BaseException:
            self.close()
            raise

    def _attach(self, binary):
        def up():
            try:
                return self._request("GET", "/status")["value"]["ready"]
            except OSError:
                return False
        _wait("WebKitWebDriver", up, 30)
        answer = self._request("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": ["--automation"]}}}})
        self.base += "/session/" + answer["value"]["sessionId"]
        self.session = True
        # A phone-sized window; its viewport is what a phone's would be, once
        # the window's own frame and toolbar are allowed for.
        self.viewport(PHONE["width"], PHONE["height"])

    def viewport(self, width, height):
        self._request("POST", "/window/rect", {"width": width, "height": height})
        # The window takes its size a moment later on a busy machine: its
        # viewport then lies within it, less the window's frame and toolbar.
        inner = self.evaluate("[innerWidth, innerHeight]")
        deadline = time.monotonic() + 5
        while (inner[0] > width or inner[1] > height) and time.monotonic() < deadline:
            time.sleep(0.05)
            inner = self.evaluate("[innerWidth, innerHeight]")
        frame = (max(0, width - inner[0]), max(0, height - inner[1]))
        self._request("POST", "/window/rect", {"width": width + frame[0], "height": height + frame[1]})

    def screenshot(self, path):
        with open(path, "wb") as file:
            file.write(base64.b64decode(self._request("GET", "/screenshot")["value"]))

    def _request(self, method, path, body=None):
        request = urllib.request.Request(self.base + path, method=method,
                                         data=None if body is None else json.dumps(body).encode(),
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=60) as answer:
                return json.load(answer)
        except urllib.error.HTTPError as error:
            raise RuntimeError("%s %s: %s" % (method, path, error.read().decode(errors="replace")[:500])) from None

    def open(self, url):
        self._request("POST", "/url", {"url": url})

    def evaluate(self, expression):
        value = self._request("POST", "/execute/async", {
            "script": "const done = arguments[arguments.length - 1];"
                      " Promise.resolve().then(async () => JSON.stringify(await (%s)))"
                      ".then(done, e => done(JSON.stringify({__error: String(e)})));" % expression,
            "args": []})["value"]
        value = None if value is None else json.loads(value)
        if isinstance(value, dict) and "__error" in value:
            raise RuntimeError("script: " + value["__error"])
        return value

    def touch(self, selector, at=None, hold_ms=0, second_ms=None):
        x, y = self.evaluate(_centre_of(selector))
        before = time.monotonic()
        self._request("POST", "/actions", {"actions": _touch_actions(x, y, hold_ms, second_ms, "viewport")})
        after = time.monotonic()
        self._request("DELETE", "/actions")
        return before, after

    def reload(self):
        self._request("POST", "/refresh", {})

    def close(self):
        try:
            if self.session:
                self._request("DELETE", "")
        except (OSError, RuntimeError):
            pass
        finally:
            self.process.terminate()
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def start(engine):
    return {"blink": Blink, "gecko": Gecko, "webkit": WebKit}[engine]()
