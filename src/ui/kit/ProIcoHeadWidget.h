#pragma once
// The band at the top of the product dialogs: the application icon, the product wordmark beside
// it and, in the notice layout, a one-line notice with the current year under the wordmark.

#include <QPixmap>

#include "src/platform/component/UpdateInterfaceWidget.h"

class CPixmapLabel;
class CSvgWidget;
class CTextLabel;

class ProIcoHeadWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit ProIcoHeadWidget(QWidget* parent = nullptr, bool noticeLayout = false);

    void setIcon(const QPixmap& pixmap);
    void updateUI(const double& scale) override;

    CPixmapLabel* iconLabel() const { return mIcon; }
    CSvgWidget* wordmark() const { return mWordmark; }
    CTextLabel* noticeLabel() const { return mNotice; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutHeader();

    CPixmapLabel* mIcon;
    CSvgWidget* mWordmark;
    CTextLabel* mNotice = nullptr;
    bool mNoticeLayout;
};
