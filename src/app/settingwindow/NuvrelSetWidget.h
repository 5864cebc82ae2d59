#pragma once
// The settings window: the general page and the user's own models in a vertical scroll area under
// the title. Changes are
// stored as they are made, so the window has no OK or Apply button; it closes through its close
// button or Escape.

#include "src/app/services/AppSettings.h"
#include "src/ui/kit/CNuvrelDialog.h"

class CScrollArea;
class CSplitLine;
class QListWidgetItem;
class SetCustomModelsWidget;
class SetGenWidget;

class NuvrelSetWidget : public CNuvrelDialog {
    Q_OBJECT
public:
    explicit NuvrelSetWidget(const AppSettings& settings, QWidget* parent = nullptr);

    CScrollArea* scrollArea() const { return mScrollArea; }
    QWidget* container() const { return mContainer; }
    SetGenWidget* generalPage() const { return mGeneral; }
    SetCustomModelsWidget* customModelsPage() const { return mCustomModels; }
    CSplitLine* splitLine() const { return mSplitLine; }

public slots:
    void itemClick(QListWidgetItem* item);

protected:
    void subDialogSizeChange() override;
    void subDialogDpiChange() override;
    void dialogMovePress() override;
    void dialogMoveRelease() override;

private:
    CSplitLine* mSplitLine;
    CScrollArea* mScrollArea;
    QWidget* mContainer;
    SetGenWidget* mGeneral;
    SetCustomModelsWidget* mCustomModels;
};
