#pragma once
// A navigation entry of a settings window with several pages: an icon and a text, a darker
// background under the pointer and a red bar along its left edge while selected. The settings
// window has one page and places none.

#include "src/platform/component/UpdateInterfaceWidget.h"

class CSvgWidget;
class CTextLabel;

class SetLeftNode : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit SetLeftNode(QWidget* parent = nullptr);

    void setNodeText(const QString& text);
    void setNodeIcon(const QString& svgPath);
    void setSelected(bool selected);
    bool isSelected() const { return mSelected; }
    void updateUI(const double& scale) override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();

    CSvgWidget* mIcon;
    CTextLabel* mLabel;
    int mLeftMargin = 8;
    QString mFirst;
    QString mSecond;
    bool mSelected = false;
};
