#pragma once
// The information overlay: a translucent panel with a NuvrelInfoWidget list (compare layout) and
// a vertical scroll slider that appears once the list holds more rows than fit. It also knows
// the EXIF fields an information list shows and the labels it gives them.

#include <map>
#include <memory>

#include <QMap>
#include <QPixmap>
#include <QSize>
#include <QString>

#include "src/app/services/IExportSettings.h"
#include "src/platform/component/UpdateInterfaceWidget.h"

class NuvrelInfoWidget;
class PSlider;

class NuvrelSuperInfoWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit NuvrelSuperInfoWidget(IExportSettings& exports, QWidget* parent = nullptr);

    void updateUI(const double& scale) override;

    // EXIF key -> label shown.
    static const std::map<QString, QString>& exifFields();

    NuvrelInfoWidget* list() const { return mList; }
    PSlider* slider() const { return mSlider; }
    // Sets the list's rows and lays the slider out again.
    void setRows(const QList<QPair<QString, QString>>& rows);

signals:
    void sendInfoWidgetHide();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void layoutOverlay();
    void updateSliderRange();
    void scrollTo(int offset);

    std::shared_ptr<void> mShared;
    NuvrelInfoWidget* mList;
    int mRowCount = 0;
    QMap<QString, QString> mMap;
    PSlider* mSlider = nullptr;
    QPixmap mCache;
    QSize mCacheSize;
    QString mExpFormat;
    bool mExpExif = false;
    bool mFlag = true;
    int mValue = 0;
};
