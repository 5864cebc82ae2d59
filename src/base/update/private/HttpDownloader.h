#pragma once
// The update-check client's small HTTP client: one process-wide object on the thread that first
// asks for it. Each result reaches the asking object later, as a queued call of the slot the
// request names with (status, error text, body, note, userdata1, userdata2). Redirects are
// followed once, to http or https only and never from https to http; failed transfers are never
// cached; every transfer has a time-out, an overall deadline and a body limit (an announced
// "Content-Length" over it is refused before the body is read). Answers are read by
// HttpBodyReader, so no more than the body limit and a few buffers are ever held.

#include <map>
#include <mutex>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "src/base/update/TransferLimits.h"
#include "src/base/update/private/DownloadRequest.h"

class HttpBodyReader;

class HttpDownloader : public QObject {
    Q_OBJECT
public:
    static HttpDownloader& GetInstance();
    ~HttpDownloader() override;

    // Starts a transfer, joins a running one of the same address (useCache) or answers from the
    // cache. The answer always comes later, never inside this call.
    void Download(const DownloadRequest& request);
    // Forgets every running and waiting request and closes their replies; nobody is answered.
    void AbortAll();

    // Transfer time-out of each request (30 s unless set), the largest body kept (16 MiB) and the
    // overall deadline of each request (kDocumentDeadlineMs unless set).
    void SetTransferTimeoutMs(int milliseconds);
    void SetMaxBodyBytes(qint64 bytes);
    void SetDeadlineMs(int milliseconds);

private:
    HttpDownloader();
    struct Running {
        DownloadRequest request;
        QByteArray body;  // the blocks taken so far
    };
    void onReplyFinished(HttpBodyReader* reply);
    // Takes what `reply` holds into its body (its reader counted it against the limit).
    void TakeLocked(HttpBodyReader* reply, Running& running);
    // Sends `request` (to its redirect address when set); the mutex is held by the caller.
    void SendLocked(const DownloadRequest& request);
    void DeliverLocked(const DownloadRequest& request, int status, const QString& error,
                       const QByteArray& data);

    std::mutex mMutex;
    std::map<HttpBodyReader*, Running> mRunning;
    std::map<QString, QByteArray> mCache;
    std::map<QString, std::vector<DownloadRequest>> mWaiting;
    int mTransferTimeoutMs = 30000;
    qint64 mMaxBodyBytes = 16 * 1024 * 1024;
    int mDeadlineMs = kDocumentDeadlineMs;
};
