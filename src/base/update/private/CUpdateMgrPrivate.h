#pragma once
// The update check itself, on the main thread: fetches the update document from the server the
// application names, reads it, fetches the pictures it names and announces one finished record at
// a time through signal_update_info_ready (a VersionInfo, an UpdateError or the news). The records
// live as long as this object and are overwritten by later checks.

#include <atomic>
#include <memory>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include "src/base/update/UpdateError.h"
#include "src/base/update/UpdateInfo.h"
#include "src/base/update/VersionInfo.h"
#include "src/base/update/private/NewsInfo.h"

class JsonAnalyser;

class CUpdateMgrPrivate : public QObject {
    Q_OBJECT
public:
    explicit CUpdateMgrPrivate(QObject* parent = nullptr);
    ~CUpdateMgrPrivate() override;

    // Checks for the "upgrade" document (true) or the "update" document with news (false). An
    // upgrade check while the previous check still waits for its document is dropped; a run whose
    // first check is an upgrade check never announces news.
    void StartCheck(bool upgrade);

    const VersionInfo& Version() const { return mVersionInfo; }
    const NewsInfo& News() const { return mNewsInfo; }
    const UpdateError& Error() const { return mErrorInfo; }

signals:
    void signal_update_info_ready(const UpdateInfo* updateinfo);

private slots:
    void onUpdateDownloadFinished(int httpStatusCode, QString httpError, const QByteArray& data,
                                  const QString& note, void* userdata1, void* userdata2);
    void onImgDownloadFinished(int httpStatusCode, QString httpError, const QByteArray& data,
                               const QString& note, void* userdata1, void* userdata2);

private:
    void EmitInfo(UpdateInfo* info);

    UpdateError mErrorInfo;
    VersionInfo mVersionInfo;
    NewsInfo mNewsInfo;
    QList<UpdateInfo*> mSecondaryInfos;
    std::unique_ptr<JsonAnalyser> mAnalyser;
    std::atomic<bool> mCheckFinished{false};
    // Whether a check of this run has started (the manager is one per process, so once per run).
    bool mCheckStarted = false;
};
