#pragma once

// Has Qt's X11 backing store send its images to the X server through the
// socket rather than in shared memory. With shared memory, each frame's paint
// must wait for the server to finish reading the last one: a round trip, and
// a wake-up on each side, every frame of the running display. Its changes are
// a few small rectangles, which cost less to send. Call before the
// application is made; an explicit QT_XCB_NO_MITSHM is kept.
void sendImagesThroughTheXSocket();
