#pragma once
// Reads the EXIF user comment (the prompt an image generator left) of one image file off the GUI
// thread and reports it as one run of text (see promptText); empty when the image has none.

#include <QString>
#include <QThread>

class CExifInfoThread : public QThread {
    Q_OBJECT
public:
    explicit CExifInfoThread(QObject* parent = nullptr);

    // The image to read; an empty path reports nothing.
    void setImagePath(const QString& path) { mPath = path; }

    // The comment as one run of text: line feeds go (carriage returns stay), except that a line feed
    // that alone separates two words becomes a space, so the words do not run together.
    static QString promptText(const QString& comment);

signals:
    void sendExifInfo(QString info);

protected:
    void run() override;

private:
    QString mPath;
};
