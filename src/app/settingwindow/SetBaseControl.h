#pragma once
// Base of the settings pages: an optional title with a line after it, the scaled metrics the
// pages share (margins, row gap), a resize hook in which a page places its controls, and builders
// for the pages' standard controls (row labels, combo boxes, folder pickers, text buttons).

#include <QString>
#include <QStringList>

#include "src/app/services/AppSettings.h"
#include "src/platform/component/UpdateInterfaceWidget.h"

class CCheckBox;
class CComBox;
class CPathControl;
class CSplitLine;
class CTextButton;
class CTextLabel;

class SetBaseControl : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    SetBaseControl(const AppSettings& settings, QWidget* parent, const QString& title, bool flag = false);

    void hideTitle();
    void placeBelow(QWidget* widget, QWidget* anchor) const;
    void updateUI(const double& scale) override;

    int startY() const { return mStartY; }
    int leftMargin() const { return mLeft; }
    int rowGap() const { return mRowGap; }
    bool isTitleHidden() const { return mTitleHidden; }
    CTextLabel* titleLabel() const { return mTitleLabel; }
    CSplitLine* titleLine() const { return mTitleLine; }

    int labelColumnWidth(const QStringList& texts) const;
    static void createRowLabel(QWidget* parent, CTextLabel** out, const QString& text, int width);
    static void createComboBox(QWidget* parent, CComBox** out, int width, const QStringList& items);
    static void createPathControl(QWidget* parent, CPathControl** out, const QString& title, int labelWidth);
    static void createTextButton(QWidget* parent, CTextButton** out, const QString& text);
    // Design widths that hold the control's text (the library sizes by design size only).
    static void fitCheckBox(CCheckBox* box, int height);
    static void fitTextLabel(CTextLabel* label, int height, int margin);

signals:
    void controlHeightChanged();
    void controlStartMove(bool finish);
    void controlMove(int posY);

protected:
    virtual void upControlDpi();
    virtual void upControlSize();
    void resizeEvent(QResizeEvent* event) override;
    void setStartY(int y) { mStartY = y; }

    // The stored settings the page shows and changes.
    AppSettings mSettings;

private:
    CTextLabel* mTitleLabel = nullptr;
    CSplitLine* mTitleLine;
    int mStartY = 0;
    int mTopMargin = 24;
    int mLeft = 32;
    int mRowGap = 14;
    int mTitleDistance = 40;
    bool mTitleHidden = false;
};
