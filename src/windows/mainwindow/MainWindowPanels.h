#pragma once
// The main window as the application's service slots see it (IAppPanels): the player panel's
// refresh and settings operations and the window's list and window commands.

#include "src/app/services/AppServices.h"
#include "src/app/services/IAppPanels.h"

class MainWindow;

class MainWindowPanels : public IAppPanels {
public:
    // The application's events and image import, which two of the commands go to.
    MainWindowPanels(const AppServices& services, MainWindow* window) : services(services), window(window) {}

    bool hasPlayerPanel() override;
    bool playerShowsImage() override;
    void updateScalingPipeline() override;
    void applyFaceEnhanceSettings() override;
    void playerTryRefresh(bool full) override;
    void checkCustomScale() override;
    void requestSuperLoad() override;

    bool hasMainWindow() override { return true; }
    QString getCurrentFolder() override;
    void openImageFiles(const QString& folder) override;
    void selectAllRes() override;
    void deleteSelectedRes() override;
    void showMinimized() override;
    bool isMinimized() override;
    void showNormal() override;
    void setWindowIcoProcess(int value, int maximum) override;
    void setWindowIcoState(int state) override;

private:
    AppServices services;
    MainWindow* window;
};
