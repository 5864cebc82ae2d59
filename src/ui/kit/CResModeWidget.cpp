/*
 * Runs a two-half switch from an event filter that the widget installs on itself. Resizing sets
 * the two half rectangles, the mouse cases test the pointer against them, and painting reads the
 * mode, hover and press flags they leave behind. The starting mode comes from KitServices; later
 * changes are kept here and announced with sendResModeChanged. Handled events still go on to the
 * base class.
 */
#include "src/ui/kit/CResModeWidget.h"

#include <QMouseEvent>
#include <QPainter>

#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/KitServices.h"

CResModeWidget::CResModeWidget(QWidget* parent)
    : UpdateInterfaceWidget(parent), mIsVerMode(KitServices::current().isImageListVertical()) {
    loadImages();
    installEventFilter(this);
    // Without tracking, moves arrive only while a button is held, and hover is not updated then.
    setMouseTracking(true);
}

void CResModeWidget::loadImages() {
    const double s = mScale;
    mVerIcon = svg2Pixmap(QStringLiteral(":/res/svg/resVer_nor.svg"), s);
    mHorIcon = svg2Pixmap(QStringLiteral(":/res/svg/resHor_nor.svg"), s);
    mVerCheckIcon = svg2Pixmap(QStringLiteral(":/res/svg/reswidget/verCheck.svg"), s);
    mHorCheckIcon = svg2Pixmap(QStringLiteral(":/res/svg/reswidget/horCheck.svg"), s);
    mHoverBg = svg2Pixmap(QStringLiteral(":/res/svg/reswidget/redModeBg_on.svg"), s);
    mDownBg = svg2Pixmap(QStringLiteral(":/res/svg/reswidget/redModeBg_down.svg"), s);
    mCheckBg = svg2Pixmap(QStringLiteral(":/res/svg/reswidget/redModeBg_check.svg"), s);
}

void CResModeWidget::updateUI(const double& scale) {
    // A scale of zero or less keeps the last good one; the images are rendered again either way.
    if (scale > 0) mScale = scale;
    loadImages();
    applyDesignSize();
}

QString CResModeWidget::otherHalfBackground() const {
    const bool otherIsVer = !mIsVerMode;
    // During a press only the press flags count, so a hover left from before it is not drawn.
    if (mPressed) return (otherIsVer ? mPressVer : mPressHor) ? QStringLiteral("down") : QString();
    return (otherIsVer ? mHoverVer : mHoverHor) ? QStringLiteral("hover") : QString();
}

bool CResModeWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != this) return UpdateInterfaceWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        // Integer halves: at width 101 both are 50 wide and the last pixel column belongs to
        // neither.
        mVerRect = QRect(0, 0, width() / 2, height());
        mHorRect = QRect(width() / 2, 0, width() / 2, height());
        break;
    case QEvent::MouseMove:
        if (isEnabled() && !mPressed) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            const bool ver = mVerRect.contains(pos);
            const bool hor = mHorRect.contains(pos);
            if (ver != mHoverVer || hor != mHoverHor) {
                mHoverVer = ver;
                mHoverHor = hor;
                update();
            }
        }
        break;
    case QEvent::MouseButtonPress:
        if (isEnabled()) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            mPressed = true;
            mPressVer = mVerRect.contains(pos);
            mPressHor = !mPressVer && mHorRect.contains(pos);
            update();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (isEnabled() && mPressed) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            mPressed = false;
            // Press and release must fall on the same half, and that half must not be the current
            // mode; sliding to the other half cancels. The mode is stored before the signal, so a
            // slot that calls isVerMode reads the new value.
            if (mVerRect.contains(pos) && mPressVer && !mIsVerMode) {
                mIsVerMode = true;
                emit sendResModeChanged(true);
            } else if (mHorRect.contains(pos) && mPressHor && mIsVerMode) {
                mIsVerMode = false;
                emit sendResModeChanged(false);
            }
            mPressVer = mPressHor = false;
            update();
        }
        break;
    case QEvent::Leave:
        mHoverVer = mHoverHor = false;
        update();
        break;
    // A modal dialog can open while the button is down, and the release may then not arrive here.
    // Left set, mPressed would keep hover from updating.
    case QEvent::WindowBlocked:
        if (mPressed) {
            mPressed = mHoverVer = mHoverHor = mPressVer = mPressHor = false;
            update();
        }
        break;
    case QEvent::Paint:
        paintSwitch();
        break;
    default:
        break;
    }
    return UpdateInterfaceWidget::eventFilter(watched, event);
}

void CResModeWidget::paintSwitch() {
    QPainter p(this);
    // The right half's images start 6 scaled pixels left of the middle: width 100 at scale 1 gives
    // 44.
    const int xr = static_cast<int>(width() / 2 - 6 * mScale);
    // Drawing order matters: backgrounds first, icons last, or the backgrounds would cover them.
    p.drawPixmap(mIsVerMode ? 0 : xr, 0, mCheckBg);
    const int otherX = mIsVerMode ? xr : 0;
    const QString other = otherHalfBackground();
    if (other == QLatin1String("down")) p.drawPixmap(otherX, 0, mDownBg);
    if (other == QLatin1String("hover")) p.drawPixmap(otherX, 0, mHoverBg);
    if (mIsVerMode) {
        p.drawPixmap(0, 0, mVerIcon);
        p.drawPixmap(xr, 0, mHorCheckIcon);
    } else {
        p.drawPixmap(0, 0, mVerCheckIcon);
        p.drawPixmap(xr, 0, mHorIcon);
    }
}
