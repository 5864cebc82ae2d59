// The application's services for the image list: loading dropped files, the missing-file check
// and the list's state flags.

#include <QStringList>

#include "src/app/app/CNuvrelApp.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/LocalResourceManager.h"

int CNuvrelApp::getLocalResources() const {
    auto manager = getLocalResourceManager();
    auto root = manager ? manager->GetRootFolder() : nullptr;
    return root ? static_cast<int>(root->GetCount()) : 0;
}

void CNuvrelApp::reloadLocalResources() {
    emit sendDelResEnabeld(getLocalResources() > 0);
}

void CNuvrelApp::onLocalResourceMissing(const std::vector<std::string>& paths, bool isFolder) {
    QStringList list;
    for (const std::string& path : paths) list.append(QString::fromStdString(path));
    onLocalResourceMissing(list, isFolder);
}
