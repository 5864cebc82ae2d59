/*
 * Lets a second process find the running one by data folder and ask it to quit or come to the
 * front. Both sides derive the socket name through serverName. A connection must pass the user
 * check in onNewConnection before onReadyRead sees its data; requestRaise is the client side and
 * blocks its caller.
 */
#include "platform/process/QuitRequestServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

QuitRequestServer::QuitRequestServer(QObject* parent) : QObject(parent), mServer(new QLocalServer(this)) {
    mServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(mServer, &QLocalServer::newConnection, this, &QuitRequestServer::onNewConnection);
}

QuitRequestServer::~QuitRequestServer() = default;

QString QuitRequestServer::serverName(const QString& dataFolder) {
    // Cleaning makes "/a/b/" and "/a/./b" one name; symbolic links are not resolved, so a link to
    // the folder gives another.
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
    while (QLocalSocket* socket = mServer->nextPendingConnection()) {
        // Connected before the user check, so that refused sockets are deleted too instead of
        // staying until the server goes.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        ucred cred{};
        socklen_t length = sizeof cred;
        const int fd = static_cast<int>(socket->socketDescriptor());
        // The kernel supplies the peer's user id; a failed query is treated like a foreign user.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || cred.uid != ::getuid()) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // Bytes that came before readyRead was connected might raise no further signal, so they
        // are read here.
        if (socket->bytesAvailable() > 0) onReadyRead(socket);
    }
}

void QuitRequestServer::onReadyRead(QLocalSocket* socket) {
    // The request is a few bytes; anything longer is not ours.
    const QByteArray data = socket->readAll().trimmed();
    if (data == kQuitMessage) {
        socket->write("1");
        // Sends the answer before the signal, whose receivers may end the program.
        socket->flush();
        emit quitRequested();
    } else if (data == kRaiseMessage) {
        socket->write("1");
        socket->flush();
        emit raiseRequested();
    }
}

bool QuitRequestServer::requestRaise(const QString& dataFolder, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // Tries at least once, even with a timeout of 0. The clock is checked only between attempts,
    // so the call can overrun: with 4000 ms, one wait for the answer may take max(1000, 2000) =
    // 2000 ms.
    do {
        QLocalSocket socket;
        socket.connectToServer(serverName(dataFolder));
        if (socket.waitForConnected(1000)) {
            socket.write(kRaiseMessage);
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
