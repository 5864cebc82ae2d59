#pragma once
// The memory panel of one graphics adapter: its name and one or two graphs (dedicated and shared
// memory), fed from the adapter memory source every 500 ms with the last 30 samples.

#include <QList>
#include <QTimer>

#include "src/platform/component/UpdateInterfaceWidget.h"
#include "src/ui/kit/KitServices.h"

class CTextLabel;
class RamPlot;

class CDeviceRamPlot : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit CDeviceRamPlot(QWidget* parent = nullptr, const QString& adapterName = QString(), int mode = 0);
    ~CDeviceRamPlot() override;

    void addSample(const AdapterMemoryInfo& sample);
    void updateUI(const double& scale) override;

    QTimer* samplingTimer() { return &mTimer; }
    const QList<AdapterMemoryInfo>& history() const { return mHistory; }
    RamPlot* dedicatedGraph() const { return mDedicated; }
    RamPlot* sharedGraph() const { return mShared; }
    CTextLabel* titleLabel() const { return mTitle; }

private slots:
    void initStart();
    void sampleStep();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int mMode;
    CTextLabel* mTitle = nullptr;
    QString mAdapterName;
    QTimer mTimer;
    QList<AdapterMemoryInfo> mHistory;
    RamPlot* mDedicated = nullptr;
    RamPlot* mShared = nullptr;
};
