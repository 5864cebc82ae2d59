#pragma once
// The NPU's panel of the hardware dialog: its name, precision and memory size.

#include "src/app/hardware/AIPCInfo.h"
#include "src/windows/mainwindow/HardInfoWidget.h"

class AIPCInfoWidget : public HardInfoWidget {
    Q_OBJECT
public:
    AIPCInfoWidget(IUiFonts& fonts, const AIPCInfo& info, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AIPCInfo mInfo;
};
