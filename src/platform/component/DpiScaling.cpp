/*
 * Follows one screen and signals its scale when that changes. Choosing a screen, a change of its
 * dots per inch and its removal all lead to onDpiChanged, which compares the new scale with the
 * stored one, so moving between screens of equal scale stays silent.
 */
#include "src/platform/component/DpiScaling.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

DpiScaling::DpiScaling(bool fromCursor, QObject* parent) : QObject(parent) {
    QScreen* screen = fromCursor ? screenAt(QCursor::pos()) : QGuiApplication::primaryScreen();
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &DpiScaling::onScreenRemoved);
    // Stored before setCurScreen so that the comparison there finds no difference and nothing is
    // emitted during construction.
    mScale = scaleOf(screen);
    setCurScreen(screen);
}

QScreen* DpiScaling::getCurScreen() const {
    // Can still be null when there is no screen at all, which is why the rectangle getters check
    // it.
    return mScreen ? mScreen.data() : QGuiApplication::primaryScreen();
}

QRect DpiScaling::getCurScreenRect() const {
    QScreen* screen = getCurScreen();
    return screen ? screen->geometry() : QRect();
}

QRect DpiScaling::getCurScreenAvailableRect() const {
    QScreen* screen = getCurScreen();
    return screen ? screen->availableGeometry() : QRect();
}

double DpiScaling::scaleOf(const QScreen* screen) {
    if (!screen) return 1.0;
    const double dpi = screen->logicalDotsPerInch();
    // 96 dots per inch is scale 1, so 144 gives 1.5.
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

QScreen* DpiScaling::screenAt(const QPoint& point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    return screen ? screen : QGuiApplication::primaryScreen();
}

void DpiScaling::setCurScreen(QScreen* screen) {
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen != mScreen) {
        // Without this, a screen no longer followed would go on triggering onDpiChanged.
        disconnect(mDpiConnection);
        mScreen = screen;
        if (screen)
            mDpiConnection =
                connect(screen, &QScreen::logicalDotsPerInchChanged, this, &DpiScaling::onDpiChanged);
    }
    onDpiChanged();
}

void DpiScaling::onDpiChanged() {
    const double scale = scaleOf(getCurScreen());
    if (qFuzzyCompare(scale, mScale)) return;
    mScale = scale;
    emit dpiScalingChange(mScale);
}

void DpiScaling::onScreenRemoved(QScreen* screen) {
    if (screen == mScreen) setCurScreen(QGuiApplication::primaryScreen());
}
