#pragma once
// The quit request another process of the same user sends to the running program: a local
// socket named from the user id and the data folder, open to the owner only. A connection from
// another user is dropped; the text "2688" from the same user emits quitRequested.

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

class QuitRequestServer : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kQuitMessage = "2688";

    explicit QuitRequestServer(QObject* parent = nullptr);
    ~QuitRequestServer() override;

    // The socket name for a data folder, so one program per folder answers.
    static QString serverName(const QString& dataFolder);
    // Listens under the folder's name, replacing a socket a crashed run left behind.
    bool listen(const QString& dataFolder);

signals:
    void quitRequested();

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    QLocalServer* mServer;
};
