#include "src/windows/imagelist/ThumbnailMaker.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QTransform>

#include "src/model/effectmodel/HostImage.h"

QSize ThumbnailMaker::scaleBox(const QSize& target, int rotation) {
    return (rotation == 90 || rotation == 270) ? target.transposed() : target;
}

QImage ThumbnailMaker::make(const Request& request) {
    if (request.target.isEmpty()) return {};
    int rotation = request.rotation;
    QImage result;
    // Holding the shared pointer keeps the host image alive while its pixels are scaled, and the read
    // keeps another thread from resetting or replacing them meanwhile (a preview that finished and
    // dropped its picture); the scaled copy owns its own memory.
    if (std::shared_ptr<HostImage> host = request.hostImage) {
        host->ReadPixels([&](int format, const uint8_t* pixels, int width, int height, int stride, int turn) {
            if (width <= 0 || height <= 0) return;
            rotation = (request.rotation + turn) % 360;
            const QImage wrapped(pixels, width, height, stride,
                                 format == 1 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
            result = wrapped.scaled(scaleBox(request.target, rotation), Qt::KeepAspectRatio,
                                    Qt::SmoothTransformation);
            if (result.constBits() == wrapped.constBits()) result = result.copy();
        });
    }
    if (result.isNull() && !request.filePath.isEmpty()) {
        // The reader turns the picture upright by its EXIF orientation itself.
        rotation = request.rotation;
        const QSize box = scaleBox(request.target, rotation);
        QImageReader reader(request.filePath);
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        if (full.isValid() && !full.isEmpty()) {
            const QSize fitted = full.scaled(box, Qt::KeepAspectRatio);
            // Reading at a reduced size lets the JPEG decoder skip most of the work.
            if (fitted.width() < full.width()) reader.setScaledSize(fitted.expandedTo(QSize(1, 1)));
        }
        QImage read = reader.read();
        if (!read.isNull()) {
            const QSize fitted = read.size().scaled(box, Qt::KeepAspectRatio);
            result = fitted == read.size()
                         ? read
                         : read.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    if (!result.isNull() && rotation != 0) result = result.transformed(QTransform().rotate(rotation));
    return result;
}

QSize ThumbnailMaker::sourceSize(const std::shared_ptr<HostImage>& hostImage, const QString& filePath) {
    if (hostImage && hostImage->IsReady()) {
        uint8_t* pixels = nullptr;
        int width = 0, height = 0, stride = 0, format = 1;
        if (hostImage->GetPixelsEx(format, pixels, width, height, stride, nullptr, nullptr) && pixels) {
            const int turn = hostImage->GetRotation();
            return turn == 90 || turn == 270 ? QSize(height, width) : QSize(width, height);
        }
    }
    if (!filePath.isEmpty()) {
        QImageReader reader(filePath);
        reader.setAutoTransform(true);
        return reader.size();
    }
    return {};
}

void ThumbnailMaker::makeAsync(QThreadPool* pool, QObject* context, Request request,
                               std::function<void(QImage)> done) {
    QPointer<QObject> guard(context);
    pool->start([guard, request = std::move(request), done = std::move(done)]() {
        QImage image = make(request);
        // Delivered through the application object, which outlives every tile; the guard is only
        // read on the GUI thread, where the tile is deleted.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, image = std::move(image)]() {
                if (guard) done(image);
            },
            Qt::QueuedConnection);
    });
}
