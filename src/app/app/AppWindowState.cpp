/*
 * Tracks open dialogs in registration order and ties the first one's position to the main
 * window's. Registering or unregistering a dialog switches the window's panels and clears the
 * follow flag, so following starts only once recordDialogOffset has found the first dialog's
 * centre over the window. moveDialogWithMainWindow then reapplies the offset stored there.
 */
#include "src/app/app/AppWindowState.h"

#include <QMetaObject>
#include <QScreen>

#include "src/platform/component/CFramelessWidget.h"

namespace {
// Normalizing the signature makes its spacing irrelevant; a null object yields false.
bool hasMethod(const QObject* object, const char* signature) {
    return object && object->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature)) >= 0;
}

// The main window's panels: disabled while a dialog is open. Windows without these slots
// (the start-up shell) are left alone.
void setMainWindowEnabled(QWidget* window, bool enabled) {
    if (hasMethod(window, "onLoadModelStateSlt(bool,bool)")) {
        QMetaObject::invokeMethod(window, "onLoadModelStateSlt", Qt::DirectConnection, Q_ARG(bool, !enabled),
                                  Q_ARG(bool, false));
    }
    if (hasMethod(window, "setPlayerEnabled(bool)")) {
        QMetaObject::invokeMethod(window, "setPlayerEnabled", Qt::DirectConnection, Q_ARG(bool, enabled));
    }
}
}  // namespace

void AppWindowState::setPanels(IAppPanels* panels) {
    if (mHooks.setPanels) mHooks.setPanels(panels);
}

void AppWindowState::registerDialog(QWidget* dialog) {
    QWidget* main = mainWindow();
    if (!dialog) return;
    if (!mDialogs.contains(dialog)) mDialogs.append(dialog);
    if (!mDialogs.isEmpty() && main) {
        mDialogOffset = main->pos() - dialog->pos();
        setMainWindowEnabled(main, false);
    }
    mDialogOverMain = false;
}

void AppWindowState::unregisterDialog(QWidget* dialog) {
    QWidget* main = mainWindow();
    // Entries of destroyed dialogs turn null by themselves; left in, they would keep the list from
    // becoming empty and the panels disabled.
    mDialogs.removeAll(nullptr);
    const auto at = mDialogs.indexOf(dialog);
    if (at >= 0) mDialogs.removeAt(at);
    if (mDialogs.isEmpty() && main) setMainWindowEnabled(main, true);
    mDialogOverMain = false;
}

void AppWindowState::recordDialogOffset() {
    QWidget* main = mainWindow();
    mDialogs.removeAll(nullptr);
    if (mDialogs.isEmpty() || !main) return;
    QWidget* first = mDialogs.first();
    mDialogOffset = main->pos() - first->pos();
    mDialogOverMain =
        first->screen() == main->screen() && main->geometry().contains(first->geometry().center());
}

void AppWindowState::moveDialogWithMainWindow() {
    QWidget* main = mainWindow();
    mDialogs.removeAll(nullptr);
    if (mDialogs.isEmpty() || !main) return;
    QWidget* first = mDialogs.first();
    // The window's current geometry is tested, so a jump that leaves the dialog's centre outside
    // it moves nothing.
    if (!mDialogOverMain || !main->geometry().contains(first->geometry().center())) return;
    if (first->screen() != main->screen()) {
        if (auto* frameless = qobject_cast<CFramelessWidget*>(first)) {
            frameless->initMoveLastPoint();
            frameless->setCurScreen(main->screen());
        }
    }
    // With the window at (100,100) and the dialog at (300,250) the offset is (-200,-150); a window
    // moved to (150,100) puts the dialog at (350,250).
    first->move(main->pos() - mDialogOffset);
}

void AppWindowState::initMoveDialogPos() {
    QWidget* main = mainWindow();
    mDialogs.removeAll(nullptr);
    if (mDialogs.isEmpty() || !main) return;
    QWidget* first = mDialogs.first();
    // A window 1000 wide at x 100 puts a dialog 400 wide at x 400.
    first->move(main->x() + (main->width() - first->width()) / 2,
                main->y() + (main->height() - first->height()) / 2);
}
