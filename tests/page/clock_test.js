'use strict';
// The page's side of the clock exchanges, and the clock its hello names.
const test = require('node:test');
const assert = require('node:assert/strict');
const { World, welcome, joined } = require('./page_world.js');

// Waits for the page's next clock question (or takes the one just asked) and
// answers it delayMs after it was asked (0: in the same instant).
function answer(world, socket, delayMs) {
  let question = socket.of('clock').at(-1);
  while (!question || question.answered) {
    world.advance(1);
    question = socket.of('clock').at(-1);
  }
  question.answered = true;
  world.advance(delayMs);
  socket.receive({ type: 'clock', t0: question.t0, g: 123456 });
  return question;
}

test('every clock answer is reported back with its own round trip, and the exchanges go on', () => {
  const world = new World();
  const page = joined(world);
  const socket = page.socket;
  for (let i = 0; i < 12; ++i) {
    const question = answer(world, socket, 7);
    assert.deepEqual(socket.of('clocked').at(-1), { type: 'clocked', t0: question.t0, g: 123456, t3: question.t0 + 7 });
  }
  assert.equal(socket.of('clocked').length, 12);
});

test('a lost clock answer does not end the exchanges', () => {
  const world = new World();
  const page = joined(world);
  const socket = page.socket;
  const lost = socket.of('clock').at(-1);
  world.advance(2000);
  const again = socket.of('clock').at(-1);
  assert.ok(again.t0 > lost.t0, 'asked again');
  // A late answer to the lost question is no exchange.
  socket.receive({ type: 'clock', t0: lost.t0, g: 1 });
  assert.equal(socket.of('clocked').length, 0);
  answer(world, socket, 5);
  assert.equal(socket.of('clocked').length, 1);
  world.advance(400);
  assert.ok(socket.of('clock').at(-1).t0 > again.t0, 'and on after');
});

test('no round trip of zero or less is reported', () => {
  const world = new World();
  const page = joined(world);
  const socket = page.socket;
  answer(world, socket, 0);
  assert.equal(socket.of('clocked').length, 0);
  answer(world, socket, 1);
  assert.deepEqual(socket.of('clocked').map(m => m.t3 - m.t0), [1]);
});

test('the first exchange on a connection sends the waiting presses at once', () => {
  const world = new World();
  const page = joined(world);
  page.tap();
  page.socket.receive({ type: 'error', error: 'clock unknown' });
  world.advance(100);
  assert.equal(page.socket.of('press').length, 1);
  answer(world, page.socket, 3);
  assert.equal(page.socket.of('press').length, 2);
});

test('a press refused while the game lost the phone\'s clock goes again at the next exchange', () => {
  for (const error of ['clock unknown', 'press from the future']) {
    const world = new World();
    const page = joined(world);
    const socket = page.socket;
    for (let i = 0; i < 3; ++i) answer(world, socket, 3);
    page.tap();
    socket.receive({ type: 'error', error });
    answer(world, socket, 3);
    assert.equal(socket.of('press').length, 2, error);
    assert.ok(page.now() - socket.of('press')[0].t < 500, error + ': sooner than the resend each second');
    answer(world, socket, 3);
    assert.equal(socket.of('press').length, 2, error + ': once');
  }
});

test('each connection begins its exchanges anew; a dropped one stops asking', () => {
  const world = new World();
  const page = joined(world);
  const old = page.socket;
  old.serverClose();
  world.advance(600);
  const asked = old.of('clock').length;
  const socket = welcome(page, { letter: 'B' });
  world.advance(100);
  assert.equal(old.of('clock').length, asked);
  assert.equal(socket.of('clock').length, 1);
});

test('the hello names the clock: timeOrigin, or else the wall clock less the page clock', () => {
  const world = new World({ epoch: 1.7e12 });
  world.advance(2500);
  const withOrigin = world.open({ timeOrigin: 1.7e12 + 2500.25 });
  welcome(withOrigin);
  assert.equal(withOrigin.socket.of('hello')[0].clock, 1.7e12 + 2500.25);

  const without = world.open({ timeOrigin: null });
  world.advance(40);
  const socket = welcome(without, { letter: 'B' });
  assert.equal(socket.of('hello')[0].clock, 1.7e12 + 2500);
  assert.ok(without.shown('choose') || without.shown('play'), 'not a blank page');
});
