/*
 * Makes a throwaway certificate with the openssl program, listens with it, and answers each
 * connection once from a table keyed by path. Start() must succeed before Trust() has a
 * certificate to add. The answer table and the request counts have no lock, so they must be used
 * on the thread that runs the server.
 */
#include "tests/support/TestHttpsServer.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

TestHttpsServer::TestHttpsServer() = default;

TestHttpsServer::~TestHttpsServer() {
    // Puts back the whole configuration saved by Trust(), which also undoes other changes made to
    // the default since then.
    if (trusted) QSslConfiguration::setDefaultConfiguration(savedDefault);
    if (server) server->close();
}

bool TestHttpsServer::Start() {
    if (!folder.isValid()) return false;
    const QString key = folder.filePath("key.pem"), cert = folder.filePath("cert.pem");
    QProcess openssl;
    // "-nodes" leaves the key unencrypted, so it can be loaded without a passphrase. The
    // subjectAltName entry carries the address as an IP, which is what clients compare when they
    // connect by address.
    openssl.start("openssl",
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days",
                   "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    // Waits up to 60 seconds, blocking this thread. The wait also fails when the program cannot be
    // started, and the exit code catches a run that ended in an error.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0)
        return false;
    QFile keyFile(key), certFile(cert);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly)) return false;
    const QSslKey privateKey(&keyFile, QSsl::Rsa);
    certificate = QSslCertificate(&certFile);
    if (privateKey.isNull() || certificate.isNull()) return false;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(privateKey);
    // Clients are not asked for a certificate of their own.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server = std::make_unique<QSslServer>();
    server->setSslConfiguration(configuration);
    // QSslServer emits this signal once the encrypted socket is queued, after the handshake;
    // newConnection can come earlier. Clients that reject the certificate therefore never reach
    // Serve() or the counts.
    connect(server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = server->nextPendingConnection()) Serve(socket);
    });
    return server->listen(QHostAddress::LocalHost);
}

void TestHttpsServer::Trust() {
    // A second call would save a default that already holds the certificate, and the destructor
    // could then not remove it.
    if (trusted || certificate.isNull()) return;
    savedDefault = QSslConfiguration::defaultConfiguration();
    QSslConfiguration configuration = savedDefault;
    configuration.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(configuration);
    trusted = true;
}

QString TestHttpsServer::Url(const QString& path) const {
    // The port is 0 until Start() has created the server and it listens.
    return QStringLiteral("https://127.0.0.1:%1/%2").arg(server ? server->serverPort() : 0).arg(path);
}

void TestHttpsServer::SetAnswer(const QByteArray& path, int status, const QByteArray& location,
                                const QByteArray& body) {
    answers[path] = Answer{status, location, body};
}

int TestHttpsServer::Requests(const QByteArray& path) const {
    const auto found = requests.find(path);
    return found == requests.end() ? 0 : found->second;
}

void TestHttpsServer::Serve(QTcpSocket* socket) {
    socket->setParent(this);
    // Shared with the handler below, so the collected bytes live as long as that connection does.
    auto input = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, input] {
        *input += socket->readAll();
        const int end = input->indexOf("\r\n\r\n");
        if (end < 0) return;
        // "GET /a HTTP/1.1" splits into three parts with "/a" in the middle; value() gives an
        // empty path if the line has no second part. The method plays no role in the answer.
        const QList<QByteArray> line = input->left(input->indexOf("\r\n")).split(' ');
        const QByteArray path = line.value(1);
        ++requests[path];
        const auto found = answers.find(path);
        // A path without a scripted answer gets the defaults: status 404 and the 9-byte body "not
        // found".
        const Answer answer = found == answers.end() ? Answer{} : found->second;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\n";
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n";
        if (!answer.location.isEmpty()) head += "Location: " + answer.location + "\r\n";
        socket->write(head + "\r\n" + answer.body);
        // Closes only after the queued answer has been written.
        socket->disconnectFromHost();
    });
    // Deletion waits for the event loop, so the socket is not destroyed inside its own signal.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}
