#pragma once
// One document fetched whole with an HTTP GET: the body of a good reply (status 200 or 206) comes
// back once through sig_updateinfo, anything else through sig_updateinfo_error. An answer that
// breaks the request's TransferLimits (a body over the limit, announced or sent, or no complete
// answer by the deadline) is an error (OperationCanceledError with the reason). The answer is read
// by HttpBodyReader, so only the limit and a bounded buffer are ever held. Lives on a thread with
// an event loop; one request at a time per object (a new one drops the one running).

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

#include "src/base/update/TransferLimits.h"

class HttpBodyReader;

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

    HttpBodyReader* mReader = nullptr;  // a child; the latest request's
    QString mUrl;
    QByteArray mData;
    int mTransferTimeoutMs;
    TransferLimits mLimits = TransferLimits::Document();
};
