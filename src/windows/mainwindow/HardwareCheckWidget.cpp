/*
 * Builds the whole stack of panels up front, parks it beyond the right edge and lets a timer slide
 * in one panel per tick. mNext divides the panels whose slide has started from those still
 * waiting, and both slideNext and the layout go by it. The Close button, the close icon and the
 * base dialog's close handler all end in finish, which announces next() a single time.
 */
#include "src/windows/mainwindow/HardwareCheckWidget.h"

#include <cmath>

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QTimer>

#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/windows/mainwindow/AIPCInfoWidget.h"
#include "src/windows/mainwindow/BaseInfoWidget.h"
#include "src/windows/mainwindow/GpuInfoWidget.h"
#include "src/windows/mainwindow/TrtInfoWidget.h"

HardwareCheckWidget::HardwareCheckWidget(IUiFonts& fonts, const BasicFacts& basic,
                                         const std::vector<GPUDeviceInfo>& adapters,
                                         const std::vector<TensorRTInfo>& devices, const AIPCInfo& npu,
                                         bool tensorRtSupported, QWidget* parent)
    : CNuvrelDialog(parent, true, QColor(52, 52, 54)) {
    hideTitleButtons(true);
    setResizeDisabled(true);
    QWidget* content = getContentWidget();
    mTitleBar = new QWidget(content);
    mTitle = new CTextLabel(mTitleBar, tr("Hardware Information (AI Inference)"));
    mTitle->setTextPixSize(20, false);
    mTitle->initHeight(20, 8);
    mTitle->setTextColor(QColor(255, 255, 255), QColor(77, 77, 77));
    QFont titleFont = mTitle->font();
    titleFont.setPixelSize(20);
    // Measured with a 20-pixel font, the size set on the label above, plus 40 to spare.
    mTitle->initWidth(QFontMetrics(titleFont).horizontalAdvance(mTitle->getText()) + 40);
    mCloseIcon = new CSvgButton(mTitleBar);
    mCloseIcon->setImagePrefixName(QStringLiteral("close"));
    mCloseIcon->initSize(40, 40);
    mTopLine = new CSplitLine(mTitleBar, 1, true);
    mBottomLine = new CSplitLine(content, 1, true);
    mClose = new CTextButton(content, tr("Close"));
    mClose->initSize(112, 24);
    mClose->setBtnBorder(3);
    mClose->setBtnBgColor(QColor(12, 114, 231), QColor(18, 157, 239), QColor(8, 100, 197),
                          QColor(64, 64, 64));
    // slideNext enables the button later. The close icon isn't disabled, so the dialog can be left
    // before the panels have come in.
    mClose->setEnabled(false);
    connect(mCloseIcon, &CBaseButton::clicked, this, &HardwareCheckWidget::finish);
    connect(mClose, &CBaseButton::clicked, this, &HardwareCheckWidget::finish);

    // The list order is both the stacking and the sliding order. The basic panel must come first,
    // because the layout gives index 0 the greater height.
    mPanels << new BaseInfoWidget(fonts, basic.osName, basic.osVersion, basic.cpuName, basic.speed,
                                  basic.processors, basic.totalMemory, basic.freeMemory, content);
    for (const GPUDeviceInfo& adapter : adapters) mPanels << new GpuInfoWidget(fonts, adapter, content);
    for (const TensorRTInfo& device : devices) {
        auto* panel = new TrtInfoWidget(fonts, device, tensorRtSupported, content);
        connect(panel, &TrtInfoWidget::linkRequested, this, &HardwareCheckWidget::linkRequested);
        mPanels << panel;
    }
    if (npu.present) mPanels << new AIPCInfoWidget(fonts, npu, content);

    // Must be set before applyDesignSize, which reads it. The counts follow the same conditions
    // that added the panels, so the height matches the stack.
    mDesignHeight = dialogHeight(int(adapters.size()), int(devices.size()), npu.present);
    applyDesignSize();
    mSlideTimer = new QTimer(this);
    mSlideTimer->setInterval(1000);
    connect(mSlideTimer, &QTimer::timeout, this, &HardwareCheckWidget::slideNext);
    // The first layout puts the panels off to the right before the timer runs; slideNext takes a
    // panel's current position as its starting point.
    subDialogSizeChange();
    mSlideTimer->start();
}

int HardwareCheckWidget::dialogHeight(int adapters, int devices, bool npu) {
    // The 168 is the top offset 72 plus the basic panel's 84 and a gap of 12; each further panel
    // adds 80 + 12, and 64 is the strip with the Close button. Two adapters, one device and an NPU
    // give 168 + 368 + 64 = 600. Keep these in step with subDialogSizeChange.
    return 168 + 92 * (adapters + devices + (npu ? 1 : 0)) + 64;
}

void HardwareCheckWidget::applyDesignSize() {
    // The panels and lines are laid out for a content frame of the design size, but the window
    // also holds the shadow band on every side: without it the bottom line cut into the basic
    // panel's last row. The band is added in design units at the current scale, rounded up.
    const int band = int(std::ceil(2.0 * shadowBand() / getScaleFactor()));
    setDialogSize(840 + band, mDesignHeight + band);
}

void HardwareCheckWidget::finish() {
    // Closing can be asked for in several ways; the flag keeps next() from being sent twice. The
    // signal goes out before done(0), so directly connected slots run while the dialog is still
    // open.
    if (mFinished) return;
    mFinished = true;
    mSlideTimer->stop();
    emit next();
    done(0);
}

void HardwareCheckWidget::dialogCloseBtnClick() {
    finish();
}

void HardwareCheckWidget::slideNext() {
    const double s = getScaleFactor();
    if (mNext < mPanels.size()) {
        // mNext is raised as the slide starts, not when it ends, so a layout pass from then on
        // gives this panel its final x.
        HardInfoWidget* panel = mPanels[mNext++];
        // The panel owns the animation, so closing the dialog in mid-slide destroys both;
        // otherwise the animation deletes itself when it stops.
        auto* animation = new QPropertyAnimation(panel, "pos", panel);
        animation->setDuration(500);
        animation->setStartValue(panel->pos());
        animation->setEndValue(QPoint(int(40 * s), panel->y()));
        animation->setEasingCurve(QEasingCurve::InQuad);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Reached in the same tick that starts the last panel, so Close becomes usable while that
    // slide still has its 500 ms to run. Three panels take three ticks, thus about three seconds.
    if (mNext >= mPanels.size()) {
        mSlideTimer->stop();
        mClose->setEnabled(true);
    }
}

void HardwareCheckWidget::subDialogSizeChange() {
    const double s = getScaleFactor();
    QWidget* content = getContentWidget();
    const int W = content->width();
    const int H = content->height();
    mTitleBar->setGeometry(0, 0, W, int(60 * s));
    mCloseIcon->move(W - mCloseIcon->width(), 0);
    mTitle->move((W - mTitle->width()) / 2, (mTitleBar->height() - mTitle->height()) / 2);
    mTopLine->setGeometry(int(40 * s) + 1, int(60 * s) - 1, W - 2 - int(80 * s), 1);
    mBottomLine->setGeometry(1, H - int(64 * s), W - 2, 1);
    // Centred within the 64-unit strip below the bottom line.
    mClose->move((W - mClose->width()) / 2, H - int(64 * s) + (int(64 * s) - mClose->height()) / 2);
    // At scale 1 the first panels start at y 72, 168 and 260.
    int y = int(72 * s);
    for (int i = 0; i < mPanels.size(); ++i) {
        HardInfoWidget* panel = mPanels[i];
        const int panelHeight = i == 0 ? int(84 * s) : int(80 * s);
        // Panels not slid in yet wait beyond the right edge.
        const int x = i < mNext ? int(40 * s) : W + int(40 * s);
        panel->setGeometry(x, y, W - 2 - int(80 * s), panelHeight);
        panel->setScale(s);
        y += panelHeight + int(12 * s);
    }
}

// The window size comes first, since the shadow band in design units depends on the scale. The
// title and buttons are rescaled before the layout, which centres them by their new widths.
void HardwareCheckWidget::subDialogDpiChange() {
    const double s = getScaleFactor();
    applyDesignSize();
    mCloseIcon->updateUI(s);
    mTitle->updateUI(s);
    mClose->updateUI(s);
    for (HardInfoWidget* panel : mPanels) panel->setScale(s);
    subDialogSizeChange();
}
