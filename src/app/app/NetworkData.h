#pragma once
// A GET whose body arrives in one signal: empty after any failure (network error, time-out, a
// status other than 200 or 206, no complete answer within the deadline). Bodies above the size cap
// (announced or arriving) are cut off and count as failures.

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include "src/base/update/TransferLimits.h"

class QNetworkAccessManager;
class QNetworkReply;

class NetworkData : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBodyBytes = 16 * 1024 * 1024;

    explicit NetworkData(QObject* parent = nullptr);

    // Limits of the next request (default: kMaxBodyBytes and the document deadline).
    void setLimits(const TransferLimits& limits) { mLimits = limits; }

    // Starts the request and returns at once.
    void requestUrlData(const QString& url);
    // Ends the request in flight; sig_urlDatainfo then carries an empty body.
    void abort();

signals:
    void sig_urlDatainfo(QByteArray body);

private:
    QNetworkAccessManager* mManager;
    QPointer<QNetworkReply> mReply;
    QByteArray mBuffer;
    TransferLimits mLimits = TransferLimits::Document(kMaxBodyBytes);
};
