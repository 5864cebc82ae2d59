#pragma once
// The modal "Hardware Information (AI Inference)" dialog: the basic panel, one panel per display
// adapter, per CUDA device that qualifies for TensorRT and for the NPU, sliding in from the right
// one per second; Close becomes usable once the last panel is in.

#include <vector>

#include <QList>
#include <QString>

#include "src/app/hardware/AIPCInfo.h"
#include "src/app/hardware/GPUDeviceInfo.h"
#include "src/app/services/IUiFonts.h"
#include "src/ui/kit/CNuvrelDialog.h"
#include "src/base/update/TensorRTInfo.h"

class CSplitLine;
class CSvgButton;
class CTextButton;
class CTextLabel;
class HardInfoWidget;
class QTimer;

class HardwareCheckWidget : public CNuvrelDialog {
    Q_OBJECT
public:
    struct BasicFacts {
        QString osName;
        QString osVersion;
        QString cpuName;
        quint64 speed = 0;
        quint64 processors = 0;
        quint64 totalMemory = 0;
        quint64 freeMemory = 0;
    };

    // The panels draw their text in the fonts' interface family.
    HardwareCheckWidget(IUiFonts& fonts, const BasicFacts& basic, const std::vector<GPUDeviceInfo>& adapters,
                        const std::vector<TensorRTInfo>& devices, const AIPCInfo& npu, bool tensorRtSupported,
                        QWidget* parent = nullptr);

    // 168 + 92 per adapter, TensorRT device and present NPU, + 64.
    static int dialogHeight(int adapters, int devices, bool npu);

    const QList<HardInfoWidget*>& panels() const { return mPanels; }
    CTextButton* closeButton() const { return mClose; }
    int panelsStarted() const { return mNext; }

signals:
    void next();
    // A panel's link was clicked (the driver update page): the tracked link to open.
    void linkRequested(QString tag, QString url, QString extra, QString event);

protected:
    void subDialogSizeChange() override;
    void subDialogDpiChange() override;
    void dialogCloseBtnClick() override;

private:
    void applyDesignSize();
    void slideNext();
    void finish();

    QList<HardInfoWidget*> mPanels;
    int mNext = 0;
    QTimer* mSlideTimer = nullptr;
    QWidget* mTitleBar = nullptr;
    CTextLabel* mTitle = nullptr;
    CSvgButton* mCloseIcon = nullptr;
    CSplitLine* mTopLine = nullptr;
    CSplitLine* mBottomLine = nullptr;
    CTextButton* mClose = nullptr;
    int mDesignHeight = 0;
    bool mFinished = false;
};
