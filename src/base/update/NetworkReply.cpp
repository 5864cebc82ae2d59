/*
 * Gives Qt requests and HttpBodyReader requests the same headers and time-out, and judges both
 * kinds of answer by one rule: no error and status 200 or 206.
 */
#include "src/base/update/NetworkReply.h"

#include <QNetworkReply>

#include "src/base/update/HttpBodyReader.h"

bool isNetworkReplyOk(const QNetworkReply* reply) {
    if (reply == nullptr) return false;
    if (reply->error() != QNetworkReply::NoError) return false;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply that never got an HTTP answer carries no status attribute.
    if (!status.isValid()) return false;
    bool ok = false;
    const int code = status.toInt(&ok);
    return ok && (code == 200 || code == 206);
}

bool isReaderAnswerOk(const HttpBodyReader* reader) {
    if (reader == nullptr || reader->Error() != QNetworkReply::NoError) return false;
    // Status() is 0 until the head arrived, so asking earlier gives false.
    return reader->Status() == 200 || reader->Status() == 206;
}

const QByteArray& EngineUserAgent() {
    // The two literals are joined at compile time, so PM_APP_VERSION must expand to a string
    // literal.
    static const QByteArray agent = QByteArrayLiteral("Pixelmend/" PM_APP_VERSION);
    return agent;
}

QNetworkRequest MakeEngineRequest(const QUrl& url, int transferTimeoutMs) {
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", EngineUserAgent());
    // Asks for the body without compression, so the bytes received are the bytes of the file
    // itself.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setTransferTimeout(transferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// Call it before Get or Post, since the reader takes its headers before the request starts.
void ApplyEngineHeaders(HttpBodyReader& reader, int transferTimeoutMs) {
    reader.SetRawHeader("User-Agent", EngineUserAgent());
    reader.SetRawHeader("Accept-Encoding", "identity");
    reader.SetTransferTimeout(transferTimeoutMs);
}
