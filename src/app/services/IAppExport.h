#pragma once
// The export as the windows start and follow it: the run itself, the choice of its road, the
// unexported-images flag the close check asks, and the taskbar progress of a minimised window.
#include <memory>
#include <vector>

class Cell;

class IAppExport {
public:
    virtual ~IAppExport() = default;
    // Exports the images (single: the one the preview shows).
    virtual void startExport(const std::vector<std::shared_ptr<Cell>>& cells, bool single) = 0;
    // Whether the export may take the fast road.
    virtual bool prepareExport() = 0;
    virtual bool hasUnexportedImages() const = 0;
    virtual void setUnexportedImages(bool value) = 0;
    virtual void setExportStarted(bool started) = 0;
    virtual void setTaskbarProgress(int value, int maximum) = 0;
    virtual void setTaskbarState(int state) = 0;
    virtual void showMinimized() = 0;
};
