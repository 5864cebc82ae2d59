#pragma once
// One graph of a graphics adapter's memory use: title, grid, "use/limit" text and the last 30
// samples as a filled area. The limit is fixed by the first hand-over of two or more samples.

#include <QList>
#include <QPixmap>

#include "src/platform/component/UpdateInterfaceWidget.h"
#include "src/ui/kit/KitServices.h"

class RamPlot : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit RamPlot(QWidget* parent = nullptr, bool shared = false);

    void setSamples(const QList<AdapterMemoryInfo>& samples);
    void updateScale();
    void updateUI(const double& scale) override;

    int limitMb() const { return mLimitMb; }
    double mbPerPixel() const { return mMbPerPixel; }
    double xStep() const { return mXStep; }
    QString title() const { return mTitle; }
    int gridBuilds() const { return mGridBuilds; }
    // The "use/limit" text of the newest sample.
    QString useText() const;
    // The area's outline for the current samples (empty while nothing is plotted).
    QPolygonF areaPolygon() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int usedMb(const AdapterMemoryInfo& sample) const;

    QList<AdapterMemoryInfo> mSamples;
    bool mShared;
    int mLimitMb = -1;
    QString mTitle;
    double mXStep = 0.1;
    double mMbPerPixel = 0.1;
    QPixmap mGrid;
    bool mGridDirty = true;
    int mGridBuilds = 0;
};
