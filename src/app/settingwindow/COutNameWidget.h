#pragma once
// The "Output name" section of the general settings page: the chip strip previewing the name
// with its "Clear" button, one check box per optional part and the custom-text editor. Every
// change goes at once into the stored output-name list (IExportSettings::setOutPixName).

#include <QList>

#include "src/app/services/AppSettings.h"
#include "src/app/services/OutPixItem.h"
#include "src/app/settings/ExportNameType.h"
#include "src/platform/component/UpdateInterfaceWidget.h"

class CCheckBox;
class CTextButton;
class CTextLabel;
class OutDisNameCtn;
class OutDisPreNameWidget;

class COutNameWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit COutNameWidget(const AppSettings& settings, QWidget* parent = nullptr);

    void clearEditFocus(bool clear);
    void updateUI(const double& scale) override;

    OutDisNameCtn* strip() const { return mStrip; }
    CTextButton* clearButton() const { return mClearButton; }
    const QList<CCheckBox*>& itemBoxes() const { return mItemBoxes; }
    CCheckBox* customBox() const { return mCustomBox; }
    OutDisPreNameWidget* editor() const { return mEditor; }
    const QList<OutPixItem>& items() const { return mItems; }

public slots:
    void onDisChangedSlt(bool check);
    void onPreNameChanged(QString text);
    void onPreNameUpCurText();
    void onPreNameSortChanged(ExportNameType moveType, ExportNameType posType, bool pre);
    void onClearBtnClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int indexOfType(int type, bool last) const;
    void store();

    AppSettings mSettings;

    CTextLabel* mHeading = nullptr;
    OutDisNameCtn* mStrip;
    CTextButton* mClearButton = nullptr;
    CTextLabel* mAddLabel = nullptr;
    QList<CCheckBox*> mItemBoxes;
    CCheckBox* mCustomBox = nullptr;
    OutDisPreNameWidget* mEditor;
    QList<OutPixItem> mItems;
};
