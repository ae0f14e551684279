'use strict';
// The page's connection: it comes back after a drop with its session, gives up
// a dead one, tells the guest when the game is gone, and one tab plays.
const test = require('node:test');
const assert = require('node:assert/strict');
const { World, welcome, joined, panel, settle } = require('./page_world.js');

test('after a drop the page reconnects with its session, keeps its letter and is not reloaded', () => {
  const world = new World();
  const page = joined(world);
  page.socket.serverClose();
  assert.match(page.text('status'), /再接続中/);
  assert.ok(page.shown('play'), 'the press area stays while reconnecting');
  world.advance(600);
  assert.equal(page.sockets.length, 2);
  const socket = welcome(page, { session: 's1', letter: 'B' });
  assert.deepEqual(socket.of('hello'), [{ type: 'hello', session: 's1', clock: page.timeOrigin }]);
  assert.equal(page.text('status'), '');
  assert.equal(page.text('letter'), 'B');
  assert.equal(page.reloads, 0);
});

test('a press made while reconnecting is sent once the game is back', () => {
  const world = new World();
  const page = joined(world);
  page.socket.serverClose();
  world.advance(100);
  page.tap();
  world.advance(2000);
  const socket = page.socket;
  socket.accept();
  assert.deepEqual(socket.sent.map(m => m.type), ['hello'], 'nothing but hello before the welcome');
  socket.receive({ type: 'welcome', session: 's1', acked: 0, round: 1, letter: 'B' });
  assert.deepEqual(socket.of('press').map(p => [p.seq, p.t]), [[1, 100]]);
});

test('the retries back off but never stop', () => {
  const world = new World();
  const page = world.open();
  const gaps = [];
  let last = 0;
  for (let i = 0; i < 9; ++i) {
    page.socket.serverClose();
    const before = page.sockets.length;
    let waited = 0;
    while (page.sockets.length === before && waited < 60000) { world.advance(100); waited += 100; }
    gaps.push(waited);
    last = waited;
  }
  assert.deepEqual(gaps.slice(0, 4), [500, 1000, 2000, 4000]);
  assert.equal(last, 5000);
});

test('a silent connection is given up within seconds and another opened', () => {
  const world = new World();
  const page = joined(world);
  const dead = page.socket;
  world.advance(4500);
  assert.equal(page.sockets.length, 1, 'quiet for less than the limit: kept');
  world.advance(2000);
  assert.equal(dead.readyState, 3);
  assert.equal(page.sockets.length, 2);
  assert.match(page.text('status'), /再接続中/);
});

test('a saved session the game cannot read is given up for a new one', () => {
  const world = new World();
  world.storage.data.set('zunpoko:c0ffee', JSON.stringify({ session: 'garbled', seq: 3, presses: [] }));
  const page = world.open();
  page.socket.accept();
  assert.equal(page.socket.of('hello')[0].session, 'garbled');
  page.socket.receive({ type: 'error', error: 'bad message' });
  page.socket.serverClose();
  world.advance(600);
  welcome(page, { session: 's9' });
  assert.equal(page.socket.of('hello')[0].session, null);
});

test('a connection that never opens is given up too', () => {
  const world = new World();
  const page = world.open();
  world.advance(7000);
  assert.ok(page.sockets.length >= 2);
});

test('a connection kept busy by the clock exchanges is never taken for dead', () => {
  const world = new World();
  const page = joined(world);
  const socket = page.socket;
  world.run(20000);
  assert.equal(page.sockets.length, 1);
  assert.ok(socket.of('clocked').length > 50);
});

test('after failed connections in a row the guest is told what the page knows, and it clears when the game is back',
     async t => {
  // [what the page's own address answers, the notice shown]
  const cases = [[404, 'gone', /新しいコードで始め直した/], [null, 'lost', /試し続けます/], [200, 'lost', /試し続けます/],
                 [503, 'lost', /試し続けます/]];
  for (const [answer, shown, words] of cases) {
    await t.test(String(answer), async () => {
      const world = new World();
      const page = joined(world);
      page.addressAnswer = answer;
      page.socket.serverClose();
      for (let i = 0; i < 5; ++i) { world.advance(5000); page.socket.serverClose(); }
      await settle();
      assert.ok(!page.shown('gone') && !page.shown('lost'), 'five failures: still only reconnecting');
      assert.equal(page.fetches, 0);
      world.advance(5000);
      page.socket.serverClose();
      await settle();
      assert.ok(page.shown(shown), shown);
      assert.ok(!page.shown(shown === 'gone' ? 'lost' : 'gone'));
      assert.match(page.text(shown), words);
      if (shown === 'gone') assert.match(page.text('gone'), /新しいQRコード/);
      assert.match(page.text('status'), /再接続中/, 'and it keeps trying');
      world.advance(5000);
      welcome(page, { letter: 'B' });
      assert.ok(!page.shown('gone') && !page.shown('lost'));
    });
  }
});

test('a link down for 20 s while the game runs on is never taken for a game that ended', async () => {
  const world = new World();
  const page = joined(world);
  page.addressAnswer = null; // the Wi-Fi is gone: nothing answers
  page.socket.serverClose();
  for (let waited = 0; waited < 20000; waited += 500) {
    world.advance(500);
    if (page.socket.readyState === 0) page.socket.serverClose();
    await settle();
    assert.ok(!page.shown('gone'), 'at ' + waited + ' ms');
  }
  assert.ok(page.shown('lost'));
  page.addressAnswer = 200;
  world.advance(5000);
  welcome(page, { letter: 'B' });
  assert.ok(!page.shown('lost'));
  assert.equal(page.text('letter'), 'B');
});

test('a game that refuses the session ("in use") leaves this tab stepped back, not fighting', async () => {
  const world = new World();
  const page = joined(world);
  await settle();
  assert.ok(!page.el('awake').paused);
  page.socket.receive({ type: 'error', error: 'in use' });
  assert.ok(page.el('awake').paused, 'the screen no longer kept on');
  page.socket.serverClose();
  world.advance(20000);
  assert.equal(page.sockets.length, 1, 'no reconnection');
  assert.ok(page.shown('elsewhere'));
  assert.ok(!page.shown('play'));
});

test('a second tab of the same address plays; the first steps back until asked', async t => {
  for (const broadcast of [true, false]) {
    await t.test(broadcast ? 'told by BroadcastChannel' : 'told by a storage event', () => {
      const world = new World();
      const first = joined(world, { broadcast });
      first.tap();
      first.socket.receive({ type: 'ack', seq: 1 });
      const second = world.open({ broadcast });
      world.advance(0);
      assert.ok(first.shown('elsewhere'));
      assert.equal(first.socket.readyState, 3, 'the first tab closed its socket');
      assert.ok(first.el('awake').paused, 'and keeps the screen on no more');
      assert.equal(second.socket.of('hello').length, 0);
      const socket = welcome(second, { session: 's1', acked: 1, letter: 'B' });
      assert.equal(socket.of('hello')[0].session, 's1');
      socket.receive(panel());
      assert.ok(!second.shown('elsewhere'));
      second.tap();
      assert.deepEqual(socket.of('press').map(p => p.seq), [2]);
      world.advance(6000);
      assert.equal(first.sockets.length, 1, 'the stepped-back tab stays away');
      // The guest takes the first tab back: it reads what the second saved, and the second steps back.
      first.el('here').click();
      world.advance(0);
      assert.ok(second.shown('elsewhere'));
      const back = welcome(first, { session: 's1', acked: 1, letter: 'B' });
      assert.equal(back.of('hello')[0].session, 's1');
      assert.deepEqual(back.of('press').map(p => p.seq), [2], 'the press the second tab made and saved');
    });
  }
});
