#include "src/base/update/RequestNewVersionInfo.h"

#include "src/base/update/HttpBodyReader.h"
#include "src/base/update/NetworkReply.h"

RequestNewVersionInfo::RequestNewVersionInfo(QObject* parent)
    : QObject(parent), mTransferTimeoutMs(kEngineTransferTimeoutMs) {
    qRegisterMetaType<QNetworkReply::NetworkError>("QNetworkReply::NetworkError");
}

RequestNewVersionInfo::~RequestNewVersionInfo() {
    // The readers are children; none of them may call back into this object any more.
    for (HttpBodyReader* reader : findChildren<HttpBodyReader*>()) reader->disconnect(this);
}

void RequestNewVersionInfo::Request(QString url) {
    mUrl = url;
    // Only the latest request's answer counts: an earlier one still running goes.
    if (mReader) {
        mReader->disconnect(this);
        mReader->Abort();
        mReader->deleteLater();
    }
    auto* reader = new HttpBodyReader(this);
    mReader = reader;
    mData.clear();
    ApplyEngineHeaders(*reader, mTransferTimeoutMs);
    // The reader refuses a body over the limit (announced or arriving) and ends the request at
    // the deadline; it holds a bounded buffer whatever a server announces.
    reader->SetLimits(mLimits);
    connect(reader, &HttpBodyReader::readyRead, this, [this, reader]() {
        if (reader == mReader) OnReadyRead();
    });
    connect(reader, &HttpBodyReader::finished, this, [this, reader]() {
        if (reader == mReader) OnFinished();
    });
    reader->Get(QUrl(url, QUrl::TolerantMode));
}

void RequestNewVersionInfo::OnReadyRead() {
    const QByteArray block = mReader->ReadAll();
    // The body of an error answer is taken and dropped, so the answer still ends (with its
    // status) however long it is.
    if (isReaderAnswerOk(mReader)) mData.append(block);
}

void RequestNewVersionInfo::OnFinished() {
    HttpBodyReader* reader = mReader;
    mReader = nullptr;
    reader->deleteLater();
    if (!reader->Breach().isEmpty()) {
        mData.clear();
        emit sig_updateinfo_error(QNetworkReply::OperationCanceledError,
                                  QStringLiteral("%1: %2").arg(mUrl, reader->Breach()));
        return;
    }
    if (isReaderAnswerOk(reader)) {
        // Bytes that arrived together with the end of the answer.
        mData.append(reader->ReadAll());
        emit sig_updateinfo(QByteArray(mData));
    } else {
        mData.clear();
        emit sig_updateinfo_error(reader->Error(), reader->ErrorString());
    }
}
