'use strict';
// The phone's page run under node: its script from phone.html in a context of
// fakes (a document of the page's own elements, WebSocket, timers, clock,
// localStorage, BroadcastChannel), so that tests act as a guest and a game do.
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

// ZUNPOKO_PAGE: another copy of the page to run (a changed one, to see a test fail).
const pagePath = process.env.ZUNPOKO_PAGE || path.join(__dirname, '..', '..', 'phones', 'page', 'phone.html');
const html = fs.readFileSync(pagePath, 'utf8');
const scriptText = (() => {
  const match = /<script>([\s\S]*?)<\/script>/.exec(html);
  if (!match) throw new Error('phone.html has no inline script');
  return match[1];
})();

class FakeEvent {
  constructor(type, props) {
    Object.assign(this, props);
    this.type = type;
    this.defaultPrevented = false;
  }
  preventDefault() { this.defaultPrevented = true; }
}

class Target {
  constructor() { this.listeners = new Map(); }
  addEventListener(type, fn) {
    if (!this.listeners.has(type)) this.listeners.set(type, []);
    this.listeners.get(type).push(fn);
  }
  removeEventListener(type, fn) {
    const list = this.listeners.get(type) || [];
    const at = list.indexOf(fn);
    if (at >= 0) list.splice(at, 1);
  }
  dispatch(type, props = {}) {
    const event = new FakeEvent(type, props);
    event.target = event.target || this;
    for (const fn of [...(this.listeners.get(type) || [])]) fn.call(this, event);
    const handler = this['on' + type];
    if (typeof handler === 'function') handler.call(this, event);
    return event;
  }
}

class Element extends Target {
  constructor(document, tag, id = '', hidden = false) {
    super();
    this.ownerDocument = document;
    this.tagName = tag.toUpperCase();
    this.id = id;
    this.hidden = hidden;
    this.disabled = false;
    this.children = [];
    this.attributes = {};
    this.textContent = '';
    this.captured = null;
    if (this.tagName === 'VIDEO') {
      this.paused = true;
      this.muted = false;
      this.playCalls = 0;
      this.refusePlay = false;
      this.noSource = false; // play() then never settles, as with no source the engine can play
    }
  }
  appendChild(child) { this.children.push(child); return child; }
  setAttribute(name, value) { this.attributes[name] = String(value); }
  getAttribute(name) { return name in this.attributes ? this.attributes[name] : null; }
  click() { if (!this.disabled) this.dispatch('click'); }
  setPointerCapture(id) { this.captured = id; }
  // Events bubble from an element to the document (capture listeners there see them too).
  dispatch(type, props = {}) {
    const event = super.dispatch(type, props);
    this.ownerDocument.dispatch(type, Object.assign(event, { target: this }));
    return event;
  }
  play() {
    this.playCalls += 1;
    if (this.refusePlay) return Promise.reject(new Error('NotAllowedError'));
    if (this.noSource) return new Promise(() => {});
    this.paused = false;
    return Promise.resolve();
  }
  pause() { this.paused = true; }
}

class FakeDocument extends Target {
  constructor() {
    super();
    this.hidden = false;
    this.visibilityState = 'visible';
    this.elements = new Map();
    // Every element of the page that has an id, hidden as the page writes it.
    for (const match of html.matchAll(/<(\w+)((?:\s[^>]*)?)>/g)) {
      const id = /\sid="([^"]+)"/.exec(match[2]);
      if (!id) continue;
      const element = new Element(this, match[1], id[1], /\shidden(\s|=|$)/.test(match[2]));
      // The text the page writes into an element before any other.
      element.textContent = /^[^<]*/.exec(html.slice(match.index + match[0].length))[0].trim();
      this.elements.set(id[1], element);
    }
  }
  getElementById(id) { return this.elements.get(id) || null; }
  createElement(tag) { return new Element(this, tag); }
  dispatch(type, props = {}) {
    const event = props instanceof FakeEvent ? props : new FakeEvent(type, props);
    event.target = event.target || this;
    for (const fn of [...(this.listeners.get(type) || [])]) fn.call(this, event);
    return event;
  }
}

// One clock and its timers for every page of a world.
class Clock {
  constructor() { this.now = 0; this.timers = []; this.nextId = 1; }
  add(fn, ms, repeat) {
    const id = this.nextId++;
    this.timers.push({ id, at: this.now + Math.max(0, Number(ms) || 0), every: repeat ? Math.max(1, Number(ms) || 0) : 0, fn });
    return id;
  }
  clear(id) { this.timers = this.timers.filter(timer => timer.id !== id); }
  // Runs every timer due within ms, in order of their times.
  advance(ms) {
    const end = this.now + ms;
    for (;;) {
      const due = this.timers.filter(timer => timer.at <= end).sort((a, b) => a.at - b.at || a.id - b.id)[0];
      if (!due) break;
      this.now = Math.max(this.now, due.at);
      if (due.every) due.at += due.every;
      else this.clear(due.id);
      due.fn();
    }
    this.now = end;
  }
}

class Storage {
  constructor(world) { this.world = world; this.data = new Map(); this.broken = false; }
  getItem(key) { if (this.broken) throw new Error('SecurityError'); return this.data.has(key) ? this.data.get(key) : null; }
  setItem(key, value) {
    if (this.broken) throw new Error('QuotaExceededError');
    const old = this.getItem(key);
    this.data.set(key, String(value));
    this.world.storageChanged(this.writer, key, old, String(value));
  }
  removeItem(key) { this.data.delete(key); }
}

class World {
  // epoch: Date.now() at the world's start; origins: each page's performance.timeOrigin.
  constructor({ epoch = 1.7e12 } = {}) {
    this.clock = new Clock();
    this.epoch = epoch;
    this.storage = new Storage(this);
    this.pages = [];
    this.channels = [];
  }
  advance(ms) { this.clock.advance(ms); }
  // Lets ms pass with the game there: every open socket's clock questions answered 2 ms later.
  run(ms) {
    const end = this.clock.now + ms;
    while (this.clock.now < end) {
      this.clock.advance(Math.min(2, end - this.clock.now));
      for (const page of this.pages) {
        const socket = page.socket;
        if (page.closed || !socket || socket.readyState !== 1) continue;
        for (const question of socket.of('clock'))
          if (!question.answered && this.clock.now - question.sentAt >= 2) {
            question.answered = true;
            socket.receive({ type: 'clock', t0: question.t0, g: 1000 * this.clock.now });
          }
      }
    }
  }
  storageChanged(writer, key, oldValue, newValue) {
    for (const page of this.pages)
      if (page !== writer && !page.closed) page.window.dispatch('storage', { key, oldValue, newValue });
  }
  // Opens the page at the address's path; options: timeOrigin (null: none), broadcast (false: no BroadcastChannel),
  // wakeLock (an object standing for navigator.wakeLock), token.
  open(options = {}) {
    const page = new Page(this, options);
    this.pages.push(page);
    page.start();
    return page;
  }
}

class Page {
  constructor(world, { token = 'c0ffee', timeOrigin, broadcast = true, wakeLock = null, vibrate = true, noWebSocket = false } = {}) {
    this.world = world;
    // What the page's own address answers when fetched: a status, or null for no answer at all.
    this.addressAnswer = 200;
    this.fetches = 0;
    this.document = new FakeDocument();
    this.sockets = [];
    this.reloads = 0;
    this.vibrations = 0;
    this.closed = false;
    // This page's performance.now() counts from its opening.
    this.openedAt = world.clock.now;
    this.timeOrigin = timeOrigin === undefined ? world.epoch + world.clock.now : timeOrigin;
    const page = this;
    const clock = world.clock;
    const live = fn => function () { if (!page.closed) return fn.apply(this, arguments); };
    class FakeWebSocket extends Target {
      constructor(url) {
        super();
        this.url = url;
        this.readyState = FakeWebSocket.CONNECTING;
        this.sent = [];
        page.sockets.push(this);
      }
      send(text) {
        if (this.readyState !== FakeWebSocket.OPEN) throw new Error('send on a socket not open');
        const message = JSON.parse(text);
        Object.defineProperty(message, 'sentAt', { value: clock.now });
        Object.defineProperty(message, 'answered', { value: false, writable: true });
        this.sent.push(message);
      }
      close() {
        if (this.readyState === FakeWebSocket.CLOSED) return;
        this.readyState = FakeWebSocket.CLOSING;
        clock.add(() => this.serverClose(), 0, false);
      }
      // The game's side of the socket.
      accept() { this.readyState = FakeWebSocket.OPEN; this.dispatch('open'); }
      receive(message) { if (this.readyState === FakeWebSocket.OPEN) this.dispatch('message', { data: JSON.stringify(message) }); }
      serverClose() {
        if (this.readyState === FakeWebSocket.CLOSED) return;
        this.readyState = FakeWebSocket.CLOSED;
        this.dispatch('close', { code: 1006 });
      }
      of(type) { return this.sent.filter(message => message.type === type); }
    }
    Object.assign(FakeWebSocket, { CONNECTING: 0, OPEN: 1, CLOSING: 2, CLOSED: 3 });
    this.WebSocket = FakeWebSocket;

    const performance = { now: () => clock.now - page.openedAt + (page.clockHeld || 0) };
    if (this.timeOrigin !== null) performance.timeOrigin = this.timeOrigin;
    this.performance = performance;
    const FakeDate = { now: () => Math.floor(world.epoch + clock.now) };
    class FakeBroadcastChannel {
      constructor(name) { this.name = name; this.page = page; world.channels.push(this); }
      postMessage(data) {
        for (const other of world.channels)
          if (other !== this && other.name === this.name && !other.page.closed)
            clock.add(() => { if (typeof other.onmessage === 'function') other.onmessage({ data }); }, 0, false);
      }
      close() {}
    }
    const window = new Target();
    this.window = window;
    const navigator = { userAgent: 'node' };
    if (wakeLock) navigator.wakeLock = wakeLock;
    if (vibrate) navigator.vibrate = () => { page.vibrations += 1; return true; };
    Object.assign(window, {
      window,
      document: this.document,
      location: { protocol: 'http:', host: '192.168.1.20:8080', pathname: '/' + token + '/',
                  href: 'http://192.168.1.20:8080/' + token + '/', reload: () => { page.reloads += 1; } },
      navigator,
      performance,
      Date: FakeDate,
      WebSocket: FakeWebSocket,
      localStorage: new Proxy(world.storage, {
        get(target, name) {
          const value = target[name];
          return typeof value === 'function' ? (...args) => { target.writer = page; return value.apply(target, args); } : value;
        },
      }),
      setTimeout: (fn, ms) => clock.add(live(fn), ms, false),
      setInterval: (fn, ms) => clock.add(live(fn), ms, true),
      clearTimeout: id => clock.clear(id),
      clearInterval: id => clock.clear(id),
      console,
      fetch: url => {
        page.fetches += 1;
        if (url !== page.window.location.href) return Promise.reject(new TypeError('not this page'));
        return page.addressAnswer === null ? Promise.reject(new TypeError('Failed to fetch'))
          : Promise.resolve({ status: page.addressAnswer, ok: page.addressAnswer === 200 });
      },
    });
    if (broadcast) window.BroadcastChannel = FakeBroadcastChannel;
    if (noWebSocket) delete window.WebSocket;
    this.context = vm.createContext(window);
  }
  start() { vm.runInContext(scriptText, this.context, { filename: pagePath }); }
  // The page's tab is closed (or reloaded: open another page in the world).
  close() {
    this.closed = true;
    for (const socket of this.sockets) socket.readyState = 3;
  }
  now() { return this.performance.now(); }
  get socket() { return this.sockets[this.sockets.length - 1]; }
  el(id) {
    const element = this.document.getElementById(id);
    if (!element) throw new Error('no element #' + id);
    return element;
  }
  text(id) { return this.el(id).textContent; }
  shown(id) { return !this.el(id).hidden; }
  letterButton(letter) { return this.el('letters').children.find(button => button.textContent === letter); }
  // A pointer event on the press area in an input frame of its own (the timers
  // due at once run after it).
  pointer(type, props) { return this.frame([[type, props]])[0]; }
  // Pointer events in one input frame, as the fingers of a pinch land; no
  // timer runs between them.
  frame(events) {
    const dispatched = events.map(([type, props]) => this.dispatchPointer(type, props));
    this.world.clock.advance(0);
    return dispatched;
  }
  dispatchPointer(type, props) {
    return this.el('press').dispatch(type, Object.assign({ pointerId: 1, isPrimary: true, pointerType: 'touch', button: 0,
                                                           width: 20, height: 20, timeStamp: this.now() }, props));
  }
  together(...downs) { this.frame(downs.map(props => ['pointerdown', props])); }
  // A tap: down now, up shortly after.
  tap(props = {}) {
    this.pointer('pointerdown', props);
    this.pointer('pointerup', { pointerId: props.pointerId || 1 });
  }
  setHidden(hidden) {
    this.document.hidden = hidden;
    this.document.visibilityState = hidden ? 'hidden' : 'visible';
    this.document.dispatch('visibilitychange');
  }
}

// The game's side: accept the page's socket and answer its hello.
function welcome(page, { session = 's1', acked = 0, round = 1, letter = null, socket = page.socket } = {}) {
  socket.accept();
  socket.receive({ type: 'welcome', session, acked, round, letter });
  return socket;
}

// A page joined as a letter with a ready panel.
function joined(world, { letter = 'B', round = 1, ...options } = {}) {
  const page = world.open(options);
  const socket = welcome(page, { round });
  socket.receive({ type: 'letters', taken: [], full: false });
  socket.receive({ type: 'joined', letter });
  socket.receive(panel({ letter, round }));
  return page;
}

function panel(fields = {}) {
  return Object.assign({ type: 'panel', letter: 'B', round: 1, state: 'ready', elapsed: '', diff: '', place: 0, late: false,
                         ticking: false, since: null }, fields);
}

// Runs the promise callbacks the page has queued.
const settle = () => new Promise(resolve => setImmediate(resolve));

module.exports = { World, welcome, joined, panel, settle };
