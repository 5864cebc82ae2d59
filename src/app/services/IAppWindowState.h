#pragma once
// What the main window keeps with the application: the list's grid or strip choice, the open
// dialogs that follow the window, and its panels, which the application's service slots call.
class IAppPanels;

class IAppWindowState {
public:
    virtual ~IAppWindowState() = default;
    virtual bool getListExpanded() const = 0;
    virtual void setListExpanded(bool expanded) = 0;
    virtual void initMoveDialogPos() = 0;
    virtual void moveDialogWithMainWindow() = 0;
    virtual void recordDialogOffset() = 0;
    // The main window's panels (null: none any more).
    virtual void setPanels(IAppPanels* panels) = 0;
};
