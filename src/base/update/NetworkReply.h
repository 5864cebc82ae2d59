#pragma once
// What every HTTP request of the update engine shares: the request headers and policies, and the
// one test of a good reply.

#include <QNetworkRequest>
#include <QUrl>

class QNetworkReply;
class HttpBodyReader;

// The transfer time-out of engine requests unless an owner sets another.
constexpr int kEngineTransferTimeoutMs = 30000;

// True when the reply exists, reports no network error and its HTTP status is 200 or 206. No side
// effects; never throws.
bool isNetworkReplyOk(const QNetworkReply* reply);
// The same test for an answer read by HttpBodyReader.
bool isReaderAnswerOk(const HttpBodyReader* reader);

// "Pixelmend/<version>": the User-Agent of every fetch the program makes.
const QByteArray& EngineUserAgent();

// A request for `url` with the engine's headers ("User-Agent", "Accept-Encoding: identity"), the
// transfer time-out and manual redirects: a 3xx answer is a reply of its own, never followed, so
// it fails the status test above.
QNetworkRequest MakeEngineRequest(const QUrl& url, int transferTimeoutMs = kEngineTransferTimeoutMs);

// The same headers and transfer time-out for a request read by HttpBodyReader, which never follows
// a redirect either.
void ApplyEngineHeaders(HttpBodyReader& reader, int transferTimeoutMs = kEngineTransferTimeoutMs);
