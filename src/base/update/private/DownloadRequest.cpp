/*
 * Fills in a request for HttpDownloader; redirectUrl stays empty in both forms, which makes the
 * downloader send to `url` and leaves its one redirect unused.
 */
#include "src/base/update/private/DownloadRequest.h"

DownloadRequest::DownloadRequest(const QUrl& url, QObject* receiver, const char* slot, const QString& note,
                                 void* userdata1, void* userdata2, bool useCache)
    : url(url),
      receiver(receiver),
      slot(slot),
      note(note),
      userdata1(userdata1),
      userdata2(userdata2),
      useCache(useCache) {}

// With an empty `body` the downloader sends a GET and `contentType` goes unused.
DownloadRequest::DownloadRequest(const QUrl& url, const QByteArray& body, const QString& contentType,
                                 QObject* receiver, const char* slot, const QString& note, void* userdata1,
                                 void* userdata2, bool useCache)
    : url(url),
      body(body),
      contentType(contentType),
      receiver(receiver),
      slot(slot),
      note(note),
      userdata1(userdata1),
      userdata2(userdata2),
      useCache(useCache) {}
