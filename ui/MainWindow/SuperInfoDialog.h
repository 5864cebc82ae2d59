#pragma once
// "AI Model Info": a fixed-size modal dialog that explains the three current AI models and the x1
// upscale. Opened from the AI model panel's info button and once on the first model change.

#include <QList>

#include "ui/CNuvrelDialog.h"

class CRoundWidget;
class CSplitLine;
class CTextButton;
class CTextLabel;
class SuperStyleInfo;

class SuperInfoDialog : public CNuvrelDialog {
    Q_OBJECT
public:
    explicit SuperInfoDialog(QWidget* parent = nullptr);

    QList<SuperStyleInfo*> entries() const { return mEntries; }
    CRoundWidget* x1Box() const { return mX1Box; }

protected:
    void subDialogSizeChange() override;
    void subDialogDpiChange() override;

private:
    CSplitLine* mHeadLine = nullptr;
    QList<SuperStyleInfo*> mEntries;
    CRoundWidget* mX1Box = nullptr;
    CTextButton* mX1Badge = nullptr;
    CTextLabel* mX1Title = nullptr;
    CTextLabel* mX1Text = nullptr;
};
