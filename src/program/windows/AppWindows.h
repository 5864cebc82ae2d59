#pragma once
// The application's windows of the window libraries (IAppWindows): the main window, its property
// panels, the hardware and download-all dialogs, the export dialog and the text blocks of the player
// panel. Made for the application object by the factory WireProgram installs.

#include <QPointer>

#include "src/app/app/IAppWindows.h"

class CNuvrelApp;
class MainWindow;

class AppWindows : public IAppWindows {
public:
    explicit AppWindows(CNuvrelApp& app) : mApp(app) {}
    // A window made ahead that was never opened (start-up ended first) goes with the factory.
    ~AppWindows() override;

    void addPropertyPanels() override;
    void prepareMainWindow() override;
    void openMainWindow() override;
    void runHardwareCheck(bool withParent) override;
    void showModelDownloadAll() override;
    void runExport(const std::vector<std::shared_ptr<Cell>>& cells, bool single) override;
    void addTextBlock() override;
    void removeTextBlock(std::shared_ptr<BlockAttribute> block) override;

private:
    CNuvrelApp& mApp;
    // The main window made ahead, until openMainWindow shows it.
    QPointer<MainWindow> mPrepared;
};
