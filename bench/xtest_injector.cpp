/*
 * Queues synthetic key events on an X connection of its own and takes the steady-clock time right
 * before the write that sends them. The constructor does the slow round trips once, checking for
 * XTest and finding the key code of each letter, so that tap and tapAll only queue requests and
 * flush them. Both pass through send, which queues, and flush, which takes the time and writes.
 */
#include "xtest_injector.h"

#include <xcb/xtest.h>

#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace {

template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

XTestInjector::XTestInjector()
    : m_connection(xcb_connect(nullptr, nullptr))
{
    // xcb_connect returns a connection object even when it fails, so the failure must be asked for
    // here.
    if (xcb_connection_has_error(m_connection))
        throw std::runtime_error("cannot connect to the X display");
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    m_root = xcb_setup_roots_iterator(setup).data->root;

    const Reply<xcb_test_get_version_reply_t> version(
        xcb_test_get_version_reply(m_connection, xcb_test_get_version(m_connection, 2, 2), nullptr), &std::free);
    if (!version)
        throw std::runtime_error("the X server has no XTest extension");

    // Key codes start at 8 or above by the protocol, so even the full range 8 to 255 gives 248,
    // which fits the one-byte count.
    const xcb_keycode_t first = setup->min_keycode;
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
    const Reply<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(m_connection, xcb_get_keyboard_mapping(m_connection, first, count), nullptr),
        &std::free);
    if (!mapping)
        throw std::runtime_error("cannot read the key map");
    const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKey = mapping->keysyms_per_keycode;
    // The symbols lie in rows of perKey, one row per key code, with the unshifted symbol first.
    // With perKey 7 and first 8, key code 38 is row 30 and its symbol is at index 210. The first
    // key that carries a letter keeps it.
    for (int key = 0; key < count; ++key) {
        const xcb_keysym_t symbol = symbols[key * perKey];
        if (symbol >= 'a' && symbol <= 'z' && m_letters[symbol - 'a'] == 0)
            m_letters[symbol - 'a'] = static_cast<xcb_keycode_t>(first + key);
    }
    for (const xcb_keycode_t key : m_letters) {
        if (key == 0)
            throw std::runtime_error("the key map lacks a letter");
    }
}

XTestInjector::~XTestInjector()
{
    xcb_disconnect(m_connection);
}

void XTestInjector::send(std::uint8_t type, xcb_keycode_t key)
{
    xcb_test_fake_input(m_connection, type, key, XCB_CURRENT_TIME, m_root, 0, 0, 0);
}

SteadyTime XTestInjector::flush(const std::function<void(SteadyTime)> &beforeSend)
{
    // The callback runs between this time and the write, so its own duration counts in
    // lastSendSpan.
    const SteadyTime sent = std::chrono::steady_clock::now();
    if (beforeSend)
        beforeSend(sent);
    xcb_flush(m_connection);
    m_lastSendSpan = std::chrono::steady_clock::now() - sent;
    return sent;
}

SteadyTime XTestInjector::tap(xcb_keycode_t key, const std::function<void(SteadyTime)> &beforeSend)
{
    // xcb only queues a request until the flush, which writes them all.
    send(XCB_KEY_PRESS, key);
    send(XCB_KEY_RELEASE, key);
    return flush(beforeSend);
}

SteadyTime XTestInjector::tapAll(const std::vector<xcb_keycode_t> &keys)
{
    // All presses are queued before the first release, so the keys are held down together.
    for (const xcb_keycode_t key : keys)
        send(XCB_KEY_PRESS, key);
    for (const xcb_keycode_t key : keys)
        send(XCB_KEY_RELEASE, key);
    return flush({});
}

void XTestInjector::activate(xcb_window_t window)
{
    const char name[] = "_NET_ACTIVE_WINDOW";
    const Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr),
        &std::free);
    if (!atom)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom->atom;
    message.data.data32[0] = 2; // from a pager
    message.data.data32[1] = XCB_CURRENT_TIME;
    // A window manager listens on the root window with these masks, so the message goes there and
    // names its target inside.
    xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(m_connection);
}

int XTestInjector::serverProcess() const
{
    // For a local socket the kernel itself knows the process at the other end.
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(xcb_get_file_descriptor(m_connection), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return 0;
    return peer.pid;
}

void sleepUntil(SteadyTime deadline)
{
    // libstdc++'s steady clock is CLOCK_MONOTONIC.
    const auto since = deadline.time_since_epoch();
    // A deadline of 12.5 s becomes 12 s and 500,000,000 ns. Being absolute, it can be reused
    // unchanged after a signal interrupts the sleep.
    timespec target{};
    target.tv_sec = static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
    target.tv_nsec = static_cast<long>((since - std::chrono::seconds(target.tv_sec)).count());
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) { }
}

std::int64_t nanoseconds(SteadyTime time)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}
