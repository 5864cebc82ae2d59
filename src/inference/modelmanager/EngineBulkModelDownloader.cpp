/*
 * Runs the bulk download through an UpdateTaskManager and passes that object's signals on as its
 * own. The constructor also gives the manager a way to find the local catalogue and record files
 * for a server sub-folder. DownloadAllModel then only hands its arguments over.
 */
#include "src/inference/modelmanager/EngineBulkModelDownloader.h"

#include "src/inference/modelmanager/AIModelManager.h"
#include "src/base/update/UpdateTaskManager.h"

EngineBulkModelDownloader::EngineBulkModelDownloader(QObject* parent)
    : BulkModelDownloader(parent), manager(new UpdateTaskManager(this)) {
    manager->SetCatalogueLocator([](const QString& subUrl) -> std::pair<std::string, std::string> {
        // This is a reverse lookup: each category's sub-folder is formed and compared with the one
        // asked for, so the text must match exactly.
        for (const auto& [name, id] : AIModelManager::categoryIds()) {
            if (AIModelManager::modelSubFolder(id, true) != subUrl) continue;
            const AIModelManager::CatalogueLocation location = AIModelManager::locateCatalogue(id);
            return {location.configFolder + "/config.json", location.recordsFolder + "/updateinfo.json"};
        }
        // Not a category of ours: nothing readable, so the run fails with its catalogue error.
        return {};
    });
    // With direct connections a listener's slot runs in the thread that emits, unless the
    // listener's own connection queues it.
    const auto direct = Qt::DirectConnection;
    connect(manager, &UpdateTaskManager::sig_task_all_done, this, &BulkModelDownloader::sig_task_all_done, direct);
    connect(manager, &UpdateTaskManager::sig_task_error, this, &BulkModelDownloader::sig_task_error, direct);
    connect(manager, &UpdateTaskManager::sig_task_process, this, &BulkModelDownloader::sig_task_process, direct);
    connect(manager, &UpdateTaskManager::sig_singlefile_process, this, &BulkModelDownloader::sig_singlefile_process,
            direct);
    connect(manager, &UpdateTaskManager::sig_single_speed, this, &BulkModelDownloader::sig_single_speed, direct);
    connect(manager, &UpdateTaskManager::sig_download_log, this, &BulkModelDownloader::sig_download_log, direct);
}

EngineBulkModelDownloader::~EngineBulkModelDownloader() {
    // Cutting the signals first keeps those sent while the run is cancelled from being forwarded
    // by an object under destruction.
    manager->disconnect(this);
    // Deleting the child here, and not leaving it to ~QObject, ends the run while this object's
    // own part still exists. A deleted child leaves its parent's list, so it is not deleted twice.
    delete manager;  // cancels a run and joins it
}

void EngineBulkModelDownloader::DownloadAllModel(QStringList baseUrls, QString subUrl, QString subPath,
                                                 QString downloadPath, int downloadThreadsCount,
                                                 QString exceptVersionString) {
    manager->DownloadAllModel(baseUrls, subUrl, subPath, downloadPath, downloadThreadsCount, exceptVersionString);
}
