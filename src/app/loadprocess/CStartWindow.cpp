/*
 * Builds the start-up splash: a picture scaled once to the screen's DPI, with two text labels laid
 * over it as child widgets. The labels are placed in the picture's own 700 by 225 coordinates
 * multiplied by the scale, so they stay on the same spot of it. A DpiScaling object owned by the
 * window supplies the first scale and later reports changes to the labels.
 */
#include "src/app/loadprocess/CStartWindow.h"

#include <QPixmap>

#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/DpiScaling.h"

CStartWindow::CStartWindow() : QSplashScreen(static_cast<QScreen*>(nullptr), QPixmap(), Qt::WindowFlags()) {
    mDpi = new DpiScaling(true, nullptr);
    mScale = mDpi->getCurScale();
    const QPixmap picture(":/res/png/start.png");
    if (!picture.isNull()) {
        // KeepAspectRatio treats the two sizes as a box to fit into: at a scale of 1.5 the box is
        // 1050 by 337, as int() drops the half pixel of 337.5.
        setPixmap(picture.scaled(int(700 * mScale), int(225 * mScale), Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation));
    }

    mMessage = new CTextLabel(this, QString(), QString(), QStringLiteral("en"));
    mMessage->setTextBgTrans(true);
    mMessage->initWidth(636);  // the picture's width less the margins
    mMessage->initHeight(24, 8);
    mMessage->setTextPixSize(13, false);
    mMessage->updateUI(mScale);
    mMessage->move(int(32 * mScale), int(169 * mScale));
    mMessage->hide();

    mTitle = new CTextLabel(this, tr("Generate more image details"), QString(), QStringLiteral("en"));
    mTitle->setTextColor(QColor(255, 253, 255), QColor(77, 77, 77));
    mTitle->setTextBgTrans(true);
    mTitle->setAddTouying(true);
    mTitle->initWidth(400);
    mTitle->initHeight(24, 8);
    mTitle->setTextPixSize(20, false);
    mTitle->updateUI(mScale);
    mTitle->move(int(280 * mScale), int(108 * mScale));

    // A splash is a normal window here, so it has its own task-bar entry.
    connect(mDpi, &DpiScaling::dpiScalingChange, this, &CStartWindow::dpiScaleChangeSlt);
}

CStartWindow::~CStartWindow() {
    mDpi->deleteLater();
}

void CStartWindow::dpiScaleChangeSlt(double scale) {
    mScale = scale;
    mMessage->updateUI(scale);
    mTitle->updateUI(scale);
}

void CStartWindow::showProgressMessage(const QString& text, const QColor& color) {
    // mMessageColor starts as an invalid QColor, which equals no real colour, so the first message
    // sets the label's colour; later ones touch it just when the colour changes.
    if (color != mMessageColor) {
        mMessageColor = color;
        mMessage->setTextColor(color, QColor(77, 77, 77));
    }
    mMessage->setText(text);
}
