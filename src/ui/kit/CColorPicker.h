#pragma once
// The hue-saturation-value picker of the colour dialog: an eyedropper, a two-colour preview and
// the numeric editor in the top row, the saturation-value square below, the hue bar at the
// bottom. Every user change is reported with sendPickerColorChanged; the alpha of the last
// colour taken in is carried into colours reported from the square and the bar.

#include <QColor>
#include <QImage>
#include <QPixmap>

#include "src/platform/component/UpdateInterfaceWidget.h"

class CSvgButton;
class ColorEditWidget;

class CColorPicker : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    CColorPicker(QWidget* parent, const QColor& colour);

    void setColor(const QColor& colour);
    void updateUI(const double& scale) override;

    ColorEditWidget* editor() const { return mEditor; }
    CSvgButton* pickButton() const { return mPickButton; }
    int hue() const { return mHue; }
    int saturation() const { return mSat; }
    int value() const { return mVal; }
    QColor currentColor() const { return mCurrent; }
    QColor givenColor() const { return mGiven; }
    QRect squareRect() const { return mSquareRect; }
    // Geometry of the current size, computed now if the widget was resized while hidden.
    void ensureGeometry() { if (size() != mGeometrySize) recomputeGeometry(); }
    QRect hueBarRect() const { return mHueBarRect; }
    QRect previewRect() const { return mPreviewRect; }
    QRect ringRect() const;
    int hueMarkerX() const;
    // Takes a sampled colour as the eyedropper does.
    void takeSampledColor(const QColor& colour);

signals:
    void sendPickerColorChanged(QColor color);

private slots:
    void onColorEditChanged(QColor color, bool finish);

protected:
    bool event(QEvent* event) override;

private:
    void takeHsv(const QColor& colour);
    int hueFromX(int x) const;
    int satFromX(int x) const;
    int valFromY(int y) const;
    void recomputeGeometry();
    void renderLayers();
    void paintPicker();
    void reportDrag();
    void startEyedropper();

    ColorEditWidget* mEditor = nullptr;
    CSvgButton* mPickButton = nullptr;
    QColor mGiven;
    QColor mCurrent;
    bool mLayersStale = true;
    int mHue = 0;
    int mSat = 0;
    int mVal = 0;
    int mAlpha = 255;
    QPixmap mHueSatLayer;
    QPixmap mValueLayer;
    double mHueStep = 0.1;
    double mSatStep = 0.1;
    double mValStep = 0.1;
    bool mHueDragging = false;
    QRect mHueBarRect;
    bool mSquareDragging = false;
    QRect mSquareRect;
    QRect mPreviewRect;
    QImage mRing;
    QSize mGeometrySize;
};
