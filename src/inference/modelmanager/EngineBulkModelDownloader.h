#pragma once
// The registry's default bulk download: the update engine's UpdateTaskManager::DownloadAllModel,
// reading each category's catalogue where AIModelManager::locateCatalogue finds it. Destroying it
// cancels a run and waits for its thread.

#include "src/inference/modelmanager/BulkModelDownloader.h"

class UpdateTaskManager;

class EngineBulkModelDownloader : public BulkModelDownloader {
    Q_OBJECT
public:
    explicit EngineBulkModelDownloader(QObject* parent = nullptr);
    ~EngineBulkModelDownloader() override;

public slots:
    void DownloadAllModel(QStringList baseUrls, QString subUrl, QString subPath, QString downloadPath,
                          int downloadThreadsCount, QString exceptVersionString) override;

private:
    UpdateTaskManager* manager = nullptr;
};
