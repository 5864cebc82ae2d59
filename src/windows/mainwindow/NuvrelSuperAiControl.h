#pragma once
// The AI model and upscale panel, first in the property column: inference device, AI model
// (super-resolution style) with its description and info button, the upscale (x1 to x8, 1K to
// 8K or a custom size in an animated row) and an optional second pass. Every choice goes at once
// through the application's setters; the panel keeps no choice of its own and re-reads them after
// every change.

#include <vector>

#include <QList>
#include <QMap>
#include <QSize>
#include <QStringList>

#include "src/app/services/AppServices.h"
#include "src/windows/mainwindow/NuvrelBaseProWidget.h"
#include "src/windows/mainwindow/SuperAIData.h"
#include "src/windows/mainwindow/SuperInfoDialog.h"

class CCheckBox;
class CSplitLine;
class CSuperAiCombox;
class CSvgButton;
class PorSpinbox;
class QPropertyAnimation;
class Cell;

class NuvrelSuperAiControl : public NuvrelBaseProWidget {
    Q_OBJECT
public:
    static constexpr int kBaseHeight = 248;
    static constexpr int kLongDescription = 20;
    static constexpr int kCustomRow = 34;

    NuvrelSuperAiControl(const AppServices& services, const ProEffectData& data, QWidget* parent = nullptr);

    QList<SuperAIData> buildScaleItems() const;
    QList<SuperAIData> buildModelItems(bool twoPass);

    CComBox* deviceBox() const { return mDeviceBox; }
    CSuperAiCombox* modelBox() const { return mModelBox; }
    CSuperAiCombox* scaleBox() const { return mScaleBox; }
    CComBox* twoPassBox() const { return mTwoPassBox; }
    CCheckBox* twoPassCheck() const { return mTwoPassCheck; }
    PorSpinbox* widthSpin() const { return mWidthSpin; }
    PorSpinbox* heightSpin() const { return mHeightSpin; }
    QWidget* customRow() const { return mCustomRow; }
    QPropertyAnimation* customAnimation() const { return mCustomAnimation; }
    CSvgButton* infoButton() const { return mInfoButton; }
    QList<CTextLabel*> descriptionLabels() const { return mDescriptions; }
    bool isX4Supported() const { return mX4Supported; }
    bool isCustomMode() const { return mCustomMode; }
    int customRowHeight() const { return mCustomRowHeight; }

public slots:
    void onProAiModelChanged();
    void onPlayerResResourceSlt(std::shared_ptr<Cell> cell);
    void onSuperStyleInfoBtnSlt();

protected:
    void updateProUI() override;
    void resizeProControls() override;

private:
    AppServices mServices;
    void reloadModelLists();
    void syncFromSettings();
    void animateCustomRow(bool open);
    void showModelInfoOnce();
    void closeCustomRowAtOnce();
    // The model scales the chosen upscale runs (empty for a resolution or custom size: any).
    std::vector<int> chosenFactors() const;
    // The current style has a model for x4; false without a model manager.
    bool styleSupportsX4();
    // Rebuilds the scale list when x4 support changed; false when no enabled entry matches the upscale.
    bool refreshScaleSupport();
    void setSpins(int w, int h);
    // The information dialog's blocks: the offered styles the catalogue has a model for, in the
    // model box's order.
    QList<SuperInfoDialog::Entry> runnableStyleInfo() const;

    void onModelItemChanged(const SuperAIData& d);
    void onScaleItemChanged(const SuperAIData& d);
    void onCustomSizeCommitted();
    void onCustomRowAnimationStep(const QVariant& value);
    void onCustomRowAnimationFinished();
    void onTwoPassToggled(bool on);
    void onTwoPassModelChanged(const QString& text);
    void onDeviceChanged(const QString& name);

    CSuperAiCombox* createAiCombox(const QList<SuperAIData>& items);
    int restHeight() const { return mDescriptionLong ? kBaseHeight + kLongDescription : kBaseHeight; }

    QMap<QString, QString> mDisplayNames;
    QMap<QString, bool> mLightBadges;
    QMap<QString, int> mModelOrder;
    QMap<QString, QString> mDescriptionTexts;
    QStringList mTwoPassStyles;

    CTextLabel* mHardwareLabel = nullptr;
    CComBox* mDeviceBox = nullptr;
    CTextLabel* mModelLabel = nullptr;
    CSuperAiCombox* mModelBox = nullptr;
    QList<CTextLabel*> mDescriptions;
    QList<bool> mDescriptionUsed;
    CSvgButton* mInfoButton = nullptr;
    CSplitLine* mRowSplitLine = nullptr;
    CTextLabel* mUpscaleLabel = nullptr;
    CSuperAiCombox* mScaleBox = nullptr;
    QWidget* mCustomRow = nullptr;
    CTextLabel* mResolutionLabel = nullptr;
    PorSpinbox* mWidthSpin = nullptr;
    PorSpinbox* mHeightSpin = nullptr;
    CCheckBox* mTwoPassCheck = nullptr;
    CComBox* mTwoPassBox = nullptr;
    QPropertyAnimation* mCustomAnimation = nullptr;

    bool mX4Supported = true;
    bool mCustomMode = false;
    int mCustomRowHeight = 0;
    bool mAnimStarted = false;
    QSize mImageSize{0, 0};
    bool mDescriptionLong = false;
};
