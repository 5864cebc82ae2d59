#pragma once
// One request of the update-check client's HTTP downloader: the address, an optional POST body,
// the object and slot that receive the result, and the caller's note and pointers, which come
// back unchanged (never dereferenced here).

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

struct DownloadRequest {
    DownloadRequest() = default;
    // A GET.
    DownloadRequest(const QUrl& url, QObject* receiver, const char* slot, const QString& note,
                    void* userdata1, void* userdata2, bool useCache);
    // A POST of `body` with `contentType` (a GET when the body is empty).
    DownloadRequest(const QUrl& url, const QByteArray& body, const QString& contentType, QObject* receiver,
                    const char* slot, const QString& note, void* userdata1, void* userdata2, bool useCache);

    QUrl url;
    QByteArray body;
    QString contentType;
    // Not owned; a receiver destroyed before its answer simply gets nothing.
    QPointer<QObject> receiver;
    // A plain method name; the text must outlive the request.
    const char* slot = nullptr;
    QString note;
    void* userdata1 = nullptr;
    void* userdata2 = nullptr;
    bool useCache = false;
    // Set by the downloader when it follows a redirect; empty for a fresh request.
    QUrl redirectUrl;
};
