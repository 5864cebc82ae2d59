#pragma once
// The zoom control floating over the preview: a Refresh button and a zoom button showing the
// applied zoom in percent. A click opens a pop-up with a 10-400 % slider, minus and plus (5 %
// steps), Fit and four presets; a double click asks for 100 %. It zooms nothing itself: it asks
// through signals and shows what the player applied through setScale.

#include <memory>

#include <QColor>
#include <QList>

#include "src/app/services/AppServices.h"
#include "src/platform/component/UpdateInterfaceWidget.h"

class CPopWidget;
class CResSlider;
class CSplitLine;
class CSvgButton;
class CTextSvgButton;
class QTimer;

class CPlayerScaleWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    static constexpr int kMinZoom = 10;
    static constexpr int kMaxZoom = 400;
    static constexpr int kZoomStep = 5;
    static constexpr int kClickDelayMs = 150;

    explicit CPlayerScaleWidget(const AppServices& services, QWidget* parent = nullptr);
    ~CPlayerScaleWidget() override;

    // The zoom the player applied; the zoom button shows it when showText is set.
    void setScale(int percent, bool showText);
    void updateUI(const double& scale) override;

    int currentZoom() const { return mCurrent; }
    CTextSvgButton* refreshButton() const { return mRefreshBtn; }
    CTextSvgButton* zoomButton() const { return mZoomBtn; }
    CPopWidget* popup() const { return mPopup.get(); }
    CResSlider* slider() const { return mSlider; }
    CSvgButton* minusButton() const { return mMinusBtn; }
    CSvgButton* plusButton() const { return mPlusBtn; }
    CTextSvgButton* fitButton() const { return mFitBtn; }
    const QList<QWidget*>& bottomRow() const { return mBottomRow; }
    QTimer* popupTimer() const { return mPopTimer; }

signals:
    void PlayerScaleChanged(int scale);
    void PlayerScaleZero();
    void sendPlayerRefreshClick();

public slots:
    void onEditTextChanged(QString text);
    void onScaleBtnClicked();
    void onScaleDblBtnClicked();
    void onPopWidgetShow();
    void onScaleSliderChanged(double value);
    void onZoomInBtnClicked();
    void onZoomOutBtnClicked();
    void onScaleBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppServices mServices;
    void applyStyle();
    void layoutControl();
    void layoutPopup();
    // Moves the slider without letting it report the move.
    void syncSlider(int percent);

    CTextSvgButton* mRefreshBtn;
    CSplitLine* mSplitLine;
    CTextSvgButton* mZoomBtn;
    QTimer* mPopTimer;
    bool mDoubleClicked = false;
    // A top-level pop-up: owned here, not by a parent widget.
    std::unique_ptr<CPopWidget> mPopup;
    CResSlider* mSlider;
    CSvgButton* mMinusBtn;
    CSvgButton* mPlusBtn;
    CSplitLine* mPopSplitLine;
    QColor mBgColor{19, 19, 19, 200};
    CTextSvgButton* mFitBtn;
    QList<QWidget*> mBottomRow;
    int mCurrent = 100;
};
