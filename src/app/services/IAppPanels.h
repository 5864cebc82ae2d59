#pragma once
// What the application's service slots ask of the main window and its player panel. The main
// window implements it; until it exists the application has none, and tests give a recording
// fake. Every call runs on the GUI thread.

#include <QString>

class IAppPanels {
public:
    virtual ~IAppPanels();

    // The player panel.
    virtual bool hasPlayerPanel() = 0;
    virtual bool playerShowsImage() = 0;
    virtual void updateScalingPipeline() = 0;
    virtual void applyFaceEnhanceSettings() = 0;
    virtual void playerTryRefresh(bool full) = 0;
    virtual void checkCustomScale() = 0;
    // Emits the application's model-load request with the models the panel's effects need.
    virtual void requestSuperLoad() = 0;

    // The main window (false when the main window is not the application's MainWindow).
    virtual bool hasMainWindow() = 0;
    virtual QString getCurrentFolder() = 0;
    virtual void openImageFiles(const QString& folder) = 0;
    virtual void selectAllRes() = 0;
    virtual void deleteSelectedRes() = 0;
    virtual void showMinimized() = 0;
    virtual bool isMinimized() = 0;
    virtual void showNormal() = 0;
    virtual void setWindowIcoProcess(int value, int maximum) = 0;
    virtual void setWindowIcoState(int state) = 0;
};
