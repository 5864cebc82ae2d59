#include "update/RequestNewVersionInfo.h"

#include <QNetworkAccessManager>

#include "update/NetworkReply.h"
#include "update/TransferGuard.h"

RequestNewVersionInfo::RequestNewVersionInfo(QObject* parent)
    : QObject(parent), mManager(new QNetworkAccessManager()), mTransferTimeoutMs(kEngineTransferTimeoutMs) {
    qRegisterMetaType<QNetworkReply::NetworkError>("QNetworkReply::NetworkError");
}

RequestNewVersionInfo::~RequestNewVersionInfo() {
    // The manager owns its replies; none of them may call back into this object any more.
    for (QNetworkReply* reply : mManager->findChildren<QNetworkReply*>()) reply->disconnect(this);
    delete mManager;
}

void RequestNewVersionInfo::Request(QString url) {
    mUrl = url;
    QNetworkRequest request = MakeEngineRequest(QUrl(url, QUrl::TolerantMode), mTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::AutoDeleteReplyOnFinishAttribute, true);
    QNetworkReply* reply = mManager->get(request);
    mReply = reply;
    mData.clear();
    mGuard = new TransferGuard(reply, mLimits);
    // The handlers read the reply that raised them: an earlier reply still running can never add
    // its bytes to the document of the latest request.
    connect(
        reply, &QNetworkReply::readyRead, this,
        [this, reply]() {
            if (reply == mReply) OnReadyRead();
        },
        Qt::DirectConnection);
    connect(
        reply, &QNetworkReply::finished, this,
        [this, reply]() {
            if (reply == mReply) OnFinished();
        },
        Qt::DirectConnection);
}

void RequestNewVersionInfo::OnReadyRead() {
    if (!isNetworkReplyOk(mReply) || !mReply->isOpen()) return;
    // Counted before it is kept: a block past the limit ends the reply instead.
    if (!mGuard->Take(mReply->bytesAvailable())) {
        mData.clear();
        return;
    }
    mData.append(mReply->readAll());
}

void RequestNewVersionInfo::OnFinished() {
    if (mGuard->Breached()) {
        mData.clear();
        emit sig_updateinfo_error(QNetworkReply::OperationCanceledError,
                                  QStringLiteral("%1: %2").arg(mUrl, mGuard->Breach()));
        return;
    }
    if (isNetworkReplyOk(mReply)) {
        // Bytes that arrived together with the end of the reply.
        if (mReply->bytesAvailable() > 0) OnReadyRead();
        if (mGuard->Breached()) {
            mData.clear();
            emit sig_updateinfo_error(QNetworkReply::OperationCanceledError,
                                      QStringLiteral("%1: %2").arg(mUrl, mGuard->Breach()));
            return;
        }
        emit sig_updateinfo(QByteArray(mData));
    } else {
        emit sig_updateinfo_error(mReply->error(), mReply->errorString());
    }
}
