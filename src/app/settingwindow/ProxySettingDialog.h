#pragma once
// The proxy dialog: the proxy page over an "Ok" button that only closes it (every field is
// stored as it changes).

#include "src/app/services/AppSettings.h"
#include "src/ui/kit/CNuvrelDialog.h"

class CSplitLine;
class CTextButton;
class SetProxyWidget;

class ProxySettingDialog : public CNuvrelDialog {
    Q_OBJECT
public:
    explicit ProxySettingDialog(const AppSettings& settings, QWidget* parent = nullptr);

    SetProxyWidget* page() const { return mPage; }
    CTextButton* okButton() const { return mOk; }

public slots:
    void onOkBtnClicked();

protected:
    void subDialogSizeChange() override;
    void subDialogDpiChange() override;

private:
    SetProxyWidget* mPage;
    CSplitLine* mSplitLine;
    CTextButton* mOk = nullptr;
};
