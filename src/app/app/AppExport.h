#pragma once
// The export as the windows start and follow it (IAppExport): the export folder's check, then the
// export dialog of the installed windows; the choice of the fast road; the unexported-images flag
// the main window's close check asks; the taskbar progress of a minimised window. The application
// object owns one.

#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "src/app/services/IAppExport.h"

class AppServiceSlots;
class Cell;
class IAppModels;
class IAppWindows;
class QWidget;

class AppExport : public IAppExport {
public:
    struct Hooks {
        // The main window (null while there is none): the parent of the folder message, and what
        // showMinimized minimises.
        std::function<QWidget*()> mainWindow;
        // The windows of the libraries above (null without an installed factory).
        std::function<IAppWindows*()> windows;
    };

    AppExport(IAppModels& models, AppServiceSlots& serviceSlots, Hooks hooks);

    // Exports the given images (single: the one the preview shows). Goes to the export starter when
    // one is set (tests record), else to the windows' export dialog once the folder takes files.
    void startExport(const std::vector<std::shared_ptr<Cell>>& cells, bool single) override;
    using ExportStarter = std::function<void(const std::vector<std::shared_ptr<Cell>>& cells, bool single)>;
    void setExportStarter(ExportStarter starter) { mExportStarter = std::move(starter); }
    // Whether the export may take the fast road: FastExportImg on, or the super-resolution
    // models' platform is not TensorRT (3), which this platform never runs.
    bool prepareExport() override;
    // Whether the export folder can take files (made when missing): probed by creating a file.
    static bool isExportFolderUsable(const QString& folder);

    // Images were added and not yet exported: the main window's close check asks about them.
    bool hasUnexportedImages() const override { return mUnexportedImages; }
    void setUnexportedImages(bool value) override { mUnexportedImages = value; }
    void setExportStarted(bool started) override { mUnexportedImages = started; }

    void setTaskbarProgress(int value, int maximum) override;
    void setTaskbarState(int state) override;
    void showMinimized() override;

private:
    IAppModels& mModels;
    AppServiceSlots& mSlots;
    Hooks mHooks;
    ExportStarter mExportStarter;
    bool mUnexportedImages = false;
};
