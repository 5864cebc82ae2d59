#pragma once
// One row of the AI model combo box's list: a rounded badge with the entry's text and, for upscale
// entries, a grey hint with the output size the entry gives for the selected image.

#include <QColor>
#include <QSize>

#include "src/app/services/AppSettings.h"
#include "src/app/services/IAppChoices.h"
#include "src/platform/component/UpdateInterfaceWidget.h"
#include "src/windows/mainwindow/SuperAIData.h"

class CSuperAiItem : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    CSuperAiItem(IAppChoices& choices, const AppSettings& settings, const SuperAIData& entry,
                 QWidget* parent = nullptr);

    const SuperAIData& entry() const { return mEntry; }
    void setTextColor(const QColor& color);
    void setBadgeWidth(int width);
    int badgeWidth() const { return mBadgeWidth; }
    void setFontPixelSize(int size);
    void setSelected(bool selected);
    bool isSelected() const { return mSelected; }
    void clearHighlight();
    bool isHighlighted() const { return mHovered || mSelected; }
    void setSourceSize(const QSize& size);
    QString hint() const { return mHint; }
    // The badge colour at the current state (alpha 155 for a disabled entry).
    QColor badgeColor() const;
    void updateUI(const double& scale) override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    IAppChoices& mChoices;
    AppSettings mSettings;
    SuperAIData mEntry;
    QSize mSourceSize{0, 0};
    QString mHint;
    QColor mTextColor{204, 204, 204};
    int mFontPixelSize = 12;
    bool mHovered = false;
    bool mSelected = false;
    int mBadgeWidth = 48;
};
