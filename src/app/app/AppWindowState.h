#pragma once
// What the main window keeps with the application (IAppWindowState) and the registry of open
// frameless dialogs (DialogRegistry): the list's grid or strip choice, and the dialogs that follow
// the main window. While any dialog is registered the main window is disabled; the first one
// follows the window when it stood over it. The application object owns one and installs it as
// the dialog registry.

#include <functional>

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "src/app/services/IAppWindowState.h"
#include "src/ui/kit/DialogRegistry.h"

class AppWindowState : public IAppWindowState, public DialogRegistry {
public:
    struct Hooks {
        // The main window (null while there is none).
        std::function<QWidget*()> mainWindow;
        // Hands the main window's panels to the application's service slots.
        std::function<void(IAppPanels*)> setPanels;
    };

    explicit AppWindowState(Hooks hooks) : mHooks(std::move(hooks)) {}

    // IAppWindowState.
    bool getListExpanded() const override { return mListExpanded; }
    // The main window stores the user's choice of grid (expanded) or strip list here.
    void setListExpanded(bool expanded) override { mListExpanded = expanded; }
    void initMoveDialogPos() override;
    void moveDialogWithMainWindow() override;
    void recordDialogOffset() override;
    void setPanels(IAppPanels* panels) override;

    // DialogRegistry.
    void registerDialog(QWidget* dialog) override;
    void unregisterDialog(QWidget* dialog) override;

    const QList<QPointer<QWidget>>& getRegisteredDialogs() const { return mDialogs; }
    bool isDialogOverMainWindow() const { return mDialogOverMain; }

private:
    QWidget* mainWindow() const { return mHooks.mainWindow ? mHooks.mainWindow() : nullptr; }

    Hooks mHooks;
    bool mListExpanded = true;
    QList<QPointer<QWidget>> mDialogs;
    bool mDialogOverMain = false;
    QPoint mDialogOffset;
};
