#pragma once
// Turns SIGTERM and SIGINT into a Qt signal on the GUI thread (through a self-pipe), so a log-off
// or a Ctrl+C ends the program through its ordinary quit path, which saves the image list.

#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Installs the handlers; false when the pipe could not be made.
    bool install();

signals:
    void terminationRequested(int signalNumber);

private:
    static void onSignal(int signalNumber);
    void onReadable();

    QSocketNotifier* mNotifier = nullptr;
};
