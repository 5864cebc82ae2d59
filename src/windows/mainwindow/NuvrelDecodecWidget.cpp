/*
 * Plays a looping picture above a caption and cuts the widget to a rounded shape. A new scale
 * refits the caption before the design size is applied, resizeEvent places both children for the
 * current size, and each paint rebuilds the mask from that size and scale.
 */
#include "src/windows/mainwindow/NuvrelDecodecWidget.h"

#include <QBitmap>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QStyleOption>

#include "src/app/settings/CLanguage.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"

NuvrelDecodecWidget::NuvrelDecodecWidget(QWidget* parent) : UpdateInterfaceWidget(parent) {
    setAutoFillBackground(true);
    mMovieLabel = new QLabel(this);
    // The label is the movie's parent, so the movie is deleted together with it.
    mMovie = new QMovie(QStringLiteral(":/res/imgLoad.gif"), QByteArray(), mMovieLabel);
    mMovieLabel->setMovie(mMovie);
    mMovie->start();
    mCaption = new CTextLabel(this, tr("Image Loading"), QString(), CLanguage::getInstance()->getLang());
    mCaption->initHeight(20, 1);
    mCaption->setAlignment(Qt::AlignCenter);
    mMovieLabel->setStyleSheet(QStringLiteral("QLabel {background: rgb(41, 41, 41);}"));
    setStyleSheet(QStringLiteral("NuvrelDecodecWidget {background: rgb(41, 41, 41);}"));
    fitCaption();
}

void NuvrelDecodecWidget::updateUI(const double& scale) {
    mScale = scale;
    mCaption->updateUI(scale);
    // Runs after the caption's own updateUI because it measures with the caption's font and keeps
    // its height.
    fitCaption();
    applyDesignSize();
}

// Adds a small margin to the measured text: a text 70 wide with a scaled length of 1 gives 70 + 2
// + 2 = 74.
void NuvrelDecodecWidget::fitCaption() {
    // The caption keeps the width of its text (it has no design width of its own).
    mCaption->resize(
        getTextWidth(mCaption->textFont(), mCaption->getText()) + 2 * scaledLength(1, mScale) + 2,
        mCaption->height());
}

void NuvrelDecodecWidget::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    const double s = mScale;
    const int side = scaledLength(41, s);
    // The square is centred across the width: a side of 41 in a widget 121 wide starts at x 40.
    mMovieLabel->setGeometry(static_cast<int>((width() - side) * 0.5), scaledLength(16, s), side, side);
    // A QLabel does not fit a movie to itself unless told to, so the frames are scaled to the
    // label here.
    mMovie->setScaledSize(mMovieLabel->size());
    mCaption->move((width() - mCaption->width()) / 2, height() - scaledLength(40, s));
}

void NuvrelDecodecWidget::paintEvent(QPaintEvent* /*event*/) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    // Rounded corners through the mask: white is transparent in a mask.
    QBitmap mask(size());
    mask.fill(Qt::white);
    QPainter maskPainter(&mask);
    maskPainter.setRenderHint(QPainter::Antialiasing);
    maskPainter.setPen(Qt::NoPen);
    maskPainter.setBrush(QColor(41, 41, 41));
    const double radius = 8 * mScale;
    maskPainter.drawRoundedRect(rect(), radius, radius, Qt::AbsoluteSize);
    // Painting on the bitmap must be finished before it is handed to setMask.
    maskPainter.end();
    setMask(mask);
}
