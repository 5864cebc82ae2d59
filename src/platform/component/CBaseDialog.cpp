/*
 * Runs a modal dialog on a nested event loop. exec shows the window and waits; done stores the
 * result and closes it, the base class's closeEvent then calls widgetClose, and that ends the loop
 * so exec can return. Escape takes the same path with -1.
 */
#include "src/platform/component/CBaseDialog.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QScreen>

CBaseDialog::CBaseDialog(QWidget* parent) : CFramelessWidget(parent) {
    setWindowFlags(windowFlags() | Qt::Dialog);
    setAttribute(Qt::WA_ShowModal, true);
}

CBaseDialog::~CBaseDialog() {
    if (mLoop) mLoop->quit();
}

void CBaseDialog::setMaxAndCloseHide(bool hide) {
    mKeyCloseHidden = hide;
    setDisWidgetSizeChange(hide);
}

void CBaseDialog::setFromScreen(QScreen* screen) {
    if (!screen) return;
    // Set first, so any rescale this triggers has resized the dialog before its width and height
    // are read.
    setCurScreen(screen);
    const QRect area = screen->availableGeometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

int CBaseDialog::exec() {
    prepareExec();
    mResult = -1;
    if (mLoop) return -1;
    show();
    raise();
    QPointer<CBaseDialog> guard(this);
    // The loop lives on this stack frame, not under the dialog: deleting the dialog while it
    // runs cannot free the loop under its own feet.
    QEventLoop loop;
    mLoop = &loop;
    loop.exec(QEventLoop::DialogExec);
    if (!guard) return -1;
    mLoop = nullptr;
    return mResult;
}

void CBaseDialog::done(int result) {
    // Stored before close, because closing ends the loop and exec then reads it.
    mResult = result;
    close();
}

void CBaseDialog::widgetClose() {
    if (mLoop) mLoop->quit();
}

void CBaseDialog::subKeyEvent(QKeyEvent* event) {
    if (event->type() == QEvent::KeyPress && event->key() == Qt::Key_Escape && !mKeyCloseHidden) done(-1);
}
