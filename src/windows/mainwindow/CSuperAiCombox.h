#pragma once
// The drop-down list of the AI model panel (models and upscale): every entry is a badge row, the
// closed box shows the current entry's badge, a click on it opens or closes the list, and a choice
// is reported with the whole entry. The wheel never changes the entry; disabled entries cannot be
// chosen.

#include <QColor>
#include <QComboBox>
#include <QList>
#include <QSize>
#include <QTimer>

#include "src/app/services/AppSettings.h"
#include "src/app/services/IAppChoices.h"
#include "src/platform/component/UpdateInterface.h"
#include "src/windows/mainwindow/SuperAIData.h"

class CSuperAiItem;
class CSuperEdit;
class QListWidget;

class CSuperAiCombox : public QComboBox, public UpdateInterface {
    Q_OBJECT
public:
    static constexpr int kHideDelayMs = 80;

    CSuperAiCombox(IAppChoices& choices, const AppSettings& settings, QWidget* parent = nullptr);

    void setItems(const QList<SuperAIData>& list);
    QList<SuperAIData> items() const { return mItems; }
    // Makes the equal entry current without emitting anything.
    void setCurrentData(const SuperAIData& data);
    void setSourceSize(const QSize& size);
    void setFontPixelSize(int size);
    void setItemHeight(int height);
    void setColors(const QColor& text, const QColor& background, const QColor& hoverBackground);
    void setHoverBorderColor(const QColor& color);
    int badgeWidth() const { return mBadgeWidth; }
    CSuperEdit* edit() const { return mEdit; }
    QListWidget* listView() const { return mView; }
    CSuperAiItem* itemWidget(int row) const;
    bool isPopupShown() const { return mPopupShown; }
    void updateUI(const double& scale) override;

    void showPopup() override;
    void hidePopup() override;

signals:
    void comboxModeChanged(SuperAIData mode);

protected:
    QWidget* interfaceWidget() override { return this; }
    bool event(QEvent* event) override;

private slots:
    void onColorItemChaengd(int index);
    void onShowComboxPup();
    void onComboxListSelect();

private:
    IAppChoices& mChoices;
    AppSettings mSettings;
    void applyStyle(double scale);

    QListWidget* mView = nullptr;
    CSuperEdit* mEdit = nullptr;
    QList<SuperAIData> mItems;
    int mBadgeWidth = 48;
    bool mPopupShown = false;
    QTimer mHideTimer;
    QColor mBgColor{31, 31, 31};
    QColor mHoverBgColor{51, 51, 51};
    QColor mHoverBorderColor{51, 51, 51};
    QColor mTextColor{229, 229, 229};
    QColor mViewBgColor{30, 30, 30};
    QColor mViewSelectColor{67, 67, 69};
    int mFontPixelSize = 12;
    int mItemHeight = 20;
    bool mHovered = false;
};
