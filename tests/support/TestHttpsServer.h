#pragma once
// An HTTPS server on 127.0.0.1 for the tests of what clients do over TLS: a certificate for
// 127.0.0.1 made by the openssl program when it starts, and a scripted answer per path (status,
// "Location", body). Runs on the thread that starts it, which must run its event loop while
// clients talk to it. Trust() adds the certificate to the process's default TLS configuration
// until the server is destroyed, so the process's own requests accept it.

#include <map>
#include <memory>

#include <QByteArray>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QTemporaryDir>

class QSslServer;
class QTcpSocket;

class TestHttpsServer : public QObject {
    Q_OBJECT
public:
    TestHttpsServer();
    ~TestHttpsServer() override;

    // False when no certificate could be made or no port opened.
    bool Start();
    void Trust();
    QString Url(const QString& path = QString()) const;
    void SetAnswer(const QByteArray& path, int status, const QByteArray& location, const QByteArray& body);
    // Requests of a path that came through the handshake.
    int Requests(const QByteArray& path) const;

private:
    struct Answer {
        int status = 404;
        QByteArray location;
        QByteArray body = "not found";
    };
    void Serve(QTcpSocket* socket);

    QTemporaryDir folder;
    std::unique_ptr<QSslServer> server;
    QSslCertificate certificate;
    QSslConfiguration savedDefault;
    bool trusted = false;
    std::map<QByteArray, Answer> answers;
    std::map<QByteArray, int> requests;
};
