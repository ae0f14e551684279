// The floor of the running display: the simplest X client that shows 26
// running clocks. One raw xcb window of the game's size with 26 cells of the
// lower lines' size at their places; at every tick it works out each clock's
// text and puts only the characters that changed, as ready images, in one
// flush. No toolkit, no painter, no backing store: what showing 26 clocks at
// this rate costs the client and the X server at the least.
// Usage: zunpoko_xcb_floor [--interval MS] (--seconds S | --frames N [--hold])
//   --seconds: runs S seconds, then prints "FRAMES frames".
//   --frames: runs N frames to warm up, then N counted ones between callgrind's
//     zeroing and dumping of its counts ("display-second"); with --hold it
//     prints "start" and "end" around them and waits for a line on standard
//     input after each, so that the X server's counts can be taken alike.

#include "form_layout.h"
#include "players.h"

#include <xcb/xcb.h>

#include <valgrind/callgrind.h>

#include <poll.h>
#include <time.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCharacterWidth = 7;              // about a digit of the panels' font
constexpr std::uint32_t kBackground = 0xC0FFFF; // the running colour
constexpr std::uint32_t kInk = 0x000000;

// A character's image, a bar pattern per digit: enough to differ, nothing to draw.
using Glyph = std::vector<std::uint32_t>;

Glyph glyphOf(int character, int height)
{
    Glyph pixels(std::size_t(kCharacterWidth * height), kBackground);
    for (int y = 2; y < height - 2; ++y) {
        for (int x = 1; x < kCharacterWidth - 1; ++x) {
            if ((x + y * (character + 1)) % 3 == 0)
                pixels[std::size_t(y * kCharacterWidth + x)] = kInk;
        }
    }
    return pixels;
}

std::int64_t nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void sleepUntilNs(std::int64_t deadline)
{
    const timespec at{static_cast<time_t>(deadline / 1'000'000'000), static_cast<long>(deadline % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) { }
}

// Waits for the window's first exposure, for at most twenty seconds.
bool waitForExposure(xcb_connection_t *connection)
{
    const std::int64_t deadline = nowNs() + 20'000'000'000;
    pollfd ready{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (nowNs() < deadline) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            const bool exposed = (event->response_type & 0x7F) == XCB_EXPOSE;
            std::free(event);
            if (exposed)
                return true;
        }
        if (xcb_connection_has_error(connection))
            return false;
        poll(&ready, 1, 50);
    }
    return false;
}

class Floor
{
public:
    explicit Floor(xcb_connection_t *connection)
        : m_connection(connection)
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        m_window = xcb_generate_id(connection);
        const std::uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_EXPOSURE};
        const QSize size = form_layout::kClientSize;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, std::uint16_t(size.width()),
                          std::uint16_t(size.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        m_gc = xcb_generate_id(connection);
        xcb_create_gc(connection, m_gc, m_window, 0, nullptr);
        xcb_map_window(connection, m_window);
        xcb_flush(connection);
        m_depth = screen->root_depth;
        const int height = form_layout::kLowerLine.height();
        for (int c = 0; c < 11; ++c)
            m_glyphs[std::size_t(c)] = glyphOf(c, height);
        for (int n = 1; n <= kPlayerCount; ++n)
            m_cells.push_back(form_layout::kLowerLine.translated(form_layout::panel(n).topLeft()).topLeft());
        m_shown.resize(m_cells.size());
        m_start = nowNs();
    }

    // Shows every clock's time now: only the characters that changed are put.
    void frame()
    {
        const std::int64_t elapsedUs = (nowNs() - m_start) / 1000;
        for (std::size_t n = 0; n < m_cells.size(); ++n) {
            // Each clock started 12 ms after the one before, as the benchmark's players do.
            const std::int64_t us = elapsedUs + std::int64_t(n) * 12'000;
            char text[32];
            std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(us / 1'000'000),
                          static_cast<long long>(us / 1000 % 1000));
            std::string &shown = m_shown[n];
            for (std::size_t i = 0; text[i]; ++i) {
                if (i < shown.size() && shown[i] == text[i])
                    continue;
                const int character = text[i] == '.' ? 10 : text[i] - '0';
                put(m_glyphs[std::size_t(character)], m_cells[n].x() + int(i) * kCharacterWidth, m_cells[n].y());
            }
            shown = text;
        }
        xcb_flush(m_connection);
    }

    // A round trip: the server has handled every request before it.
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

private:
    void put(const Glyph &glyph, int x, int y)
    {
        const int height = form_layout::kLowerLine.height();
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, m_gc, kCharacterWidth, std::uint16_t(height),
                      std::int16_t(x), std::int16_t(y), 0, m_depth, std::uint32_t(glyph.size() * 4),
                      reinterpret_cast<const std::uint8_t *>(glyph.data()));
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_window = 0;
    xcb_gcontext_t m_gc = 0;
    std::uint8_t m_depth = 24;
    std::array<Glyph, 11> m_glyphs;
    std::vector<QPoint> m_cells;
    std::vector<std::string> m_shown;
    std::int64_t m_start = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    int intervalMs = 19, seconds = 0, frames = 0;
    bool hold = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--hold")
            hold = true;
        else if (i + 1 < argc && argument == "--interval")
            intervalMs = std::atoi(argv[++i]);
        else if (i + 1 < argc && argument == "--seconds")
            seconds = std::atoi(argv[++i]);
        else if (i + 1 < argc && argument == "--frames")
            frames = std::atoi(argv[++i]);
    }
    if (intervalMs <= 0 || (seconds <= 0) == (frames <= 0)) {
        std::fprintf(stderr, "usage: zunpoko_xcb_floor [--interval MS] (--seconds S | --frames N [--hold])\n");
        return 2;
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "xcb floor: no X display\n");
        return 2;
    }
    Floor floor(connection);
    if (!waitForExposure(connection)) {
        std::fprintf(stderr, "xcb floor: the window never showed\n");
        return 2;
    }
    const std::int64_t interval = std::int64_t(intervalMs) * 1'000'000;
    std::int64_t next = nowNs();
    auto run = [&](int count) {
        for (int i = 0; i < count; ++i) {
            next += interval;
            sleepUntilNs(next);
            floor.frame();
        }
    };
    if (seconds > 0) {
        const int count = seconds * 1000 / intervalMs;
        run(count);
        std::printf("%d frames\n", count);
        return 0;
    }
    auto waitForGo = [hold](const char *what) {
        if (!hold)
            return;
        std::printf("%s\n", what);
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
    };
    run(frames); // the first frames put every character
    floor.sync();
    waitForGo("start");
    next = nowNs();
    CALLGRIND_ZERO_STATS;
    run(frames);
    floor.sync();
    CALLGRIND_DUMP_STATS_AT("display-second");
    waitForGo("end");
    std::printf("%d frames\n", frames);
    xcb_disconnect(connection);
    return 0;
}
