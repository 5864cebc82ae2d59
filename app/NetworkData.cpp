/*
 * Fetches the body of a URL and hands it over through sig_urlDatainfo. The data gathers in mBuffer
 * as it arrives, and the finished handler sends it. A failed, aborted or oversized answer gives an
 * empty array, just as an empty body does.
 */
#include "app/NetworkData.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "update/NetworkReply.h"

NetworkData::NetworkData(QObject* parent) : QObject(parent), mManager(new QNetworkAccessManager(this)) {}

void NetworkData::requestUrlData(const QString& url) {
    QNetworkRequest request = MakeEngineRequest(QUrl(url), kEngineTransferTimeoutMs);
    mBuffer.clear();
    mTooLarge = false;
    QNetworkReply* reply = mManager->get(request);
    reply->setParent(this);
    mReply = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (!isNetworkReplyOk(reply)) return;
        mBuffer += reply->readAll();
        if (mBuffer.size() > kMaxBodyBytes) {
            // Set before abort, because abort emits finished at once and that handler reads the
            // flag.
            mTooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        const bool ok = isNetworkReplyOk(reply) && !mTooLarge;
        reply->deleteLater();
        emit sig_urlDatainfo(ok ? mBuffer : QByteArray());
    });
}

void NetworkData::abort() {
    if (mReply) mReply->abort();
}
