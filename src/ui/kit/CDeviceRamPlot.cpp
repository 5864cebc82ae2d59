/*
 * Samples one adapter's memory on a timer and hands the history to its graphs. The constructor
 * creates the graphs the mode asks for and queues initStart, which starts the timer; each tick
 * runs sampleStep, which passes the entry matching the adapter name to addSample. A graph pointer
 * stays null when the mode leaves that graph out.
 */
#include "src/ui/kit/CDeviceRamPlot.h"

#include "src/platform/component/CTextLabel.h"
#include "src/ui/kit/KitFunctions.h"
#include "src/ui/kit/RamPlot.h"
#include "src/ui/kit/UIStyle.h"

CDeviceRamPlot::CDeviceRamPlot(QWidget* parent, const QString& adapterName, int mode)
    : UpdateInterfaceWidget(parent), mMode(mode), mAdapterName(adapterName) {
    UIStyle::getInstance()->createTextLabel(this, &mTitle, adapterName, QString());
    mTitle->initSize(0, 24);
    fitTextLabel(mTitle, 0);
    // Mode 0 shows both graphs, 1 only the shared one, 2 only the dedicated one.
    if (mode == 0 || mode == 2) mDedicated = new RamPlot(this, false);
    if (mode == 0 || mode == 1) mShared = new RamPlot(this, true);
    mTimer.setInterval(500);
    connect(&mTimer, &QTimer::timeout, this, &CDeviceRamPlot::sampleStep);
    // Queued, so sampling starts only once the event loop runs, after construction.
    QMetaObject::invokeMethod(this, "initStart", Qt::QueuedConnection);
}

CDeviceRamPlot::~CDeviceRamPlot() {
    if (mTimer.isActive()) mTimer.stop();
}

void CDeviceRamPlot::initStart() {
    mTimer.start();
}

void CDeviceRamPlot::sampleStep() {
    KitServices& services = KitServices::current();
    QList<AdapterMemoryInfo> adapters = services.listDisplayAdapters();
    for (AdapterMemoryInfo& adapter : adapters) services.queryAdapterMemory(adapter);
    for (const AdapterMemoryInfo& adapter : adapters) {
        if (QString::fromStdString(adapter.description) == mAdapterName) addSample(adapter);
    }
}

void CDeviceRamPlot::addSample(const AdapterMemoryInfo& sample) {
    // Dropping the oldest first keeps at most 30 samples, 15 seconds at 500 ms.
    if (mHistory.size() >= 30) mHistory.removeFirst();
    mHistory.append(sample);
    if (mDedicated) mDedicated->setSamples(mHistory);
    if (mShared) mShared->setSamples(mHistory);
}

void CDeviceRamPlot::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    const double s = mScale;
    const int w = width();
    const int h = height();
    const int l = mTitle->height();
    mTitle->move(0, 0);
    if (mMode == 1 || mMode == 2) {
        RamPlot* graph = mMode == 1 ? mShared : mDedicated;
        graph->setGeometry(0, l, static_cast<int>(w - 16 * s), h - l);
    } else if (mMode == 0) {
        // With width 416 at scale 1 each graph gets 200: the first spans 0 to 200, the second 208
        // to 408.
        const int half = static_cast<int>((w - 16 * s) * 0.5);
        mDedicated->setGeometry(0, l, half, h - l);
        mShared->setGeometry(w / 2, l, half, h - l);
    }
}

void CDeviceRamPlot::updateUI(const double& scale) {
    if (scale > 0) mScale = scale;
    mTitle->updateUI(mScale);
    if (mDedicated) mDedicated->updateUI(mScale);
    if (mShared) mShared->updateUI(mScale);
}
