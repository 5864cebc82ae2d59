#pragma once
// Holds one reply to its TransferLimits: aborts it when the answer announces or brings a body over
// the limit (before reading it, when "Content-Length" says so), when the overall deadline passes,
// or when fewer bytes than the lowest rate arrive in a window. Lives as the reply's child, on its
// thread; Breach() then says why, so the reader reports that rather than "canceled".

#include <algorithm>

#include <QObject>
#include <QString>
#include <QTimer>

#include "src/base/update/TransferLimits.h"

class QNetworkReply;

class TransferGuard : public QObject {
    Q_OBJECT
public:
    TransferGuard(QNetworkReply* reply, const TransferLimits& limits);

    // For readers that take the body block by block: counts `bytes` more; false, with the reply
    // aborted, once the body passes the limit (the block is then not to be kept).
    bool Take(qint64 bytes);
    // Empty while the answer kept its limits.
    const QString& Breach() const { return mBreach; }
    bool Breached() const { return !mBreach.isEmpty(); }

private:
    qint64 Received() const { return std::max(mTaken, mProgressed); }
    // Refuses a body past the limit; false once the limits were broken.
    bool Check();
    void Refuse(const QString& reason);
    void OnHead();
    void OnProgress(qint64 received);
    void OnWindow();

    QNetworkReply* mReply;
    TransferLimits mLimits;
    bool mHead = false;      // a HEAD request: its "Content-Length" is no body
    qint64 mTaken = 0;       // bytes readers took with Take
    qint64 mProgressed = 0;  // bytes Qt reported as received
    qint64 mWindowStartBytes = 0;
    QString mBreach;
    QTimer mDeadline;
    QTimer mWindow;
};
