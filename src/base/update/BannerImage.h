#pragma once
// A picture an update document names: its address, the encoded picture once fetched, and whether
// a fetch of it has ended (with or without a picture).

#include <QByteArray>
#include <QString>

class BannerImage {
public:
    // Larger pictures are dropped: no banner needs them, and they would sit in memory for the run.
    static constexpr qsizetype kMaxImageBytes = 8 * 1024 * 1024;

    bool IsResolved() const { return done || url.isEmpty(); }
    bool HasImage() const { return !image.isEmpty(); }
    QByteArray GetImage() const { return image; }
    // Stores the picture (none when it is too large) and marks the fetch ended.
    void SetImage(const QByteArray& bytes);

    QString url;
    QByteArray image;
    bool done = false;
};
