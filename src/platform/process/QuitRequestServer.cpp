/*
 * Lets a second start of the program ask the running one to quit, come forward or open files, over
 * a local socket named after the user and the data folder. The sending side connects, writes one
 * request and waits for the answer "1". The serving side checks the peer's user, gathers the bytes
 * in onReadyRead and answers before it emits the matching signal. Both sides derive the name with
 * serverName, so they must pass the same data folder.
 */
#include "src/platform/process/QuitRequestServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QVariant>

QuitRequestServer::QuitRequestServer(QObject* parent) : QObject(parent), mServer(new QLocalServer(this)) {
    mServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(mServer, &QLocalServer::newConnection, this, &QuitRequestServer::onNewConnection);
}

QuitRequestServer::~QuitRequestServer() = default;

// The path is cleaned first, so "/data/x/" and "/data/x" give the same name. Sixteen hex digits of
// the hash keep the name short however long the folder is, as socket paths have a small length
// limit.
QString QuitRequestServer::serverName(const QString& dataFolder) {
    const QByteArray folder = QDir::cleanPath(QDir::fromNativeSeparators(dataFolder)).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16);
    return QString("NuvrelPixelmend-%1-%2")
        .arg(static_cast<qulonglong>(::getuid()))
        .arg(QString::fromLatin1(digest));
}

bool QuitRequestServer::listen(const QString& dataFolder) {
    const QString name = serverName(dataFolder);
    // The instance lock is held, so a socket of this name is a leftover of a crashed run.
    QLocalServer::removeServer(name);
    return mServer->listen(name);
}

void QuitRequestServer::onNewConnection() {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = mServer->nextPendingConnection()) {
        // Connected before the user check, so that a refused socket is deleted as well.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        ucred cred{};
        socklen_t length = sizeof cred;
        const int fd = static_cast<int>(socket->socketDescriptor());
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || cred.uid != ::getuid()) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // Bytes that arrived before the connect above may have signalled already, so they are read
        // here.
        if (socket->bytesAvailable() > 0) onReadyRead(socket);
    }
}

void QuitRequestServer::onReadyRead(QLocalSocket* socket) {
    // Requests of a few bytes come whole; an open request may come in pieces, so what came so far
    // is kept on the socket until its closing empty line.
    QByteArray data = socket->property("request").toByteArray() + socket->readAll();
    // Bounds what one client can make this process keep.
    if (data.size() > kLongestRequest) {
        socket->abort();
        return;
    }
    const auto answer = [socket] {
        socket->write("1");
        socket->flush();
    };
    if (data.startsWith(QByteArray(kOpenMessage) + '\n')) {
        // The empty line marks the end; until it comes, the pieces are stored and no answer is
        // sent.
        if (!data.endsWith("\n\n")) {
            socket->setProperty("request", data);
            return;
        }
        socket->setProperty("request", QVariant());
        QStringList paths;
        // mid(1) drops the message word. Line breaks inside a path arrive as %0A, so splitting at
        // '\n' cannot cut a path in two; "/a%20b" decodes to "/a b".
        for (const QByteArray& line : data.split('\n').mid(1)) {
            if (!line.isEmpty()) paths << QString::fromUtf8(QByteArray::fromPercentEncoding(line));
        }
        // Sent and flushed before the signals, because the client is waiting and the connected
        // slots may take long.
        answer();
        emit openRequested(paths);
        emit raiseRequested();
        return;
    }
    data = data.trimmed();
    if (data == kQuitMessage) {
        answer();
        emit quitRequested();
    } else if (data == kRaiseMessage) {
        answer();
        emit raiseRequested();
    }
}

// Tries at least once, with a new socket each time, and succeeds only on the answer "1". The clock
// is read between attempts, so a call can last longer than timeoutMs. With 5000 the wait for an
// answer is 2500 ms, with 1500 it is 1000 ms.
bool QuitRequestServer::sendRequest(const QString& dataFolder, const QByteArray& request, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    do {
        QLocalSocket socket;
        socket.connectToServer(serverName(dataFolder));
        if (socket.waitForConnected(1000)) {
            socket.write(request);
            if (socket.waitForBytesWritten(1000) && socket.waitForReadyRead(std::max(1000, timeoutMs / 2)) &&
                socket.readAll().startsWith('1'))
                return true;
        } else {
            // The running program takes its lock before it listens: give it a moment.
            QThread::msleep(200);
        }
    } while (clock.elapsed() < timeoutMs);
    return false;
}

bool QuitRequestServer::requestRaise(const QString& dataFolder, int timeoutMs) {
    return sendRequest(dataFolder, kRaiseMessage, timeoutMs);
}

bool QuitRequestServer::requestOpen(const QString& dataFolder, const QStringList& paths, int timeoutMs) {
    QByteArray request = QByteArray(kOpenMessage) + '\n';
    // Slashes stay readable while line breaks and non-ASCII bytes are encoded. With no paths the
    // request is still complete and merely raises the window after an empty openRequested.
    for (const QString& path : paths) request += path.toUtf8().toPercentEncoding("/") + '\n';
    request += '\n';
    return sendRequest(dataFolder, request, timeoutMs);
}
