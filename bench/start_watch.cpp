/*
 * Looks at another process's window through an X connection of its own. The constructor fetches
 * the atoms and the root window that the lookups need; a caller then finds a window by process id
 * and reads its pixels, repeating both until they give something. Each request waits for its
 * reply, and a failed one comes back as an empty result.
 */
#include "start_watch.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Heights in pixels from the window's top; with the width below, they require a window at least
// 800 by 331.
constexpr int kRows[] = {60, 200, 330};
constexpr std::uint16_t kWidth = 800;

// Replies from xcb are allocated with malloc, so they must be released with free.
template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

StartWatch::StartWatch()
    : m_connection(xcb_connect(nullptr, nullptr))
{
    m_clientList = atom("_NET_CLIENT_LIST");
    m_pidAtom = atom("_NET_WM_PID");
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
}

StartWatch::~StartWatch()
{
    xcb_disconnect(m_connection);
}

xcb_window_t StartWatch::windowOf(int pid)
{
    // The list is fetched afresh on each call, as windows come and go; one without a process id is
    // passed over.
    for (const xcb_window_t window : property(m_root, m_clientList)) {
        const std::vector<std::uint32_t> owner = property(window, m_pidAtom);
        if (!owner.empty() && static_cast<int>(owner[0]) == pid)
            return window;
    }
    return 0;
}

std::vector<std::uint32_t> StartWatch::rows(xcb_window_t window)
{
    std::vector<std::uint32_t> pixels;
    for (const int y : kRows) {
        const Reply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(m_connection,
                                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0,
                                              static_cast<std::int16_t>(y), kWidth, 1, ~0u),
                                nullptr),
            &std::free);
        // The server refuses the image while the window is not viewable, which leaves no reply.
        // One failed row drops the rows already read, so the result is either three full rows or
        // empty.
        if (!image || image->depth < 24)
            return {};
        const auto *data = reinterpret_cast<const std::uint32_t *>(xcb_get_image_data(image.get()));
        pixels.insert(pixels.end(), data, data + kWidth);
    }
    return pixels;
}

xcb_atom_t StartWatch::atom(const char *name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(m_connection,
                              xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : XCB_NONE;
}

// The length asked for counts 32-bit units, so at most 4096 values are returned.
std::vector<std::uint32_t> StartWatch::property(xcb_window_t window, xcb_atom_t name)
{
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return {};
    const auto *values = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    // For this format the value length is in bytes, four to a value.
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}
