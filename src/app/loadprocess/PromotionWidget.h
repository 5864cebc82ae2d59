#pragma once
// The news popup: a frameless top-level window with the promotion's picture, rich-text title,
// detail lines, an action button that asks for the promotion's page, an optional second button
// that lowers the chance of later popups, and a close button. The server's texts are shown as
// restricted rich text; nothing in them opens a link by itself.

#include "src/app/context/ProDateStu.h"
#include "src/app/services/IPromotionSettings.h"
#include "src/platform/component/CFramelessWidget.h"

class CSplitLine;
class CSvgButton;
class CTextButton;
class QLabel;
class upLogWidget;

class PromotionWidget : public CFramelessWidget {
    Q_OBJECT
public:
    static constexpr const char* kDefaultPicture = ":/res/png/diaIcoMax.png";

    // The "later" button stores its answer in `settings`.
    PromotionWidget(IPromotionSettings& settings, const ProDateStu& record, QWidget* parent = nullptr);

    const ProDateStu& getRecord() const { return mRecord; }
    QLabel* getPictureLabel() const { return mPicture; }
    QLabel* getTitleLabel() const { return mTitle; }
    upLogWidget* getDetailsView() const { return mDetails; }
    CTextButton* getActionButton() const { return mActionBtn; }
    CTextButton* getSecondButton() const { return mSecondBtn; }
    CSvgButton* getCloseButton() const { return mCloseBtn; }

signals:
    // The action button: the owner opens the page through openWebLink(tag, url, extra, event).
    void openLinkRequested(QString tag, QString url, QString extra, QString event);

protected:
    void widgetClose() override;
    void subWidgetSizeChange() override;
    void subWidgetDpiChange() override;

private:
    void showPicture();
    void showTitle();

    IPromotionSettings& mSettings;
    ProDateStu mRecord;
    CSvgButton* mCloseBtn;
    QLabel* mPicture;
    QLabel* mTitle;
    CSplitLine* mSplit;
    upLogWidget* mDetails;
    CTextButton* mSecondBtn = nullptr;
    CTextButton* mActionBtn = nullptr;
};
