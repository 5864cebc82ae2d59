#pragma once
// The settings section of the user's own super-resolution models: the list (name, scale and the
// conventions the check found), "Add model…" (an ONNX file, then its name; the model is checked
// before it is listed and a refusal is shown with its reason, a slow model with its warning) and
// "Remove" for the chosen one. What it lists and changes goes through SettingsServices.

#include <string>

#include "src/app/settingwindow/SetBaseControl.h"

class CTextButton;
class CTextLabel;
class QListWidget;

class SetCustomModelsWidget : public SetBaseControl {
    Q_OBJECT
public:
    SetCustomModelsWidget(const AppSettings& settings, QWidget* parent, const QString& title);

    // Checks and lists `path` under `name`; false when refused (the reason is shown).
    bool addModelFile(const QString& path, const QString& name);
    // Removes the chosen model; false when none is chosen.
    bool removeChosen();
    // The list again from the services.
    void reloadList();

    QListWidget* list() const { return mList; }
    CTextButton* addButton() const { return mAdd; }
    CTextButton* removeButton() const { return mRemove; }
    CTextLabel* messageLabel() const { return mMessage; }
    // The height the section needs at the current scale.
    int neededHeight() const;

protected:
    void upControlDpi() override;
    void upControlSize() override;

private:
    void onAddClicked();
    void showMessage(const QString& text, bool problem);

    QListWidget* mList = nullptr;
    CTextButton* mAdd = nullptr;
    CTextButton* mRemove = nullptr;
    CTextLabel* mMessage = nullptr;
};
