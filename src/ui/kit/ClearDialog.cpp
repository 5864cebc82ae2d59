/*
 * Builds and paints a small dialog of fixed design size with an animated picture over one line of
 * text. The constructor makes both children and sets the size, subDialogSizeChange places them
 * from the current size and scale, and paintEvent cuts the rounded outline. setText runs the
 * placement again, because the centred position depends on the label's width.
 */
#include "src/ui/kit/ClearDialog.h"

#include <QBitmap>
#include <QLabel>
#include <QMovie>
#include <QPainter>

#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/KitFunctions.h"
#include "src/ui/kit/UIStyle.h"

ClearDialog::ClearDialog(QWidget* parent, bool followMainWindow)
    : CNuvrelDialog(parent, !followMainWindow, QColor(41, 41, 41, 255)), mFollow(followMainWindow) {
    mAnimation = new QLabel(this);
    // The label is the movie's parent, so the movie is deleted with it; QLabel::setMovie alone
    // would not take ownership.
    mMovie = new QMovie(QStringLiteral(":/res/loading.gif"), QByteArray(), mAnimation);
    mMovie->start();
    mAnimation->setMovie(mMovie);
    UIStyle::getInstance()->createTextLabel(this, &mText, tr("Clearing..."), QString());
    mText->initHeight(20, 1);
    fitTextLabel(mText, 1);
    mAnimation->setStyleSheet(QStringLiteral("QLabel {background: rgb(41, 41, 41);}"));
    setStyleSheet(QStringLiteral("ClearDialog {background: rgb(41, 41, 41);}"));
    setKeyCloseDisabled(true);
    hideHeadWidget();
    setDisWidgetSizeChange(true);
    setDisWidgetRect(false);
    setDialogSize(120, 120);
    // The following dialog is registered by the dialog base (non-modal dialogs register when made
    // and moves are reported to the registry); the other kind is modal to the whole application.
    if (!followMainWindow) setAttribute(Qt::WA_ShowModal, true);
    subDialogSizeChange();
}

void ClearDialog::setText(const QString& text) {
    mText->setText(text);
    fitTextLabel(mText, 1);
    subDialogSizeChange();
}

void ClearDialog::paintEvent(QPaintEvent* /*event*/) {
    // In a window mask the color1 pixels stay visible and the rest is cut away. The inner block
    // ends its painter before setMask reads the bitmap.
    QBitmap mask(size());
    mask.clear();
    {
        QPainter painter(&mask);
        painter.setPen(Qt::color1);
        painter.setBrush(Qt::color1);
        const double r = 8 * getScaleFactor();
        painter.drawRoundedRect(QRect(QPoint(0, 0), size()), r, r, Qt::AbsoluteSize);
    }
    setMask(mask);
    QPainter painter(this);
    painter.fillRect(rect(), QColor(41, 41, 41));
}

void ClearDialog::subDialogSizeChange() {
    const double s = getScaleFactor();
    const int w = width();
    const int h = height();
    const int a = scaledLength(40, s);
    // At scale 1 and 120 by 120 the picture's corner is at x (120 - 40) / 2 = 40 and y (120 - 80)
    // / 2 = 20, and the text starts at y 80.
    mAnimation->setGeometry(static_cast<int>((w - 40 * s) * 0.5), static_cast<int>((h - 40 * s - 40 * s) * 0.5), a, a);
    mMovie->setScaledSize(mAnimation->size());
    mText->move((w - mText->width()) / 2, static_cast<int>(h - 40 * s));
    mText->raise();
    mAnimation->raise();
}

void ClearDialog::subDialogDpiChange() {
    mText->updateUI(getScaleFactor());
}

QRect ClearDialog::headArea() const {
    return rect();
}
