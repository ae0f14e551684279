'use strict';
// A press made on the phone is acted on, or the guest is told.
const test = require('node:test');
const assert = require('node:assert/strict');
const { World, welcome, joined } = require('./page_world.js');

const pressesOf = socket => socket.of('press');
const seqs = socket => pressesOf(socket).map(press => press.seq);

test('a second touch before the first is acknowledged is kept and sent', () => {
  const world = new World();
  const page = joined(world);
  page.tap();
  world.advance(300);
  page.tap();
  assert.deepEqual(seqs(page.socket), [1, 2]);
  assert.deepEqual(pressesOf(page.socket).map(press => press.t), [0, 300]);
  assert.equal(page.vibrations, 2);
});

test('a lost press is sent again until acknowledged, then no more', () => {
  const world = new World();
  const page = joined(world);
  page.tap();
  world.advance(2100);
  assert.deepEqual(seqs(page.socket), [1, 1, 1]);
  page.socket.receive({ type: 'ack', seq: 1 });
  world.advance(3000);
  assert.equal(pressesOf(page.socket).length, 3);
});

test('what a press did: late and ignored are told, briefly', () => {
  const world = new World();
  const page = joined(world);
  for (const [result, shown] of [['late', /遅延/], ['ignored', /無効/], ['started', /^$/], ['stopped', /^$/]]) {
    page.tap();
    const seq = pressesOf(page.socket).at(-1).seq;
    page.socket.receive({ type: 'done', seq, result });
    assert.match(page.text('play-note'), shown, result);
    world.advance(3100);
    assert.equal(page.text('play-note'), '', result);
    world.advance(1000);
    // done settles the press: it is not sent again.
    assert.equal(pressesOf(page.socket).filter(press => press.seq === seq).length, 1, result);
  }
});

test('after a reconnect presses never reuse a sequence number the game acted on', () => {
  const world = new World();
  const page = joined(world);
  page.tap();
  page.socket.serverClose();
  world.advance(600);
  // The game acted on presses the page never heard acknowledged (another tab, a lost save).
  const socket = welcome(page, { session: 's1', acked: 7, letter: 'B' });
  assert.deepEqual(seqs(socket), [], 'press 1 is acked by 7');
  page.tap();
  assert.deepEqual(seqs(socket), [8]);
});

test('only one touch at a time presses', async t => {
  const cases = [
    ['a second finger while one rests', page => { page.pointer('pointerdown', { pointerId: 1 });
                                                  page.pointer('pointerdown', { pointerId: 2, isPrimary: false }); }, [1]],
    ['a second finger after the first lifted', page => { page.tap({ pointerId: 1 }); page.tap({ pointerId: 2 }); }, [1, 2]],
    ['a resting thumb, then taps of another finger', page => {
      page.pointer('pointerdown', { pointerId: 1 });
      page.tap({ pointerId: 2, isPrimary: false }); page.tap({ pointerId: 3, isPrimary: false }); }, [1]],
    ['a second finger counted as primary while one rests', page => { page.pointer('pointerdown', { pointerId: 1 });
                                                                     page.tap({ pointerId: 2 }); }, [1]],
    ['a palm', page => page.tap({ width: 200, height: 160 }), []],
    ['a thumb pressed flat', page => page.tap({ width: 80, height: 70 }), [1]],
    // Nothing tells fingers of one frame apart without waiting for a later event: the first presses.
    ['a pinch: two fingers landing together', page => page.together({ pointerId: 1 }, { pointerId: 2, isPrimary: false }), [1]],
    ['a palm of three contacts', page => page.together({ pointerId: 1, width: 150, height: 130 },
                                                        { pointerId: 2, isPrimary: false }, { pointerId: 3, isPrimary: false }), []],
    ['a pinch, lifted, then a tap', page => {
      page.together({ pointerId: 1 }, { pointerId: 2, isPrimary: false });
      page.pointer('pointerup', { pointerId: 1 }); page.pointer('pointerup', { pointerId: 2 });
      page.tap({ pointerId: 3 }); }, [1, 2]],
    ['a touch that is not the primary one', page => page.tap({ isPrimary: false }), []],
    ['a mouse\'s main button', page => page.tap({ pointerType: 'mouse' }), [1]],
    ['a right click', page => page.tap({ pointerType: 'mouse', button: 2 }), []],
    ['a middle click', page => page.tap({ pointerType: 'mouse', button: 1 }), []],
    ['a pen\'s barrel button', page => page.tap({ pointerType: 'pen', button: 2 }), []],
    ['the first finger cancelled, then another', page => {
      page.pointer('pointerdown', { pointerId: 1 }); page.pointer('pointercancel', { pointerId: 1 });
      page.tap({ pointerId: 2 }); }, [1, 2]],
    ['the page hidden with a finger down, then a tap', page => {
      page.pointer('pointerdown', { pointerId: 1 }); page.setHidden(true); page.setHidden(false);
      page.tap({ pointerId: 5 }); }, [1, 2]],
  ];
  for (const [name, act, expected] of cases) {
    await t.test(name, () => {
      const world = new World();
      const page = joined(world);
      act(page);
      assert.deepEqual(seqs(page.socket), expected);
    });
  }
});

test('a press is sent from its pointerdown\'s own handler, before any timer or later event', () => {
  const world = new World();
  const page = joined(world);
  world.advance(500);
  // Dispatched alone: no timer runs after it (an engine may hold them back until the finger lifts).
  page.dispatchPointer('pointerdown', { pointerId: 1, timeStamp: 432.5 });
  assert.deepEqual(pressesOf(page.socket).map(p => p.t), [432.5]);
});

test('every press keeps the browser from its own handling (no zoom, no selection)', () => {
  const world = new World();
  const page = joined(world);
  assert.ok(page.pointer('pointerdown', { pointerId: 1 }).defaultPrevented);
  assert.ok(page.pointer('pointerdown', { pointerId: 2 }).defaultPrevented);
  for (const type of ['gesturestart', 'gesturechange'])
    assert.ok(page.document.dispatch(type, {}).defaultPrevented, type);
  assert.ok(page.document.dispatch('touchmove', { touches: [{}, {}] }).defaultPrevented);
  assert.ok(!page.document.dispatch('touchmove', { touches: [{}] }).defaultPrevented);
});

test('presses saved before a reload are sent after it on the new clock', () => {
  const world = new World();
  const first = joined(world);
  world.advance(1000);
  first.tap();                     // t = 1000 on the first page's clock
  first.close();
  world.advance(4000);
  const second = world.open();     // its clock starts 5000 ms later
  const socket = welcome(second, { session: 's1', acked: 0, round: 1, letter: 'B' });
  assert.deepEqual(socket.of('hello')[0].session, 's1');
  assert.deepEqual(pressesOf(socket), [{ type: 'press', letter: 'B', seq: 1, round: 1, t: 1000 - 5000 }]);
  socket.receive({ type: 'ack', seq: 1 });
  second.tap();
  assert.equal(pressesOf(socket).at(-1).seq, 2);
});

test('a phone that stalls between its start and its stop and is reloaded still stops, and plays on', () => {
  const world = new World();
  const first = joined(world);
  first.tap();                                   // start, acknowledged
  first.socket.receive({ type: 'ack', seq: 1 });
  world.advance(2000);
  first.tap();                                   // stop, its connection stalled: never acknowledged
  world.advance(7000);
  assert.match(first.text('status'), /再接続中/, 'the silent connection is given up');
  first.close();
  const second = world.open();
  const socket = welcome(second, { session: 's1', acked: 1, round: 1, letter: 'B' });
  assert.deepEqual(pressesOf(socket).map(p => [p.seq, p.t]), [[2, 2000 - 9000]]);
  socket.receive({ type: 'done', seq: 2, result: 'stopped' });
  world.advance(3000);
  assert.equal(pressesOf(socket).length, 1, 'not sent again once done');
  // Even a game that lost presses (a gap) or refuses one moves on: the next press acts.
  second.tap();
  socket.receive({ type: 'error', error: 'out of order', of: 'press', seq: 3 });
  assert.match(second.text('play-note'), /届きませんでした/);
  world.advance(2000);
  second.tap();
  assert.deepEqual(pressesOf(socket).slice(1).map(p => p.seq), [3, 4]);
});

test('presses for a letter the phone no longer holds are dropped and the guest told', () => {
  const world = new World();
  const first = joined(world);
  first.tap();
  first.close();
  const second = world.open();
  const socket = welcome(second, { session: 's2', acked: 0, letter: null });
  assert.deepEqual(pressesOf(socket), []);
  assert.match(second.text('play-note'), /届きませんでした/);
  world.advance(3000);
  assert.deepEqual(pressesOf(socket), []);
});

test('a press beyond what may wait is not silently dropped', () => {
  const world = new World();
  const page = joined(world);
  for (let i = 0; i < 16; ++i) page.tap();
  page.tap();
  assert.equal(new Set(seqs(page.socket)).size, 16);
  assert.match(page.text('play-note'), /待っています/);
});

test('a saved press beyond the saved sequence number is never reused', () => {
  const world = new World();
  world.storage.data.set('zunpoko:c0ffee', JSON.stringify({ session: 's1', seq: 2,
    presses: [{ seq: 5, letter: 'B', round: 1, t: 10, o: 1.7e12 }] }));
  const page = world.open();
  const socket = welcome(page, { session: 's1', acked: 0, letter: 'B' });
  page.tap();
  assert.deepEqual(seqs(socket), [5, 6]);
});

test('a store that throws still lets the phone play', () => {
  const world = new World();
  world.storage.broken = true;
  const page = joined(world);
  page.tap();
  assert.deepEqual(seqs(page.socket), [1]);
});

test('saved state of another shape is no reason for a blank page', () => {
  for (const saved of ['not json', '[1,2]', '{"seq":-3,"presses":[{"seq":"x"}],"session":5}', 'null']) {
    const world = new World();
    world.storage.data.set('zunpoko:c0ffee', saved);
    const page = world.open();
    const socket = welcome(page, { letter: 'B' });
    assert.equal(socket.of('hello')[0].session, null, saved);
    page.tap();
    assert.deepEqual(seqs(socket), [1], saved);
  }
});

test('a refusal drops only the press it names', () => {
  const world = new World();
  const page = joined(world);
  const socket = page.socket;
  page.tap();
  world.advance(500);
  page.tap();
  // A refused clock report, or a refusal of a press no longer waiting, drops none.
  socket.receive({ type: 'error', error: 'out of order', of: 'clocked' });
  socket.receive({ type: 'error', error: 'out of order' });
  socket.receive({ type: 'error', error: 'out of order', of: 'press', seq: 7 });
  assert.equal(page.text('play-note'), '');
  world.advance(1000);
  assert.deepEqual([...new Set(pressesOf(socket).map(p => p.seq))], [1, 2]);
  socket.receive({ type: 'error', error: 'out of order', of: 'press', seq: 2 });
  assert.match(page.text('play-note'), /届きませんでした/);
  const sent = pressesOf(socket).length;
  world.advance(1000);
  assert.deepEqual(pressesOf(socket).slice(sent).map(p => p.seq), [1], 'the first still waits; the second is gone');
});
