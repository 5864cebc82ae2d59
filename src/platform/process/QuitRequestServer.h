#pragma once
// The requests another process of the same user sends to the running program: a local socket
// named from the user id and the data folder, open to the owner only. A connection from another
// user is dropped; from the same user the text "2688" emits quitRequested, "raise" (a second
// start) emits raiseRequested, and "open" followed by one percent-encoded path a line and an empty
// line (a second start with pictures) emits openRequested and raiseRequested; each is answered "1".

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

class QuitRequestServer : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kQuitMessage = "2688";
    static constexpr const char* kRaiseMessage = "raise";
    static constexpr const char* kOpenMessage = "open";
    // A longer request is not ours and is dropped.
    static constexpr int kLongestRequest = 1 << 20;

    explicit QuitRequestServer(QObject* parent = nullptr);
    ~QuitRequestServer() override;

    // The socket name for a data folder, so one program per folder answers.
    static QString serverName(const QString& dataFolder);
    // Listens under the folder's name, replacing a socket a crashed run left behind.
    bool listen(const QString& dataFolder);
    // From a second start: asks the program running on the folder to bring its window to the
    // front; true once it answered, trying for up to `timeoutMs` (it may still be starting).
    static bool requestRaise(const QString& dataFolder, int timeoutMs);
    // The same with pictures and folders for the running program to add.
    static bool requestOpen(const QString& dataFolder, const QStringList& paths, int timeoutMs);

signals:
    void quitRequested();
    void raiseRequested();
    void openRequested(const QStringList& paths);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);
    static bool sendRequest(const QString& dataFolder, const QByteArray& request, int timeoutMs);

    QLocalServer* mServer;
};
