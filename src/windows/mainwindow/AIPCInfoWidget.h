#pragma once
// The NPU's panel of the hardware dialog: its name, precision and memory size.

#include "app/hardware/AIPCInfo.h"
#include "ui/MainWindow/HardInfoWidget.h"

class AIPCInfoWidget : public HardInfoWidget {
    Q_OBJECT
public:
    AIPCInfoWidget(IUiFonts& fonts, const AIPCInfo& info, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AIPCInfo mInfo;
};
