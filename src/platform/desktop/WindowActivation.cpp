/*
 * Raises a window and gives it the focus, either through the window manager or directly at the X
 * server. ForceActivate looks for Qt's X connection and leaves the job to Qt without one.
 * Otherwise it searches the root window's _NET_SUPPORTED list for _NET_ACTIVE_WINDOW; if it is
 * there, a client message goes out, else stacking order and focus are set by hand.
 */
#include "src/platform/desktop/WindowActivation.h"

#include <cstring>
#include <memory>

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>

namespace {

// Qt's own request carries the time of the last event the program saw: an older focus change by
// another client wins against it, and a window manager may take it for focus stealing.
constexpr uint32_t kSourcePager = 2;

// only_if_exists is 0, so an unknown name is created and XCB_ATOM_NONE means that no reply came.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Whether the running window manager announces _NET_ACTIVE_WINDOW on the root window.
bool ManagerActivates(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t active) {
    const xcb_atom_t supported = Atom(connection, "_NET_SUPPORTED");
    if (supported == XCB_ATOM_NONE || active == XCB_ATOM_NONE) return false;
    // The length counts 32-bit units: at most 4096 atoms, or 16384 bytes, are fetched.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    // Only format 32 can be read as an array of atoms; a property that isn't set comes back with
    // format 0.
    if (!reply || reply->format != 32) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The value's length is in bytes: 240 bytes hold 60 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / static_cast<int>(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i)
        if (atoms[i] == active) return true;
    return false;
}

}  // namespace

void WindowActivation::ForceActivate(QWindow* window) {
    if (!window) return;
    window->raise();
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        window->requestActivate();
        return;
    }
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return;
    const xcb_atom_t active = Atom(connection, "_NET_ACTIVE_WINDOW");
    if (ManagerActivates(connection, screen->root, active)) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = active;
        event.data.data32[0] = kSourcePager;
        event.data.data32[1] = XCB_CURRENT_TIME;
        // Sent to the root with these two masks, as EWMH asks, so that the window manager receives
        // it; event.window still names the window to activate.
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    } else {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection, id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    }
    // xcb buffers requests, so without a flush these could wait until something else sends them.
    xcb_flush(connection);
}
