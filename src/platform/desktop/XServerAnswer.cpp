/*
 * Probes Qt's X connection with a request that needs a reply and ends the process when none comes.
 * The probe blocks until the reply arrives or the connection breaks, and it vouches only for that
 * moment, so it belongs right before the call it guards.
 */
#include "src/platform/desktop/XServerAnswer.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

#include <QGuiApplication>

namespace {

xcb_connection_t* QtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

int XServerAnswer::ConnectionSocket() {
    xcb_connection_t* connection = QtConnection();
    return connection ? xcb_get_file_descriptor(connection) : -1;
}

void XServerAnswer::EndUnlessAnswering() {
    xcb_connection_t* connection = QtConnection();
    if (!connection) return;
    // This request changes nothing on the server and has a small reply, which suits a bare round
    // trip.
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const bool answered = reply != nullptr;
    std::free(reply);
    const int error = xcb_connection_has_error(connection);
    if (answered && error == 0) return;
    char line[160];
    const int length = std::snprintf(line, sizeof line,
                                     "The X11 connection to %s broke (xcb error %d, no answer to a round trip): "
                                     "ending at once\n",
                                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "the display", error);
    // Written at once, unbuffered; stdout may hold console lines of the log.
    if (length > 0) (void)::write(STDERR_FILENO, line, std::strlen(line));
    // _exit runs no destructors or atexit handlers and flushes no stdio buffers, so buffered
    // stdout lines would be lost without this.
    std::fflush(stdout);
    ::_exit(EXIT_FAILURE);
}
