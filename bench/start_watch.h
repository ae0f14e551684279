#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

// The X connection's view of the shipped game starting: when its window first
// shows, on three rows across it, what the bench's own window shows.
class StartWatch
{
public:
    StartWatch();
    ~StartWatch();
    StartWatch(const StartWatch &) = delete;
    StartWatch &operator=(const StartWatch &) = delete;

    // The top-level window of a process, once the window manager lists it (0 before).
    xcb_window_t windowOf(int pid);
    // The pixels of three rows across a window's client area: empty until it is viewable.
    std::vector<std::uint32_t> rows(xcb_window_t window);

private:
    xcb_atom_t atom(const char *name);
    std::vector<std::uint32_t> property(xcb_window_t window, xcb_atom_t name);

    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_clientList = XCB_NONE;
    xcb_atom_t m_pidAtom = XCB_NONE;
};
