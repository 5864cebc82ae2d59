#pragma once
// The requests another process of the same user sends to the running program: a local socket
// named from the user id and the data folder, open to the owner only. A connection from another
// user is dropped; from the same user the text "2688" emits quitRequested and "raise" (a second
// start) emits raiseRequested; either is answered "1".

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

class QuitRequestServer : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kQuitMessage = "2688";
    static constexpr const char* kRaiseMessage = "raise";

    explicit QuitRequestServer(QObject* parent = nullptr);
    ~QuitRequestServer() override;

    // The socket name for a data folder, so one program per folder answers.
    static QString serverName(const QString& dataFolder);
    // Listens under the folder's name, replacing a socket a crashed run left behind.
    bool listen(const QString& dataFolder);
    // From a second start: asks the program running on the folder to bring its window to the
    // front; true once it answered, trying for up to `timeoutMs` (it may still be starting).
    static bool requestRaise(const QString& dataFolder, int timeoutMs);

signals:
    void quitRequested();
    void raiseRequested();

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    QLocalServer* mServer;
};
