/*
 * Shows a step's text with one of two animations at the right. Both labels occupy the same square,
 * so start and finish hide one before they show the other. A step can be run again, since start
 * clears the done flag that finish sets.
 */
#include "src/windows/mainwindow/CheckWidget.h"

#include <QLabel>
#include <QMovie>

#include "src/platform/component/CTextLabel.h"

CheckWidget::CheckWidget(const QString& text, QWidget* parent) : UpdateInterfaceWidget(parent) {
    mText = new CTextLabel(this, text);
    mText->setTextColor(QColor("#b3b3b3"), QColor(77, 77, 77));
    mText->initSize(400, 20);
    mLoading = new QLabel(this);
    // setMovie doesn't take ownership; making the label the movie's parent frees both together.
    mLoading->setMovie(new QMovie(QStringLiteral(":/res/png/modeling.gif"), QByteArray(), mLoading));
    mLoading->hide();
    mFinished = new QLabel(this);
    mFinished->setMovie(new QMovie(QStringLiteral(":/res/png/modelFinish.gif"), QByteArray(), mFinished));
    mFinished->hide();
}

void CheckWidget::start() {
    mDone = false;
    mFinished->hide();
    mLoading->movie()->setScaledSize(mLoading->size());
    mLoading->movie()->start();
    mLoading->show();
}

void CheckWidget::finish() {
    // Further calls do nothing until start clears the flag, so the finished animation isn't
    // started anew.
    if (mDone) return;
    mLoading->hide();
    mLoading->movie()->stop();
    mFinished->movie()->setScaledSize(mFinished->size());
    mFinished->movie()->start();
    mFinished->show();
    mDone = true;
}

bool CheckWidget::isLoadingVisible() const {
    // Tells whether the label would show if this widget were visible, so the answer holds even
    // while the dialog is hidden.
    return mLoading->isVisibleTo(this);
}
bool CheckWidget::isFinishedVisible() const {
    return mFinished->isVisibleTo(this);
}
QString CheckWidget::text() const {
    return mText->getText();
}

void CheckWidget::relayout() {
    const int side = int(19 * mScale);
    for (QLabel* label : {mLoading, mFinished}) {
        // At scale 1 in a 300 by 40 widget, side is 19 and both labels sit at x 261, y 10.
        label->setGeometry(width() - int(20 * mScale) - side, (height() - side) / 2, side, side);
        label->movie()->setScaledSize(label->size());
    }
    mText->move(int(20 * mScale), (height() - mText->height()) / 2);
}

void CheckWidget::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    relayout();
}

void CheckWidget::updateUI(const double& scale) {
    mScale = scale;
    // The text is scaled before relayout, which centres it by its new height.
    mText->updateUI(scale);
    relayout();
}
