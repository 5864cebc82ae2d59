#pragma once
// One document fetched whole with an HTTP GET: the body of a good reply (status 200 or 206) comes
// back once through sig_updateinfo, anything else through sig_updateinfo_error. An answer that
// breaks the request's TransferLimits (a body over the limit, announced or sent, or no complete
// answer by the deadline) is an error (OperationCanceledError with the reason). Lives on a thread
// with an event loop; one request at a time per object.

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

#include "update/TransferLimits.h"

class QNetworkAccessManager;
class TransferGuard;

class RequestNewVersionInfo : public QObject {
    Q_OBJECT
public:
    explicit RequestNewVersionInfo(QObject* parent = nullptr);
    ~RequestNewVersionInfo() override;

    // Transfer time-out of the next request (default 30000 ms).
    void SetTransferTimeout(int milliseconds) { mTransferTimeoutMs = milliseconds; }
    // Limits of the next request (default TransferLimits::Document()).
    void SetLimits(const TransferLimits& limits) { mLimits = limits; }

signals:
    void sig_updateinfo(QByteArray data);
    void sig_updateinfo_error(QNetworkReply::NetworkError err, QString errstring);

public slots:
    void Request(QString url);

private:
    void OnReadyRead();
    void OnFinished();

    QNetworkAccessManager* mManager = nullptr;
    QPointer<QNetworkReply> mReply;
    TransferGuard* mGuard = nullptr;  // a child of mReply
    QString mUrl;
    QByteArray mData;
    int mTransferTimeoutMs;
    TransferLimits mLimits = TransferLimits::Document();
};
