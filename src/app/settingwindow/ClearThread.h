#pragma once
// Empties one of the application's own folders (the temporary image folder or the log folder)
// off the GUI thread: removes the files and links directly in it (never what a link points to,
// never a sub-folder) and reports the end, also when the folder is missing or refused.

#include <atomic>

#include <QString>
#include <QThread>

class ClearThread : public QThread {
    Q_OBJECT
public:
    explicit ClearThread(QObject* parent = nullptr);

    void setFolder(const QString& folder) { mFolder = folder; }
    QString folder() const { return mFolder; }
    void requestStop() { mStop = true; }
    // Only a folder whose last component is exactly "PixelmendImgTemp" or "PixelmendLog" is
    // ever emptied: the folders come from config.json, which a user may edit by hand.
    static bool isClearableFolder(const QString& folder);

signals:
    void sendClearFinish();

protected:
    void run() override;

private:
    QString mFolder;
    std::atomic<bool> mStop{false};
};
