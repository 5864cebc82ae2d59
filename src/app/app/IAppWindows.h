#pragma once
// The windows the application object opens but cannot make: the main window and the dialogs of
// the window libraries above it (src/windows/mainwindow). The program's wiring installs the factory of the
// one implementation (src/program/windows/AppWindows, see WireProgram); without it the application opens none of
// them.

#include <memory>
#include <vector>

class BlockAttribute;
class Cell;

class IAppWindows {
public:
    virtual ~IAppWindows();

    // The property panels the main window lists, added to its panel register at start-up.
    virtual void addPropertyPanels() = 0;
    // Makes the main window, hidden and not yet the application's, so that openMainWindow only has
    // to show it. Does nothing when one is made already.
    virtual void prepareMainWindow() = 0;
    // Makes the main window (or takes the prepared one), hands it to the application
    // (setMainWindow) and shows it.
    virtual void openMainWindow() = 0;
    // The hardware information dialog over the collection thread (over the main window when asked).
    virtual void runHardwareCheck(bool withParent) = 0;
    // The download-all-models dialog; a finished download switches to the current device again.
    virtual void showModelDownloadAll() = 0;
    // The export dialog for the cells (single: the one the preview shows), then its report.
    virtual void runExport(const std::vector<std::shared_ptr<Cell>>& cells, bool single) = 0;
    // A new text block of the player panel's player, made current; the removal of one.
    virtual void addTextBlock() = 0;
    virtual void removeTextBlock(std::shared_ptr<BlockAttribute> block) = 0;
};
