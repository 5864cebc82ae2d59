#pragma once
// The image list as the windows use it: the import (file and folder dialogs, dropped paths), the
// list's manager and counts, the menu commands on it and the list saved between runs.
#include <memory>
#include <string>
#include <vector>

#include <QStringList>

class Cell;
class LocalResourceFolder;
class LocalResourceManager;

class IAppImages {
public:
    virtual ~IAppImages() = default;
    virtual void openImageFiles(std::shared_ptr<LocalResourceFolder> target = {}) = 0;
    virtual void openImageFolder(std::shared_ptr<LocalResourceFolder> target = {}) = 0;
    virtual void loadFiles(const QStringList& paths, std::shared_ptr<Cell> target, bool keepSubfolders) = 0;
    virtual std::shared_ptr<LocalResourceFolder> getCurrentFolder() const = 0;
    virtual bool isResourceLoading() const = 0;
    virtual std::shared_ptr<LocalResourceManager> getLocalResourceManager() const = 0;
    // Images (folders count their children) and top-level entries of the list.
    virtual int countImages() const = 0;
    virtual int getLocalResources() const = 0;
    virtual std::vector<std::shared_ptr<Cell>> getProjectResources() const = 0;
    // Entries that vanished from disk: checked and removed with the loading dialog's report.
    virtual void onLocalResourceMissing(const std::vector<std::string>& paths, bool isFolder) = 0;
    virtual void addImages() = 0;
    virtual void selectAllImages() = 0;
    virtual void removeSelectedImages() = 0;
    // The list of the previous run: whether there is one to offer, loading and saving it.
    virtual bool loadPreviousResources() = 0;
    virtual void loadLocalResources() = 0;
    virtual void saveLocalResources() = 0;
};
