#pragma once
// The tip over the preview of an image that has not been through AI inference yet: it says so,
// offers "Use local AI models only" and a Start button that starts loading the models.

#include "src/app/services/AppServices.h"
#include "src/platform/component/UpdateInterfaceWidget.h"

class CCheckBox;
class CSplitLine;
class CSvgWidget;
class CTextButton;
class CTextLabel;

class NuvrelSuperTipWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit NuvrelSuperTipWidget(const AppServices& services, QWidget* parent = nullptr);

    // Shows the tip, after making the local-models setting possible with the files at hand.
    void showTip();
    // Puts the check box in line with the setting; true when it changed.
    bool syncUseLocalModelOnly();
    void initSize(int width, int height);
    void updateUI(const double& scale) override;

    CCheckBox* localModelsBox() const { return mLocalBox; }
    CTextButton* startButton() const { return mStartBtn; }
    CSvgWidget* icon() const { return mIcon; }
    CTextLabel* title() const { return mTitle; }

signals:
    void sendSuperVisibel(bool show);
    void sendUseLocalModelOnlyChanged();

public slots:
    void onLoadBtnClicked();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Draws the style sheet's rounded background (a plain QWidget subclass would not).
    void paintEvent(QPaintEvent* event) override;

private:
    AppServices mServices;
    void onLocalModelsChecked(bool checked);
    void fitWidths();
    void layoutTip();

    CSvgWidget* mIcon;
    CTextLabel* mTitle;
    CSplitLine* mSplitLine;
    CTextLabel* mFirstNote;
    CTextLabel* mSecondNote;
    CCheckBox* mLocalBox;
    CTextButton* mStartBtn;
};
