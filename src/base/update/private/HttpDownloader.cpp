#include "src/base/update/private/HttpDownloader.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "src/base/update/HttpBodyReader.h"
#include "src/base/update/NetworkReply.h"
#include "src/foundation/utils/Logging.h"

namespace {

bool IsWebScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace

HttpDownloader& HttpDownloader::GetInstance() {
    static HttpDownloader instance;
    return instance;
}

HttpDownloader::HttpDownloader() = default;

HttpDownloader::~HttpDownloader() {
    std::map<HttpBodyReader*, Running> running;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        running.swap(mRunning);
        mWaiting.clear();
    }
    // At the end of the process the application object may already be gone; then nothing can run
    // the readers' deletion any more, and the process's end frees them.
    if (QCoreApplication::instance() == nullptr) return;
    QCoreApplication::removePostedEvents(this);
    for (auto& entry : running) {
        entry.first->disconnect(this);
        entry.first->Abort();
        entry.first->deleteLater();
    }
}

void HttpDownloader::SetTransferTimeoutMs(int milliseconds) {
    std::lock_guard<std::mutex> lock(mMutex);
    mTransferTimeoutMs = milliseconds;
}

void HttpDownloader::SetMaxBodyBytes(qint64 bytes) {
    std::lock_guard<std::mutex> lock(mMutex);
    mMaxBodyBytes = bytes;
}

void HttpDownloader::SetDeadlineMs(int milliseconds) {
    std::lock_guard<std::mutex> lock(mMutex);
    mDeadlineMs = milliseconds;
}

void HttpDownloader::Download(const DownloadRequest& request) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (request.url.isEmpty()) {
        LOG_WARN("Downloading url is empty!");
        DeliverLocked(request, 0, QStringLiteral("Downloading url is empty!"), QByteArray());
        return;
    }
    if (request.useCache && request.redirectUrl.isEmpty()) {
        const QString key = request.url.toString();
        const auto cached = mCache.find(key);
        if (cached != mCache.end()) {
            DeliverLocked(request, 200, QString(), cached->second);
            return;
        }
        const auto waiting = mWaiting.find(key);
        if (waiting != mWaiting.end()) {
            waiting->second.push_back(request);
            return;
        }
        mWaiting[key].push_back(request);
    }
    SendLocked(request);
}

void HttpDownloader::SendLocked(const DownloadRequest& request) {
    const QUrl target = request.redirectUrl.isEmpty() ? request.url : request.redirectUrl;
    auto* reply = new HttpBodyReader();
    ApplyEngineHeaders(*reply, mTransferTimeoutMs);
    // The reader ends a transfer whose body passes the limit (announced or arriving) or whose
    // deadline passes; it holds at most its buffer of the body until the block is taken here, and
    // blocks are counted before they are kept, so no more than the limit is ever held.
    TransferLimits limits;
    limits.maxBodyBytes = mMaxBodyBytes;
    limits.deadlineMs = mDeadlineMs;
    limits.readBufferBytes = kReadBufferBytes;
    reply->SetLimits(limits);
    mRunning[reply] = Running{request, QByteArray()};
    connect(reply, &HttpBodyReader::readyRead, this, [this, reply]() {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto found = mRunning.find(reply);
        if (found != mRunning.end()) TakeLocked(reply, found->second);
    });
    // Never emitted inside a call made here, so the lock is free.
    connect(reply, &HttpBodyReader::finished, this, [this, reply]() { onReplyFinished(reply); });
    if (request.body.isEmpty())
        reply->Get(target);
    else
        reply->Post(target, request.body, request.contentType.toUtf8());
}

void HttpDownloader::TakeLocked(HttpBodyReader* reply, Running& running) {
    if (reply->BytesAvailable() <= 0 || !reply->Breach().isEmpty()) return;
    running.body += reply->ReadAll();
}

void HttpDownloader::onReplyFinished(HttpBodyReader* reply) {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mRunning.find(reply);
    if (found == mRunning.end()) {
        reply->deleteLater();
        return;
    }
    // Bytes that arrived with the end of the reply.
    if (reply->Error() == QNetworkReply::NoError) TakeLocked(reply, found->second);
    DownloadRequest request = found->second.request;
    const QString breach = reply->Breach();
    QByteArray body = std::move(found->second.body);
    mRunning.erase(found);
    reply->deleteLater();

    const int status = reply->Status();
    QString error;
    QByteArray data;
    // Only a server that refused says so by its status ("404: Not Found"); after a good head (or
    // none) what ended the transfer is told instead, never the head's "200: OK".
    const bool refused = reply->HeadReceived() && status >= 300;
    if (!breach.isEmpty()) {
        error = refused ? QStringLiteral("%1: %2").arg(status).arg(breach) : breach;
    } else if (reply->Error() != QNetworkReply::NoError) {
        if (refused && !reply->ReasonPhrase().isEmpty()) {
            error = QStringLiteral("%1: %2").arg(status).arg(QString::fromLatin1(reply->ReasonPhrase()));
        } else if (reply->HeadReceived() && reply->Error() == QNetworkReply::RemoteHostClosedError) {
            // Short enough for the update dialog's line; the count says how short.
            const qint64 length = reply->ContentLength();
            error = length >= 0 ? QStringLiteral("the answer was cut short (%1 of %2 bytes came)")
                                      .arg(reply->BodyBytesReceived())
                                      .arg(length)
                                : QStringLiteral("the answer was cut short (after %1 bytes)")
                                      .arg(reply->BodyBytesReceived());
        } else if (reply->Error() == QNetworkReply::OperationCanceledError) {
            // The reader's transfer time-out: nothing came for that long.
            error = QStringLiteral("nothing arrived for %1 s")
                        .arg(QString::number(mTransferTimeoutMs / 1000.0, 'g', 6));
        } else {
            error = reply->ErrorString();
        }
    } else {
        data = std::move(body);
    }

    const QUrl from = request.redirectUrl.isEmpty() ? request.url : request.redirectUrl;
    if (error.isEmpty() && status >= 300 && status <= 399 && reply->HasRawHeader("Location") &&
        request.redirectUrl.isEmpty()) {
        const QUrl target = from.resolved(QUrl(QString::fromUtf8(reply->RawHeader("Location"))));
        const bool downgrade = from.scheme().toLower() == QLatin1String("https") &&
                               target.scheme().toLower() != QLatin1String("https");
        if (target.isValid() && IsWebScheme(target) && !downgrade) {
            request.redirectUrl = target;
            SendLocked(request);
            return;
        }
        error = QStringLiteral("%1: redirect to %2 refused").arg(status).arg(target.toString());
        data.clear();
    }
    request.redirectUrl.clear();
    if (!error.isEmpty())
        LOG_WARN("%s download error: %s", request.note.toUtf8().constData(), error.toUtf8().constData());

    std::vector<DownloadRequest> answered;
    if (request.useCache) {
        const QString key = request.url.toString();
        const auto waiting = mWaiting.find(key);
        if (waiting != mWaiting.end()) {
            answered = std::move(waiting->second);
            mWaiting.erase(waiting);
        } else {
            answered.push_back(request);
        }
        // Only a complete answer is kept: a failure must not stand in for the document later.
        if (error.isEmpty() && (status == 200 || status == 206)) mCache[key] = data;
    } else {
        answered.push_back(request);
    }
    for (const DownloadRequest& each : answered) DeliverLocked(each, status, error, data);
}

void HttpDownloader::AbortAll() {
    std::map<HttpBodyReader*, Running> running;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        running.swap(mRunning);
        mWaiting.clear();
    }
    for (auto& entry : running) {
        entry.first->disconnect(this);
        entry.first->Abort();
        entry.first->deleteLater();
    }
}

void HttpDownloader::DeliverLocked(const DownloadRequest& request, int status, const QString& error,
                                   const QByteArray& data) {
    QObject* receiver = request.receiver.data();
    if (receiver == nullptr || request.slot == nullptr) return;
    // A receiver without such a slot gets nothing; that is the receiver's business.
    QMetaObject::invokeMethod(receiver, request.slot, Qt::QueuedConnection, Q_ARG(int, status),
                              Q_ARG(QString, error), Q_ARG(const QByteArray&, data),
                              Q_ARG(const QString&, request.note), Q_ARG(void*, request.userdata1),
                              Q_ARG(void*, request.userdata2));
}
