#pragma once
// Reads the EXIF user comment (the prompt an image generator left) of one image file off the GUI
// thread and reports it with its line feeds removed; empty when the image has none.

#include <QString>
#include <QThread>

class CExifInfoThread : public QThread {
    Q_OBJECT
public:
    explicit CExifInfoThread(QObject* parent = nullptr);

    // The image to read; an empty path reports nothing.
    void setImagePath(const QString& path) { mPath = path; }

signals:
    void sendExifInfo(QString info);

protected:
    void run() override;

private:
    QString mPath;
};
