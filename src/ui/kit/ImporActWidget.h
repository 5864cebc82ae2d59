#pragma once
// One entry of the bottom bar's import menu: an icon and a text on a row that lights up under the
// pointer.

#include <QWidgetAction>

class CSvgWidget;
class CTextLabel;

class ImporActWidget : public QWidgetAction {
    Q_OBJECT
public:
    ImporActWidget(QWidget* parent, const QString& iconPath, const QString& text, int textWidth);

    void updateUI(double scale);
    QWidget* container() const { return mContainer; }
    CSvgWidget* icon() const { return mIcon; }
    CTextLabel* label() const { return mLabel; }

protected:
    QWidget* createWidget(QWidget* parent) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* mContainer;
    CSvgWidget* mIcon;
    CTextLabel* mLabel;
    int mTextWidth;
    double mScale = 1.0;
};
