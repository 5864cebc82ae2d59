#pragma once
// The application's message dialog: an optional icon, a main text with a smaller information
// line, an optional line of text the user can select and copy (an address), an optional check
// box, one to three buttons behind a split line and an optional countdown that ends the box with
// 0. exec returns the index of the pressed button, the default index for Return/Enter and -1 for
// Escape or any other close.

#include <QList>
#include <QStringList>

#include "src/ui/kit/CNuvrelDialog.h"

class CCheckBox;
class CSplitLine;
class CSvgWidget;
class CTextButton;
class CTextLabel;
class QLineEdit;
class QTimer;

class CMessageBox : public CNuvrelDialog {
    Q_OBJECT
public:
    CMessageBox(QWidget* parent, const QString& title, bool modal, bool autoClose, int milliseconds);

    void setButtons(const QStringList& texts, int defaultIndex);
    void setMsgText(const QString& info, const QString& text);
    void setMsgIcon(const QString& svgPath);
    void setCheckText(const QString& text);
    // A read-only one-line field below the information line, its whole text selected: a painted
    // label cannot be copied from, and a long address scrolls in the field instead of being cut.
    void setCopyableText(const QString& text);
    bool isChecked() const { return mChecked; }

    const QList<CTextButton*>& getButtons() const { return mButtons; }
    int getDefaultIndex() const { return mDefaultIndex; }
    CTextLabel* getTextLabel() const { return mTextLabel; }
    CTextLabel* getInfoLabel() const { return mInfoLabel; }
    CTextLabel* getTimeLabel() const { return mTimeLabel; }
    CSvgWidget* getIcon() const { return mIcon; }
    CCheckBox* getCheckBox() const { return mCheckBox; }
    QLineEdit* getCopyableField() const { return mCopyable; }
    CSplitLine* getSplitLine() const { return mSplitLine; }
    QString getTimeText() const { return mTimeText; }

protected:
    void subDialogSizeChange() override;
    void subDialogDpiChange() override;
    void dialogKeyEnter() override;

private slots:
    void btnClickSlt();
    void upAutoTime(int time);
    void onCloseBtnClick();

private:
    CSplitLine* mSplitLine = nullptr;
    CSvgWidget* mIcon = nullptr;
    CTextLabel* mTextLabel = nullptr;
    CTextLabel* mInfoLabel = nullptr;
    CTextLabel* mTimeLabel = nullptr;
    QList<CTextButton*> mButtons;
    QTimer* mAutoTimer = nullptr;
    QTimer* mTickTimer = nullptr;
    int mRemaining = 0;
    int mDefaultIndex = -1;
    CCheckBox* mCheckBox = nullptr;
    QLineEdit* mCopyable = nullptr;
    QString mText;
    QString mInfo;
    QString mTimeText;
    bool mChecked = false;
    bool mAutoClose;
};
