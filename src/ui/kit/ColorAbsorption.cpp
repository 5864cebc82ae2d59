/*
 * Lets the user pick a colour from photographs of the screens. pickColor takes the photographs,
 * shows one in a cover window and blocks in that window's exec. Meanwhile onMouse follows the
 * pointer from screen to screen, a timer refreshes the magnified sample, and finish ends exec with
 * 1 for a pick or 0 for a cancel. A non-null mSampler marks a run in progress, and the mCurrent
 * fields describe one screen and must change together, through makeCurrent.
 */
#include "src/ui/kit/ColorAbsorption.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/VirColorWidget.h"

ColorAbsorption::ColorAbsorption() {
    mTimer.setInterval(30);
    connect(&mTimer, &QTimer::timeout, this, &ColorAbsorption::onXiseTimeOutSlt);
}

ColorAbsorption::~ColorAbsorption() {
    releaseRun();
    delete mSampler.data();
}

bool ColorAbsorption::isAvailable() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QString ColorAbsorption::unavailableMessage() {
    return tr("Picking a colour from the screen is not available on this desktop.");
}

// The pixmap is converted to an image once per screen change, so that the timer's samples can read
// single pixels without converting it again.
void ColorAbsorption::makeCurrent(const ScreenShot& shot) {
    mCurrentRect = shot.geometry;
    mCurrentShot = shot.shot;
    mCurrentImage = shot.shot.toImage();
    mCurrentScreen = shot.screen;
    mCurrentScale = shot.scale;
}

bool ColorAbsorption::pickColor(QWidget* cursorWidget, const QList<QScreen*>& screens, QColor* colour) {
    // exec below keeps processing events, so a second call can arrive during a run; it is refused
    // here while mSampler is set.
    if (!isAvailable() || mSampler) return false;
    mCursorWidget = cursorWidget;
    mScreenShots.clear();
    const QPoint pointer = QCursor::pos();
    for (QScreen* screen : screens) {
        if (!screen) continue;
        ScreenShot shot;
        shot.screen = screen;
        shot.shot = screen->grabWindow(0);
        shot.geometry = screen->geometry();
        // 96 dots per inch counts as scale 1.0, so a screen reporting 144 gets 1.5.
        shot.scale = screen->logicalDotsPerInch() / 96.0;
        if (!shot.shot.isNull()) mScreenShots.append(shot);
    }
    // Nothing could be photographed: there is nothing to sample, and a cover window over no
    // screen could never be clicked.
    if (mScreenShots.isEmpty()) return false;
    for (const ScreenShot& shot : mScreenShots) {
        if (shot.geometry.contains(pointer)) {
            makeCurrent(shot);
            break;
        }
    }
    // When the pointer is on none of the photographed screens, the first photograph is used, so
    // the cover window still has a picture and a place.
    if (mCurrentShot.isNull() && !mScreenShots.isEmpty()) makeCurrent(mScreenShots.first());
    mPointerX = pointer.x();
    mPointerY = pointer.y();

    auto* sampler = new VirColorWidget(mCurrentShot, mCurrentRect, false, nullptr);
    sampler->setOwner(this);
    sampler->setScreen(mCurrentShot, mCurrentRect, mCurrentScale);
    mSampler = sampler;
    if (mCursorWidget) {
        // The hot spot grows with the picture: at scale 1.5 it is (3, 30), which keeps it on the
        // same part of the drawing.
        mCursorWidget->setCursor(QCursor(svg2Pixmap(QStringLiteral(":/res/svg/xiguan.svg"), mCurrentScale),
                                         static_cast<int>(2 * mCurrentScale), static_cast<int>(20 * mCurrentScale)));
    }
    // A screen that goes away during the run ends it as a cancel.
    const QMetaObject::Connection removed =
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen*) { finish(true); });
    // Queued, so that the window is shown and takes its grabs once exec has its event loop
    // running.
    QMetaObject::invokeMethod(this, "checkVirWidget", Qt::QueuedConnection);

    // Whatever ends the run (a click, Escape, a removed screen, an exception), the grabs go.
    struct RunGuard {
        ColorAbsorption* owner;
        QMetaObject::Connection connection;
        ~RunGuard() {
            QObject::disconnect(connection);
            owner->releaseRun();
        }
    } guard{this, removed};
    const int result = sampler->exec();
    // Code 1 comes from finish(false). After any other result the caller's *colour is left as it
    // was.
    if (result == 1) {
        *colour = mSampledColour;
        return true;
    }
    return false;
}

void ColorAbsorption::releaseRun() {
    mTimer.stop();
    if (mSampler) {
        mSampler->releaseMouse();
        mSampler->releaseKeyboard();
        mSampler->hide();
        // Deletion waits for the event loop, while the pointer is cleared at once, so the next
        // pickColor can start straight away.
        mSampler->deleteLater();
        mSampler = nullptr;
    }
    if (mCursorWidget) mCursorWidget->setCursor(Qt::ArrowCursor);
}

void ColorAbsorption::checkVirWidget() {
    // The run may already be over when this queued call arrives.
    if (!mSampler) return;
    mSampler->show();
    if (mSampler->geometry() != mCurrentRect) mSampler->setGeometry(mCurrentRect);
    mSampler->raise();
    mSampler->activateWindow();
    mSampler->grabMouse();
    mSampler->grabKeyboard();
}

void ColorAbsorption::onMouse(int x, int y, bool click, bool right) {
    if (!mSampler) return;
    // The screen is switched before any sampling, so the sample is read from the photograph that
    // contains the point. A point on no photographed screen leaves the current one in place.
    if (!mSampler->screenRect().contains(x, y)) {
        for (const ScreenShot& shot : mScreenShots) {
            if (!shot.geometry.contains(x, y)) continue;
            makeCurrent(shot);
            mSampler->setCurScreen(shot.screen);
            mSampler->setScreen(shot.shot, shot.geometry, shot.scale);
            mSampler->move(shot.geometry.topLeft());
            // Moving the grabbing window keeps its grabs on X11; take them again all the same.
            mSampler->grabMouse();
            mSampler->grabKeyboard();
            break;
        }
    }
    mPointerX = x;
    mPointerY = y;
    if (click) {
        mTimer.stop();
        // Sampling here takes the colour at the click itself and not at the last timer tick. A
        // right click samples too, but finish then reports a cancel and pickColor drops the
        // colour.
        sampleAtPointer();
        finish(right);
        return;
    }
    // Starting a running timer restarts its interval, so a quick stream of moves could hold back
    // the magnifier; only an idle timer is started.
    if (!mTimer.isActive()) mTimer.start();
}

void ColorAbsorption::onXiseTimeOutSlt() {
    sampleAtPointer();
}

void ColorAbsorption::sampleAtPointer() {
    // Global coordinates become positions in the photograph: on a screen starting at x 1920,
    // pointer x 2000 gives 80. A point outside keeps the last sampled colour.
    const int lx = mPointerX - mCurrentRect.x();
    const int ly = mPointerY - mCurrentRect.y();
    if (QRect(0, 0, mCurrentRect.width(), mCurrentRect.height()).contains(lx, ly) &&
        mCurrentImage.rect().contains(lx, ly)) {
        const QColor c = mCurrentImage.pixelColor(lx, ly);
        mSampledColour = QColor(c.red(), c.green(), c.blue(), 255);
    }
    // The magnifier gets a 30 by 20 cut-out in which the sampled pixel lies at (15, 10).
    if (mSampler) mSampler->setSample(lx, ly, mCurrentShot.copy(lx - 15, ly - 10, 30, 20), mSampledColour);
}

void ColorAbsorption::finish(bool cancel) {
    if (!mSampler) return;
    mTimer.stop();
    mSampler->releaseMouse();
    mSampler->releaseKeyboard();
    mSampler->done(cancel ? 0 : 1);
}

void ColorAbsorption::cancelRun() {
    finish(true);
}
