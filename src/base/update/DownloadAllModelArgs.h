#pragma once
// The arguments of one bulk model download run, owned by its worker thread.

#include <QString>
#include <QStringList>

class UpdateTaskManager;

struct DownloadAllModelArgs {
    QStringList baseUrls;
    QString subUrl;
    QString subPath;
    QString downloadPath;
    int downloadThreadsCount = 1;
    QString exceptVersionString;
    UpdateTaskManager* manager = nullptr;
};
