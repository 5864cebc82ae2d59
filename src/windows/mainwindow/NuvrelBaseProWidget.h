#pragma once
// Base of the property panels the property column stacks: a title row (effect icon and title),
// a rounded background on which the panel places its controls, one label column width shared by
// every panel, heights that follow the display scale, an animated expand/collapse, and the signal
// that makes the column lay the panels out again whenever a panel's height changes.

#include <QPointer>
#include <QStringList>

#include "src/app/services/IUiFonts.h"
#include "src/platform/component/UpdateInterfaceWidget.h"
#include "src/windows/mainwindow/ProEffectData.h"

class CComBox;
class CRoundWidget;
class CSplitLine;
class CSvgWidget;
class CTextLabel;
class QPropertyAnimation;

class NuvrelBaseProWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    static constexpr int kTitleHeight = 34;

    NuvrelBaseProWidget(IUiFonts& fonts, const ProEffectData& data, QWidget* parent = nullptr);
    ~NuvrelBaseProWidget() override;

    void updateUI(const double& scale) override;

    void setProData(const ProEffectData& data);
    const ProEffectData& getProData() const { return data; }
    void setProShown(bool shown) { this->shown = shown; }
    bool isProShown() const { return shown; }
    // Fixes the size and lays out only when it differs from the current one.
    void setProSize(int w, int h);
    void setProWidth(int w);
    void setProHeight(int h);
    int getProHeight() const { return proHeight; }
    int getValueX() const;
    QByteArray getEffectId() const { return data.effectId; }
    bool isExpanded() const { return expanded; }
    int getLabelWidth() const { return labelWidth; }
    int getValueWidth() const { return valueWidth; }
    QString getTitleText() const;
    QString getIconKey() const { return iconKey; }
    CRoundWidget* getBackground() const { return background; }
    CSplitLine* getSplitLine() const { return splitLine; }
    QPropertyAnimation* getAnimation() const { return animation; }

signals:
    void sendProControlHeightChanged();

public slots:
    void onExpandBtnClicked();
    void onProAnimaValueChanged(const QVariant& value);
    void onProAnimaFinishSlt();

protected:
    // Applies the current scale to the panel's own controls (before the height is set).
    virtual void updateProUI() {}
    // Places the panel's own controls on the background (end of every layout).
    virtual void resizeProControls() {}
    // Re-reads the panel's values after setProData replaced the record.
    virtual void updateProData() {}

    void resizeEvent(QResizeEvent* event) override;
    void updateProLayout();

    CComBox* createProComboBox();
    CTextLabel* createProLabel(int width, const QString& text);
    // Design width of a check box showing the text at pixel size 11.
    int checkBoxWidth(const QString& text) const;

    IUiFonts& mFonts;
    QMap<QString, QString> iconMap;
    QStringList rowTitles;
    int labelWidth = 0;
    int valueWidth = 200;
    CSvgWidget* icon = nullptr;
    CTextLabel* title = nullptr;
    ProEffectData data;
    double scale = 1.0;
    CRoundWidget* background = nullptr;
    int leftMargin = 12;
    int spacing = 8;
    CSplitLine* splitLine = nullptr;
    bool expanded = true;
    int proHeight = 40;
    QPropertyAnimation* animation = nullptr;
    bool shown = true;
    QString iconKey;
};
