#pragma once
// The swatch panel of the colour dialog: a scrollable grid of 90 fixed colours, nine to a row,
// and a "Recent Color" row with the colours last confirmed in the dialog (copied from the
// application's recent list when the panel is made). A click on any swatch reports its colour.

#include <QColor>
#include <QList>

#include "src/platform/component/UpdateInterfaceWidget.h"

class CScrollArea;
class CTextLabel;
class ColorButton;
class GradColorWidget;

class DefColorWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit DefColorWidget(QWidget* parent);

    void updateUI(const double& scale) override;
    static QList<QColor> defaultColors();

    CScrollArea* scrollArea() const { return mScrollArea; }
    GradColorWidget* swatchPanel() const { return mSwatchPanel; }
    const QList<ColorButton*>& defaultButtons() const { return mDefaultButtons; }
    const QList<ColorButton*>& recentButtons() const { return mRecentButtons; }
    CTextLabel* recentLabel() const { return mRecentLabel; }
    QWidget* recentPanel() const { return mRecentPanel; }

signals:
    void sendColorWidgetSelect(QColor color);

private slots:
    void onColorBtnClick();
    void onBtnMove(QPoint pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ColorButton* makeSwatch(QWidget* parent, const QColor& colour);
    void layoutPanel();

    QList<QColor> mDefaultColors;
    CScrollArea* mScrollArea;
    GradColorWidget* mSwatchPanel;
    QList<ColorButton*> mDefaultButtons;
    QList<ColorButton*> mRecentButtons;
    CTextLabel* mRecentLabel = nullptr;
    QWidget* mRecentPanel;
};
