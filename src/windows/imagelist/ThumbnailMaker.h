#pragma once
// Makes tile thumbnails off the GUI thread. A request names the tile (a QPointer, so a tile that
// is gone by the time the picture is ready is simply skipped), a generation number (a newer
// request of the same tile makes older results stale), the host image or the file to read, the
// size to fit and the rotation. A host image's pixels are also turned by the turn they carry (a
// still picture's preview is kept as stored); a file is read upright. The result owns its pixels
// and comes back through a queued call.

#include <functional>
#include <memory>

#include <QImage>
#include <QSize>
#include <QString>

class HostImage;
class QThreadPool;

class ThumbnailMaker {
public:
    struct Request {
        std::shared_ptr<HostImage> hostImage;
        QString filePath;
        QSize target;      // the box to fit, in device pixels
        int rotation = 0;  // 0, 90, 180 or 270
    };

    // The size the source is scaled to before turning: the box, swapped for 90 and 270.
    static QSize scaleBox(const QSize& target, int rotation);
    // Builds the thumbnail now, on the calling thread; a null image when there is no source.
    static QImage make(const Request& request);
    // Size of the source picture without decoding it: the host image's size when it holds pixels
    // (as shown: turned by the turn it carries), else the file header's. Invalid when neither is
    // known.
    static QSize sourceSize(const std::shared_ptr<HostImage>& hostImage, const QString& filePath);
    // Runs make on the pool and hands the image to `done` on the thread of `context`.
    static void makeAsync(QThreadPool* pool, QObject* context, Request request,
                          std::function<void(QImage)> done);
};
