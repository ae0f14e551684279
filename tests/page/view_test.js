'use strict';
// What a guest sees: the page's own words for the game's states, the letters
// on offer, and what it says when it cannot play.
const test = require('node:test');
const assert = require('node:assert/strict');
const { World, welcome, joined, panel, settle } = require('./page_world.js');

test('the panel in the game\'s words', async t => {
  const cases = [
    [{ state: 'idle' }, '準備', '', ''],
    [{ state: 'ready' }, '準備完了', '', ''],
    [{ state: 'running' }, '計算中', '', ''],
    [{ state: 'measured' }, '計測完了', '', ''],
    [{ state: 'measured', place: 0 }, '計測完了', '', ''],
    [{ state: 'stopped', elapsed: '30.016', diff: '0.016' }, '30.016', '0.016', ''],
    [{ state: 'stopped', elapsed: '2.500', diff: '0.500', place: 3 }, '2.500', '0.500', '3位'],
    [{ state: 'measured', place: 1 }, '計測完了', '', '1位'],
  ];
  for (const [fields, upper, lower, place] of cases) {
    await t.test(JSON.stringify(fields), () => {
      const world = new World();
      const page = joined(world);
      page.socket.receive(panel(fields));
      assert.deepEqual([page.text('letter'), page.text('upper'), page.text('lower'), page.text('place')],
                       ['B', upper, lower, place]);
    });
  }
});

test('a press taken late is marked on the panel', () => {
  const world = new World();
  const page = joined(world);
  page.socket.receive(panel({ state: 'stopped', elapsed: '3.000', diff: '0.000', late: true }));
  assert.equal(page.text('late'), '遅延');
  page.socket.receive(panel({ state: 'ready', round: 2 }));
  assert.equal(page.text('late'), '');
});

test('the running time counts up on the page\'s own clock from the start it is given', () => {
  const world = new World();
  const page = joined(world);
  world.run(10000);
  page.socket.receive(panel({ state: 'running', ticking: true, since: page.now() - 1234 }));
  assert.equal(page.text('lower'), '1.234');
  world.advance(500);
  assert.match(page.text('lower'), /^1\.7[0-3]\d$/);
  page.socket.receive(panel({ state: 'stopped', elapsed: '1.750', diff: '28.250' }));
  world.advance(500);
  assert.equal(page.text('lower'), '28.250');
  // The count stands at the stop's touch while the game has not answered it, and runs on if the press did nothing.
  page.socket.receive(panel({ state: 'running', ticking: true, since: page.now() - 2000, round: 2 }));
  world.advance(100);
  page.tap();
  assert.equal(page.text('lower'), '2.100');
  world.advance(60);
  assert.equal(page.text('lower'), '2.100');
  page.socket.receive({ type: 'done', seq: page.socket.of('press').at(-1).seq, result: 'ignored' });
  world.advance(40);
  assert.match(page.text('lower'), /^2\.2\d\d$/);
  // Not counted while the game's screen does not count it.
  page.socket.receive(panel({ state: 'running', ticking: false, since: page.now() }));
  world.advance(500);
  assert.equal(page.text('lower'), '');
});

test('the round\'s phase as the game\'s banner shows it', () => {
  const world = new World();
  const page = joined(world);
  const cases = [
    [{ state: 'idle', left: 0 }, ''], [{ state: 'armed', left: 0 }, 'スタート'],
    [{ state: 'countdown', left: 4 }, '４秒前'], [{ state: 'countdown', left: 3 }, '３秒前'],
    [{ state: 'countdown', left: 2 }, '２秒前'], [{ state: 'countdown', left: 1 }, '１秒前'],
    [{ state: 'started', left: 0 }, '実行中'], [{ state: 'open', left: 0 }, ''],
  ];
  for (const [fields, shown] of cases) {
    page.socket.receive(Object.assign({ type: 'phase', round: 1 }, fields));
    assert.equal(page.text('phase'), shown, JSON.stringify(fields));
  }
});

test('taken letters look taken, free ones free', () => {
  const world = new World();
  const page = world.open();
  const socket = welcome(page);
  socket.receive({ type: 'letters', taken: ['A', 'X'], full: false });
  assert.ok(page.shown('choose'));
  const disabled = page.el('letters').children.filter(button => button.disabled).map(button => button.textContent);
  assert.deepEqual(disabled, ['A', 'X']);
  assert.match(page.letterButton('X').getAttribute('aria-label'), /使用中/);
  socket.receive({ type: 'letters', taken: ['B'], full: false });
  assert.ok(!page.letterButton('X').disabled);
  page.letterButton('C').click();
  assert.deepEqual(socket.of('pick'), [{ type: 'pick', letter: 'C' }]);
  page.letterButton('B').click();
  assert.equal(socket.of('pick').length, 1, 'a taken letter is not picked');
});

test('the guest is told why a letter cannot be had', async t => {
  const cases = [
    ['full', socket => socket.receive({ type: 'letters', taken: 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'.split(''), full: true }), 'full-note', /満員/],
    ['a lost race for a letter', socket => socket.receive({ type: 'error', error: 'letter taken' }), 'choose-note', /先に取られました/],
    ['joining closed', socket => socket.receive({ type: 'error', error: 'joining closed' }), 'closed', /受付は終わりました/],
    ['the host freed the letter', socket => { socket.receive({ type: 'joined', letter: 'B' });
                                              socket.receive({ type: 'left', reason: 'freed' }); }, 'choose-note', /ホスト/],
  ];
  for (const [name, act, id, shown] of cases) {
    await t.test(name, () => {
      const world = new World();
      const page = world.open();
      const socket = welcome(page);
      socket.receive({ type: 'letters', taken: [], full: false });
      assert.ok(!page.shown('closed'));
      assert.equal(page.text('choose-note'), '');
      act(socket);
      assert.ok(page.shown(id), id + ' shown');
      assert.match(page.text(id), shown);
      assert.ok(page.shown('choose'), 'the letters stay on offer');
    });
  }
});

test('a word about what just happened goes by itself, and hides no later state', () => {
  const world = new World();
  const page = world.open();
  const socket = welcome(page);
  socket.receive({ type: 'letters', taken: [], full: false });
  socket.receive({ type: 'joined', letter: 'B' });
  socket.receive({ type: 'left', reason: 'freed' });
  assert.match(page.text('choose-note'), /ホストが文字を外しました/);
  socket.receive({ type: 'letters', taken: 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'.split(''), full: true });
  assert.ok(page.shown('full-note'), 'full is shown beside the word');
  world.run(5900);
  assert.match(page.text('choose-note'), /ホスト/);
  world.run(200);
  assert.equal(page.text('choose-note'), '');
  assert.ok(page.shown('full-note'));
  socket.receive({ type: 'letters', taken: ['A'], full: false });
  assert.ok(!page.shown('full-note'));
  // A word that comes again is shown its full time again.
  socket.receive({ type: 'error', error: 'letter taken' });
  world.run(4000);
  socket.receive({ type: 'error', error: 'letter taken' });
  world.run(4000);
  assert.match(page.text('choose-note'), /先に取られました/);
});

test('with joining closed the picker says so up front and offers nothing; reopened, it offers the free letters', () => {
  const world = new World();
  const page = world.open();
  const socket = welcome(page);
  socket.receive({ type: 'letters', taken: ['A'], full: false, open: false });
  assert.ok(page.shown('choose') && page.shown('closed'));
  assert.match(page.text('closed'), /受付は終わりました/);
  assert.ok(page.el('letters').children.every(button => button.disabled), 'no letter to pick');
  page.letterButton('C').click();
  page.letterButton('C').dispatch('click');
  assert.deepEqual(socket.of('pick'), []);
  socket.receive({ type: 'letters', taken: ['A'], full: false, open: true });
  assert.ok(!page.shown('closed'));
  assert.deepEqual(page.el('letters').children.filter(button => button.disabled).map(button => button.textContent), ['A']);
  page.letterButton('C').click();
  assert.deepEqual(socket.of('pick'), [{ type: 'pick', letter: 'C' }]);
  // A game that does not say leaves the notice as the last refusal set it.
  socket.receive({ type: 'error', error: 'joining closed' });
  socket.receive({ type: 'letters', taken: [], full: false });
  assert.ok(page.shown('closed'));
});

test('a guest giving back a letter while joining is closed is warned that no letter can be taken again', () => {
  for (const open of [true, false]) {
    const world = new World();
    const page = world.open();
    const socket = welcome(page, { letter: 'B' });
    socket.receive({ type: 'letters', taken: [], full: false, open });
    socket.receive(panel());
    page.el('leave').click();
    assert.equal(page.shown('leave-warning'), !open, 'open: ' + open);
    if (!open) assert.match(page.text('leave-warning'), /もう文字を取れません/);
  }
});

test('a letter given back takes two steps, and the confirmation goes away by itself', () => {
  const world = new World();
  const page = joined(world);
  page.el('leave').click();
  assert.deepEqual(page.socket.of('leave'), []);
  assert.ok(page.shown('leave-confirm'));
  page.el('leave-no').click();
  assert.ok(!page.shown('leave-confirm'));
  page.el('leave').click();
  world.run(7000);
  assert.ok(!page.shown('leave-confirm'));
  assert.ok(page.shown('leave'));
  page.el('leave').click();
  page.el('leave-yes').click();
  assert.deepEqual(page.socket.of('leave'), [{ type: 'leave' }]);
  page.socket.receive({ type: 'left', reason: 'given back' });
  assert.ok(page.shown('choose'));
  assert.ok(!page.shown('play'));
});

test('the screen is kept on by a playing video while a round is on', async () => {
  const world = new World();
  const page = joined(world);
  const video = page.el('awake');
  assert.equal(video.tagName, 'VIDEO');
  await settle();
  assert.ok(!video.paused, 'ready: playing');
  assert.ok(video.muted);
  page.socket.receive(panel({ state: 'stopped', elapsed: '1.000', diff: '29.000' }));
  await settle();
  assert.ok(video.paused, 'stopped and no round on: paused');
  page.socket.receive(panel({ state: 'ready', round: 2 }));
  await settle();
  assert.ok(!video.paused);
  assert.ok(!page.shown('awake-note'));
});

test('the screen is kept on through a common start\'s 実行中 after the phone\'s own stop, its numbers hidden', async () => {
  const world = new World();
  const page = joined(world);
  page.socket.receive({ type: 'phase', round: 1, state: 'started', left: 0 });
  page.socket.receive(panel({ state: 'running', ticking: false, since: 0 }));
  await settle();
  page.socket.receive(panel({ state: 'measured' }));
  await settle();
  assert.ok(!page.el('awake').paused, 'the others still play: kept on');
  page.socket.receive({ type: 'phase', round: 1, state: 'open', left: 0 });
  await settle();
  assert.ok(page.el('awake').paused);
});

test('where the video does not play, the guest is told how to keep the screen on', async t => {
  for (const [name, how] of [['refused', 'refusePlay'], ['no source it can play', 'noSource']]) {
    await t.test(name, async () => {
      const world = new World();
      const page = world.open();
      page.el('awake')[how] = true;
      const socket = welcome(page);
      socket.receive({ type: 'joined', letter: 'B' });
      socket.receive(panel());
      await settle();
      world.run(4100);
      assert.ok(page.shown('awake-note'));
      assert.match(page.text('awake-note'), /画面が消えないように/);
    });
  }
});

test('a video refused without a gesture is started again by a tap on the press area', async () => {
  const world = new World();
  const page = world.open();
  const video = page.el('awake');
  video.refusePlay = true;
  const socket = welcome(page);
  socket.receive({ type: 'joined', letter: 'B' });
  socket.receive(panel());
  await settle();
  assert.ok(page.shown('awake-note'));
  video.refusePlay = false;
  page.el('press').dispatch('click');
  await settle();
  assert.ok(!video.paused);
  assert.ok(!page.shown('awake-note'));
});

test('the page\'s video is a valid tiny video in two formats', () => {
  const html = require('node:fs').readFileSync(require('node:path').join(__dirname, '..', '..', 'phones', 'page', 'phone.html'), 'utf8');
  const sources = [...html.matchAll(/<source type="(video\/\w+)" src="data:\1;base64,([A-Za-z0-9+/=]+)">/g)];
  assert.deepEqual(sources.map(s => s[1]), ['video/webm', 'video/mp4']);
  const [webm, mp4] = sources.map(s => Buffer.from(s[2], 'base64'));
  assert.equal(webm.readUInt32BE(0), 0x1a45dfa3, 'an EBML header');
  assert.equal(mp4.toString('latin1', 4, 8), 'ftyp');
  assert.ok(webm.length < 2048 && mp4.length < 2048);
});

test('a wake lock, where there is one, is asked for again when the page is visible again', async () => {
  const requests = [];
  const wakeLock = {
    request(type) {
      const lock = { released: false, listeners: [], addEventListener(name, fn) { this.listeners.push(fn); },
                     release() { this.released = true; this.listeners.forEach(fn => fn()); return Promise.resolve(); } };
      requests.push({ type, lock });
      return Promise.resolve(lock);
    },
  };
  const world = new World();
  const page = joined(world, { wakeLock });
  await settle();
  assert.deepEqual(requests.map(r => r.type), ['screen']);
  // The browser drops the lock when the page is hidden.
  page.setHidden(true);
  requests[0].lock.release();
  page.setHidden(false);
  await settle();
  assert.equal(requests.length, 2);
  assert.ok(page.el('awake').paused, 'no video where the lock does it');
  page.socket.receive(panel({ state: 'stopped', elapsed: '1.000', diff: '29.000' }));
  await settle();
  assert.ok(requests[1].lock.released, 'let go after the round');
});

test('a browser the script cannot run in is told so, not left blank', () => {
  const world = new World();
  assert.doesNotThrow(() => {
    const page = world.open({ broadcast: false, noWebSocket: true });
    assert.match(page.text('status'), /このブラウザでは遊べません/);
  });
});
