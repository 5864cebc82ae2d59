// The application's services for the image list: loading dropped files, the missing-file check
// and the list's state flags.

#include <QStringList>

#include "app/CNuvrelApp.h"
#include "resources/LocalResourceFolder.h"
#include "resources/LocalResourceManager.h"

// Serves the image list from the resource manager, which holds the folder tree and the progress
// callback. Counting, loading and checking each fetch the manager anew; without one they count 0
// or do nothing. The count decides the flag that reloadLocalResources emits.
int CNuvrelApp::getLocalResources() const {
    auto manager = getLocalResourceManager();
    auto root = manager ? manager->GetRootFolder() : nullptr;
    return root ? static_cast<int>(root->GetCount()) : 0;
}

void CNuvrelApp::reloadLocalResources() {
    emit sendDelResEnabeld(getLocalResources() > 0);
}

void CNuvrelApp::loadFiles(const QStringList& paths, std::shared_ptr<LocalResourceFolder> folder,
                           bool keepSubfolders) {
    auto manager = getLocalResourceManager();
    // An empty path list ends here, so the manager starts no load for it.
    if (!manager || paths.isEmpty()) return;
    std::vector<std::string> files;
    for (const QString& path : paths) files.push_back(path.toStdString());
    manager->LoadFiles(std::move(files), mMaxImageWidth, mMaxImageHeight, std::move(folder), keepSubfolders,
                       manager->GetProgressCallback(), manager->GetProgressUserValue());
}

void CNuvrelApp::onLocalResourceMissing(const std::vector<std::string>& paths, bool isFolder) {
    auto manager = getLocalResourceManager();
    // The missing-file check shares the progress callback with loading, so it too is left alone
    // when there is nothing to check.
    if (!manager || paths.empty()) return;
    manager->CheckMissingResources(paths, isFolder, manager->GetProgressCallback(),
                                   manager->GetProgressUserValue());
}
