/*
 * Shows one centred line of text chosen from a numeric state. State changes go through
 * setLoadState, which startLoadModels calls with 0 and showLoadSuccess with 3; it stores the
 * number and refreshes the label. The label is placed again on each resize and scale change.
 */
#include "ui/MainWindow/NuvrelSuperLoadWidget.h"

#include <QPainter>
#include <QStyleOption>

#include "interface/CLanguage.h"
#include "platform/component/CTextLabel.h"
#include "platform/component/ComponentFunctions.h"

NuvrelSuperLoadWidget::NuvrelSuperLoadWidget(QWidget* parent) : UpdateInterfaceWidget(parent) {
    setAttribute(Qt::WA_StyledBackground);
    mMessage = new CTextLabel(this, QString(), QString(), CLanguage::getInstance()->getLang());
    mMessage->setTextPixSize(13, false);
    mMessage->setTextColor(QColor(230, 230, 230), QColor(77, 77, 77));
    mMessage->setAlignment(Qt::AlignCenter);
    mMessage->initHeight(24);
    mMessage->setText(stateText());
}

NuvrelSuperLoadWidget::~NuvrelSuperLoadWidget() = default;

QString NuvrelSuperLoadWidget::stateText() const {
    switch (mState) {
        case 3:
            return tr("Load AI Models OK!");
        case 5:
            return tr("Inference completed.");
        case 6:
            return tr("Inference failed.");
        default:
            // Any number other than 3, 5 and 6 reads as loading, so an unknown state still gives a
            // text.
            return tr("Loading AI models...");
    }
}

void NuvrelSuperLoadWidget::startLoadModels(std::vector<VideoAIEffect::Operation> models) {
    // Replaces the previous list instead of adding to it; the counter goes up even for an empty
    // list.
    mModels = std::move(models);
    ++mRequests;
    setLoadState(0);
}

void NuvrelSuperLoadWidget::setLoadState(int state) {
    mState = state;
    // The state is stored even when the text is held back: with mBusy set, 6 changes
    // getLoadState() but not the label, while 5 still gets through.
    if (!mBusy || state == 5) {
        mMessage->setText(stateText());
        update();
    }
}

void NuvrelSuperLoadWidget::showLoadSuccess(int value) {
    mSuccessValue = value;
    setLoadState(3);
}

void NuvrelSuperLoadWidget::stopLoadThread() {
    mBusy = false;
}

void NuvrelSuperLoadWidget::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    // Full width, centred vertically: a height of 100 and a label of 24 give y = 38.
    mMessage->setGeometry(0, (height() - mMessage->height()) / 2, width(), mMessage->height());
}

void NuvrelSuperLoadWidget::updateUI(const double& scale) {
    mScale = scale;
    mMessage->updateUI(scale);
    applyDesignSize();
    // Qt sends a resize event only when the size really changes, so the label, just rescaled, is
    // centred here as well.
    mMessage->setGeometry(0, (height() - mMessage->height()) / 2, width(), mMessage->height());
}

void NuvrelSuperLoadWidget::paintEvent(QPaintEvent* /*event*/) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
