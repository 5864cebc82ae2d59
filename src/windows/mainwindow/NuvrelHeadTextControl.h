#pragma once
// The head of the text section in the property column: a collapsed panel whose only control is
// "Add Text". It stays disabled while the tip over the preview is shown.

#include "src/app/services/AppServices.h"
#include "src/windows/mainwindow/NuvrelBaseProWidget.h"

class CTextButton;

class NuvrelHeadTextControl : public NuvrelBaseProWidget {
    Q_OBJECT
public:
    NuvrelHeadTextControl(const AppServices& services, const ProEffectData& data, QWidget* parent = nullptr);

    CTextButton* addTextButton() const { return mAddTextBtn; }

public slots:
    void onPlayerTipShow(bool show);

protected:
    void updateProUI() override;
    void resizeProControls() override;

private:
    AppServices mServices;
    CTextButton* mAddTextBtn;
};
