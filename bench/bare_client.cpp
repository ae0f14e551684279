// The floor for key latency: a bare X client that does nothing but take the
// time at which each injected key press reaches it. Prints one latency in
// microseconds a line.
// Usage: zunpoko_bare_client [PRESSES]

#include "xtest_injector.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

int main(int argc, char *argv[])
{
    const int presses = argc > 1 ? std::atoi(argv[1]) : 200;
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
    const auto exposeDeadline = std::chrono::steady_clock::now() + 5s;
    pollfd exposeReady{xcb_get_file_descriptor(connection), POLLIN, 0};
    for (bool exposed = false; !exposed;) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_poll_for_event(connection), &std::free);
        if (event) {
            exposed = (event->response_type & 0x7F) == XCB_EXPOSE;
            continue;
        }
        if (xcb_connection_has_error(connection) || std::chrono::steady_clock::now() > exposeDeadline) {
            std::fprintf(stderr, "bare client: the window was never exposed\n");
            return 2;
        }
        poll(&exposeReady, 1, 100);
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

    // The presses cycle through the letters, so that each arrival is matched
    // with its own press even when the server drops one.
    std::vector<std::atomic<std::int64_t>> sent(static_cast<std::size_t>(presses));
    std::array<xcb_keycode_t, 26> letters{};
    std::atomic<int> sentCount{0};
    std::thread injector([&] {
        XTestInjector inject;
        for (char letter = 'a'; letter <= 'z'; ++letter)
            letters[static_cast<std::size_t>(letter - 'a')] = inject.letterKey(letter);
        SteadyTime next = std::chrono::steady_clock::now() + 300ms;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            sleepUntil(next);
            // Published before the press leaves: it may arrive before this thread runs again.
            inject.tap(letters[i % letters.size()], [&](SteadyTime time) {
                sent[i].store(nanoseconds(time));
                sentCount.store(static_cast<int>(i) + 1);
            });
            next += 20ms + std::chrono::microseconds((i * 7919) % 5000);
        }
    });

    int received = 0;
    pollfd connectionReady{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (received < presses) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_poll_for_event(connection), &std::free);
        if (!event) {
            if (xcb_connection_has_error(connection) || poll(&connectionReady, 1, 2000) <= 0)
                break; // a press went astray
            continue;
        }
        if ((event->response_type & 0x7F) != XCB_KEY_PRESS)
            continue;
        const std::int64_t now = nanoseconds(std::chrono::steady_clock::now());
        const auto key = reinterpret_cast<const xcb_key_press_event_t *>(event.get())->detail;
        for (int i = sentCount.load() - 1; i >= 0 && i >= sentCount.load() - 26; --i) {
            if (letters[static_cast<std::size_t>(i) % letters.size()] == key) {
                std::printf("%.1f\n", static_cast<double>(now - sent[static_cast<std::size_t>(i)].load()) / 1000.0);
                break;
            }
        }
        ++received;
    }
    injector.join();
    xcb_disconnect(connection);
    return received == presses ? 0 : 1;
}
