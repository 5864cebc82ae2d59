/*
 * Fetches one address at a time into memory and reports the outcome through a single signal.
 * Blocks are collected as they arrive, while a guard counts them against the limits. Buffer and
 * current reply are shared members, so one request should finish before the next starts.
 */
#include "src/app/app/NetworkData.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "src/base/update/NetworkReply.h"
#include "src/base/update/TransferGuard.h"

NetworkData::NetworkData(QObject* parent) : QObject(parent), mManager(new QNetworkAccessManager(this)) {}

void NetworkData::requestUrlData(const QString& url) {
    QNetworkRequest request = MakeEngineRequest(QUrl(url), kEngineTransferTimeoutMs);
    mBuffer.clear();
    QNetworkReply* reply = mManager->get(request);
    reply->setParent(this);
    mReply = reply;
    auto* guard = new TransferGuard(reply, mLimits);
    const auto take = [this, reply, guard] {
        // An aborted reply is closed; a block past the limit ends it and is not kept.
        if (!isNetworkReplyOk(reply) || !reply->isOpen() || reply->bytesAvailable() <= 0) return;
        if (!guard->Take(reply->bytesAvailable())) {
            mBuffer.clear();
            return;
        }
        mBuffer += reply->readAll();
    };
    connect(reply, &QNetworkReply::readyRead, this, take);
    connect(reply, &QNetworkReply::finished, this, [this, reply, guard, take] {
        // Picks up bytes still unread at the end; after a breach nothing more may enter the
        // cleared buffer.
        if (!guard->Breached()) take();
        const bool ok = isNetworkReplyOk(reply) && !guard->Breached();
        reply->deleteLater();
        // Receivers get an empty array for a failure and for an empty body alike.
        emit sig_urlDatainfo(ok ? mBuffer : QByteArray());
    });
}

void NetworkData::abort() {
    if (mReply) mReply->abort();
}
