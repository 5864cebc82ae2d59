/*
 * Finds the answer in two round trips on Qt's X connection: the selection's name becomes an atom,
 * then the atom's owner is asked for. A missing reply counts as no manager.
 */
#include "src/platform/desktop/CompositingManager.h"

#include <cstdlib>

#include <xcb/xcb.h>

#include <QByteArray>
#include <QGuiApplication>

namespace {

// The screen number of the display name ("host:display.screen"), 0 without one.
int screenOfDisplay() {
    // The dot is looked for after the last colon, so dots in a host name don't count:
    // "my.host:0.1" gives 1 and ":0" gives 0.
    const QByteArray name = qgetenv("DISPLAY");
    const int colon = name.lastIndexOf(':');
    const int dot = name.indexOf('.', colon < 0 ? 0 : colon);
    if (colon < 0 || dot < 0) return 0;
    bool ok = false;
    const int screen = name.mid(dot + 1).toInt(&ok);
    return ok && screen >= 0 ? screen : 0;
}

}  // namespace

bool CompositingManager::isRunning() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return true;
    xcb_connection_t* connection = x11->connection();
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(screenOfDisplay());
    // The 1 is only_if_exists, so asking creates no atom on the server.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 1, static_cast<uint16_t>(selection.size()), selection.constData()),
        nullptr);
    // An atom nobody ever interned has no owner either.
    const xcb_atom_t name = atom ? atom->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    // The caller owns xcb replies and releases them with free, which accepts null.
    std::free(atom);
    if (name == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, name), nullptr);
    const bool running = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return running;
}
