#pragma once

#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <functional>
#include <vector>

using SteadyTime = std::chrono::steady_clock::time_point;

// Sends real X key events through the XTest extension, on a connection of its
// own, and tells the steady-clock time just before each was sent.
class XTestInjector
{
public:
    XTestInjector();
    ~XTestInjector();
    XTestInjector(const XTestInjector &) = delete;
    XTestInjector &operator=(const XTestInjector &) = delete;

    // The key code of a letter, 'a' to 'z', in the server's key map.
    xcb_keycode_t letterKey(char letter) const { return m_letters[static_cast<std::size_t>(letter - 'a')]; }

    // A press and its release, sent together so the server never repeats the key.
    // The requests are made first; the time is taken, and handed to beforeSend,
    // just before the one write that sends them.
    SteadyTime tap(xcb_keycode_t key, const std::function<void(SteadyTime)> &beforeSend = {});
    // Presses all keys, then releases them, in one flush.
    SteadyTime tapAll(const std::vector<xcb_keycode_t> &keys);

    // How long the latest send took from its time to the write's return: an
    // upper bound on what the injector itself adds to a measured latency.
    std::chrono::nanoseconds lastSendSpan() const { return m_lastSendSpan; }

    // Asks the window manager to activate a window, as a pager or a user's
    // click would: a window manager refuses an application's own request
    // whose time is older than the last input of another window.
    void activate(xcb_window_t window);

    // The X server's process, when it runs on this machine (0 otherwise).
    int serverProcess() const;

private:
    void send(std::uint8_t type, xcb_keycode_t key);
    SteadyTime flush(const std::function<void(SteadyTime)> &beforeSend);

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    std::array<xcb_keycode_t, 26> m_letters{};
    std::chrono::nanoseconds m_lastSendSpan{0};
};

// Sleeps until an absolute time of the steady clock, so lateness never adds up.
void sleepUntil(SteadyTime deadline);

std::int64_t nanoseconds(SteadyTime time);
