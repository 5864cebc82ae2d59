#pragma once
// "AI Model Info": a modal dialog of fixed width that explains the AI models the program can run,
// one block each in the order given, and an upscale (x1, or the custom size while it is chosen); its
// height follows the number of blocks (three give 680). Opened from the AI model panel's info button
// and once on the first model change.

#include <optional>

#include <QList>
#include <QString>

#include "src/ui/kit/CNuvrelDialog.h"

class CRoundWidget;
class CSplitLine;
class CTextButton;
class CTextLabel;
class SuperStyleInfo;

class SuperInfoDialog : public CNuvrelDialog {
    Q_OBJECT
public:
    // One model's block: its name badge, tagline and description.
    struct Entry {
        QString name;
        QString tagline;
        QString description;
    };

    // `customSize`: the upscale box explains "Custom Resolution" instead of x1.
    explicit SuperInfoDialog(const QList<Entry>& styles, QWidget* parent = nullptr, bool customSize = false);
    // Placed over its parent and shown window-modal without a loop of its own (the caller goes
    // on at once); it deletes itself when closed.
    void showWithoutWaiting();

    // The dialog's own texts for the styles it knows by key ("moreDetail-v3", "smooth-v3",
    // "photo-v3"); nothing for any other key.
    static std::optional<Entry> describedStyle(const QString& styleKey);

    QList<SuperStyleInfo*> entries() const { return mEntries; }
    CRoundWidget* x1Box() const { return mX1Box; }
    // The upscale box's badge and title.
    QString upscaleBadge() const;
    QString upscaleTitle() const;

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
