/*
 * Reads the comment on the worker thread and, for a non-empty path, emits sendExifInfo once: a
 * null string without a comment, else the UTF-8 text passed through promptText.
 */
#include "src/app/settingwindow/CExifInfoThread.h"

#include "src/base/imageoutput/ExifMetaData.h"

CExifInfoThread::CExifInfoThread(QObject* parent) : QThread(parent) {}

void CExifInfoThread::run() {
    if (mPath.isEmpty()) return;
    const ExifMetaData exif(mPath.toStdString());
    const std::string comment = exif.getExifUserCommentString();
    if (comment.empty()) {
        emit sendExifInfo(QString());
        return;
    }
    emit sendExifInfo(promptText(QString::fromUtf8(comment.data(), int(comment.size()))));
}

QString CExifInfoThread::promptText(const QString& comment) {
    QString text;
    text.reserve(comment.size());
    for (qsizetype i = 0; i < comment.size(); ++i) {
        if (comment[i] != QLatin1Char('\n')) {
            text.append(comment[i]);
            continue;
        }
        // Looks at the output so far, not at the input: in "a\n\nb" the first line feed is
        // dropped, and the second still sees "a" before it and adds the one space, giving "a b".
        const bool wordBefore = !text.isEmpty() && !text.back().isSpace();
        const bool wordAfter = i + 1 < comment.size() && !comment[i + 1].isSpace();
        if (wordBefore && wordAfter) text.append(QLatin1Char(' '));
    }
    return text;
}
