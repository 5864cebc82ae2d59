// Thumbnails made off the GUI thread: the box for a rotation, reduced file reads, host-image
// pixels, stale and orphaned results, and a host image reset while a thumbnail is made.

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "src/model/effectmodel/HostImage.h"
#include "tests/windows/imagelist/ListTestSupport.h"
#include "src/windows/imagelist/ThumbnailMaker.h"

TEST(ThumbnailMaker, RotationSwapsTheBoxAndTheResultFits) {
    EXPECT_EQ(ThumbnailMaker::scaleBox(QSize(400, 300), 90), QSize(300, 400));
    EXPECT_EQ(ThumbnailMaker::scaleBox(QSize(400, 300), 270), QSize(300, 400));
    EXPECT_EQ(ThumbnailMaker::scaleBox(QSize(400, 300), 180), QSize(400, 300));
    QTemporaryDir dir;
    const QString file = listtest::WritePicture(dir.filePath("w.png"), 800, 600, QColor(10, 200, 30));
    struct Case {
        int rotation;
        QSize expected;
    };
    for (const Case& c :
         {Case{0, {400, 300}}, Case{90, {225, 300}}, Case{180, {400, 300}}, Case{270, {225, 300}}}) {
        const QImage image = ThumbnailMaker::make({nullptr, file, QSize(400, 300), c.rotation});
        EXPECT_EQ(image.size(), c.expected) << c.rotation;
    }
    EXPECT_TRUE(ThumbnailMaker::make({nullptr, dir.filePath("absent.png"), QSize(50, 50), 0}).isNull());
    EXPECT_EQ(ThumbnailMaker::sourceSize(nullptr, file), QSize(800, 600));
}

TEST(ThumbnailMaker, HostImagePixelsAreCopiedNotWrapped) {
    auto host = HostImage::Create(nullptr, "");
    auto* pixels = static_cast<uint8_t*>(std::malloc(40 * 20 * 4));
    for (int i = 0; i < 40 * 20; ++i) {
        pixels[i * 4] = 200;
        pixels[i * 4 + 1] = 10;
        pixels[i * 4 + 2] = 20;
        pixels[i * 4 + 3] = 255;
    }
    host->SetPixelsReady(pixels, 40, 20, 40 * 4, 0);
    const QImage image = ThumbnailMaker::make({host, QString(), QSize(20, 20), 0});
    ASSERT_EQ(image.size(), QSize(20, 10));
    host->Reset(true);  // the thumbnail owns its pixels
    EXPECT_EQ(image.pixelColor(5, 5), QColor(200, 10, 20));
    EXPECT_EQ(ThumbnailMaker::sourceSize(host, QString()), QSize());
}

// A still picture's preview is kept as stored and carries the turn of its orientation (a portrait
// photo with EXIF orientation 6): the tile shows it upright, in an upright box.
TEST(ThumbnailMaker, HostImageIsTurnedByTheTurnItCarries) {
    auto host = HostImage::Create(nullptr, "");
    auto* pixels = static_cast<uint8_t*>(std::malloc(40 * 20 * 4));
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            uint8_t* p = pixels + (y * 40 + x) * 4;
            // Left half red, right half blue, as stored.
            p[0] = x < 20 ? 220 : 20;
            p[1] = 20;
            p[2] = x < 20 ? 20 : 220;
            p[3] = 255;
        }
    }
    host->SetPixelsReady(pixels, 40, 20, 40 * 4, 90);
    EXPECT_EQ(ThumbnailMaker::sourceSize(host, QString()), QSize(20, 40));
    const QImage image = ThumbnailMaker::make({host, QString(), QSize(20, 40), 0});
    ASSERT_EQ(image.size(), QSize(20, 40));
    // Turned a quarter clockwise: the stored left half is on top.
    EXPECT_EQ(image.pixelColor(10, 5), QColor(220, 20, 20));
    EXPECT_EQ(image.pixelColor(10, 35), QColor(20, 20, 220));
}

TEST(ThumbnailMaker, ResultForAGoneTileIsDropped) {
    QTemporaryDir dir;
    const QString file = listtest::WritePicture(dir.filePath("a.jpg"), 1200, 800, QColor(0, 0, 255));
    QThreadPool pool;
    int delivered = 0;
    auto* gone = new QObject;
    QObject kept;
    ThumbnailMaker::makeAsync(&pool, gone, {nullptr, file, QSize(60, 60), 0}, [&](QImage) { ++delivered; });
    delete gone;
    ThumbnailMaker::makeAsync(&pool, &kept, {nullptr, file, QSize(60, 60), 0}, [&](QImage image) {
        EXPECT_FALSE(image.isNull());
        delivered += 10;
    });
    pool.waitForDone();
    ASSERT_TRUE(listtest::WaitUntil([&] { return delivered == 10; }, 20000)) << delivered;
}

TEST(ThumbnailMaker, HostImageResetWhileThumbnailsAreMadeDoesNotCrash) {
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    for (int round = 0; round < 5; ++round) {
        auto host = HostImage::Create(nullptr, "");
        auto* pixels = static_cast<uint8_t*>(std::malloc(1500 * 1000 * 4));
        std::memset(pixels, 128, 1500 * 1000 * 4);
        host->SetPixelsReady(pixels, 1500, 1000, 1500 * 4, 0);
        QObject context;
        int done = 0;
        for (int i = 0; i < 8; ++i)
            ThumbnailMaker::makeAsync(&pool, &context, {host, QString(), QSize(120, 120), 0},
                                      [&](QImage) { ++done; });
        // The image forgets its pixels (its other holder keeps them) while the workers run.
        host->Reset(false);
        host.reset();
        pool.waitForDone();
        ASSERT_TRUE(listtest::WaitUntil([&] { return done == 8; }, 20000)) << done;
        std::free(pixels);
    }
}

// The image frees its pixels while workers scale them (a preview that finished and dropped its
// picture): a worker either scaled them whole before, or finds none and makes no thumbnail.
TEST(ThumbnailMaker, HostImageFreedWhileThumbnailsAreMadeGivesWholeThumbnailsOrNone) {
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    for (int round = 0; round < 5; ++round) {
        auto host = HostImage::Create(nullptr, "");
        auto* pixels = static_cast<uint8_t*>(std::malloc(1500 * 1000 * 4));
        // Opaque grey: smooth scaling goes through premultiplied pixels, which keeps opaque values exact.
        for (size_t i = 0; i < size_t(1500) * 1000 * 4; i += 4) {
            pixels[i] = pixels[i + 1] = pixels[i + 2] = 128;
            pixels[i + 3] = 255;
        }
        host->SetPixelsReady(pixels, 1500, 1000, 1500 * 4, 0);
        QObject context;
        int done = 0;
        int made = 0;
        for (int i = 0; i < 8; ++i)
            ThumbnailMaker::makeAsync(&pool, &context, {host, QString(), QSize(120, 120), 0},
                                      [&](QImage image) {
                                          ++done;
                                          if (image.isNull()) return;
                                          ++made;
                                          EXPECT_EQ(image.size(), QSize(120, 80));
                                          EXPECT_EQ(image.pixelColor(0, 0), QColor(128, 128, 128));
                                          EXPECT_EQ(image.pixelColor(119, 79), QColor(128, 128, 128));
                                      });
        host->Reset(true);
        pool.waitForDone();
        ASSERT_TRUE(listtest::WaitUntil([&] { return done == 8; }, 20000)) << done;
        EXPECT_LE(made, 8);
    }
}
