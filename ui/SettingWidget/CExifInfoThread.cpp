/*
 * Reads the comment in run() and hands it over by signal, which Qt by default queues for a
 * receiver living on another thread.
 */
#include "ui/SettingWidget/CExifInfoThread.h"

#include "ImageOutput/ExifMetaData.h"

CExifInfoThread::CExifInfoThread(QObject* parent) : QThread(parent) {}

void CExifInfoThread::run() {
    if (mPath.isEmpty()) return;
    const ExifMetaData exif(mPath.toStdString());
    const std::string comment = exif.getExifUserCommentString();
    if (comment.empty()) {
        emit sendExifInfo(QString());
        return;
    }
    QString text = QString::fromUtf8(comment.data(), int(comment.size()));
    // Lines are joined without a space, and a carriage return stays in the text.
    text.remove('\n');
    emit sendExifInfo(text);
}
