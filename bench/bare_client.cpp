// The floor for the game's figures: a bare X client that does nothing but take
// the time at which each injected key press reaches it, on the same schedule of
// timed rounds as the game. Prints one line a press:
//   ROUND PLAYER start|stop SENT_NS RECEIVED_NS
// and, for a press that never arrived, RECEIVED_NS is -1.
// Usage: zunpoko_bare_client ROUNDS [--first ROUND] [--quick]   (from round 0 unless --first)

#include "schedule.h"
#include "xtest_injector.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Event = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;

// Waits for an event until the deadline; null when none came.
Event nextEvent(xcb_connection_t *connection, SteadyTime deadline)
{
    pollfd ready{xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        Event event(xcb_poll_for_event(connection), &std::free);
        if (event || xcb_connection_has_error(connection))
            return event;
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return Event(nullptr, &std::free);
        poll(&ready, 1, static_cast<int>(left.count()) + 1);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 1;
    int first = 0;
    bool quick = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[i], "--first") == 0 && i + 1 < argc)
            first = std::atoi(argv[++i]);
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "bare client: no X display\n");
        return 2;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK;
    const std::uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask, values);
    xcb_map_window(connection, window);
    xcb_flush(connection);

    // The window is shown once it is exposed; a display that never exposes it
    // ends the run rather than hanging it.
    const SteadyTime exposeDeadline = std::chrono::steady_clock::now() + 5s;
    for (bool exposed = false; !exposed;) {
        const Event event = nextEvent(connection, exposeDeadline);
        if (!event) {
            std::fprintf(stderr, "bare client: the window was never exposed\n");
            return 2;
        }
        exposed = (event->response_type & 0x7F) == XCB_EXPOSE;
    }
    // Keys go to the focused window: wait until this one has the focus.
    for (int attempt = 0; attempt < 100; ++attempt) {
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
        if (focus && focus->focus == window)
            break;
        std::this_thread::sleep_for(20ms);
    }

    XTestInjector inject;
    std::array<xcb_keycode_t, schedule::kPlayers> letters{};
    for (char letter = 'a'; letter <= 'z'; ++letter)
        letters[static_cast<std::size_t>(letter - 'a')] = inject.letterKey(letter);

    for (int round = first; round < first + rounds; ++round) {
        const std::vector<schedule::Press> plan = schedule::round(round, quick);
        // A press's send time, published before it leaves: it may arrive
        // before the injecting thread runs again.
        std::vector<std::atomic<std::int64_t>> sent(plan.size());
        std::thread injector([&] {
            const SteadyTime begin = std::chrono::steady_clock::now() + 100ms;
            for (std::size_t i = 0; i < plan.size(); ++i) {
                sleepUntil(begin + plan[i].at);
                inject.tap(letters[static_cast<std::size_t>(plan[i].player - 1)],
                           [&](SteadyTime time) { sent[i].store(nanoseconds(time)); });
            }
        });
        // Each arrival is the earliest press of its letter not yet arrived.
        std::vector<std::int64_t> received(plan.size(), -1);
        const SteadyTime deadline = std::chrono::steady_clock::now() + 100ms + plan.back().at + 2s;
        for (std::size_t arrived = 0; arrived < plan.size();) {
            const Event event = nextEvent(connection, deadline);
            if (!event)
                break;
            if ((event->response_type & 0x7F) != XCB_KEY_PRESS)
                continue;
            const std::int64_t now = nanoseconds(std::chrono::steady_clock::now());
            const auto key = reinterpret_cast<const xcb_key_press_event_t *>(event.get())->detail;
            for (std::size_t i = 0; i < plan.size(); ++i) {
                if (received[i] < 0 && letters[static_cast<std::size_t>(plan[i].player - 1)] == key) {
                    received[i] = now;
                    ++arrived;
                    break;
                }
            }
        }
        injector.join();
        for (std::size_t i = 0; i < plan.size(); ++i) {
            std::printf("%d %d %s %lld %lld\n", round, plan[i].player, plan[i].start ? "start" : "stop",
                        static_cast<long long>(sent[i].load()), static_cast<long long>(received[i]));
        }
    }
    xcb_disconnect(connection);
    return 0;
}
