// The host image between a producer thread and its readers: callbacks, waits, formats, NotifyOwner.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "src/model/effectmodel/HostImage.h"
#include "src/foundation/log/CLog.h"
#include "tests/support/LogCapture.h"

namespace {

// Upper limit on the time a test gives another thread. The reader test also ends its rounds at
// this limit, so a slow build runs fewer rounds instead of hanging.
constexpr auto kBound = std::chrono::seconds(10);

// What the callbacks saw, shared by the producer thread and the test.
struct CallbackLog {
    // Guards the two vectors while callbacks append. The tests read them without the lock, which
    // holds because by then the producer is joined or the delivery ran on the test's own thread.
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    std::vector<HostImage*> images;
    // Sum of the widths read by ReadBackCallback, so one call on an image 5 pixels wide leaves 5.
    int extraReads = 0;
};

// The context is the pointer that was passed to GetPixels together with this function, so the log
// has to stay alive until the delivery has run.
void RecordCallback(const std::shared_ptr<HostImage>& image, void* context) {
    auto* log = static_cast<CallbackLog*>(context);
    std::lock_guard<std::mutex> lock(log->mutex);
    log->threads.push_back(std::this_thread::get_id());
    log->images.push_back(image.get());
}

// Reads the image from inside its own callback, as a viewer that redraws at once would.
void ReadBackCallback(const std::shared_ptr<HostImage>& image, void* context) {
    uint8_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
    // The null callback makes this a plain read that registers nothing. It succeeds because the
    // image already counts as ready when its callbacks run.
    if (image->GetPixels(pixels, width, height, stride, nullptr, nullptr)) {
        static_cast<CallbackLog*>(context)->extraReads += width;
    }
}

// Takes four bytes a pixel from malloc whatever the format, so the memory pairs with std::free. A
// three-channel 3 x 3 picture with stride 9 uses 27 of its 36 bytes.
uint8_t* NewPixels(int width, int height) {
    auto* pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * height * 4));
    std::memset(pixels, 0x5A, static_cast<size_t>(width) * height * 4);
    return pixels;
}

using testsupport::LogCapture;


}  // namespace

TEST(HostImageTest, NewImageIsNotReadyAndFourChannel) {
    auto image = HostImage::Create(nullptr, "a.png");
    EXPECT_FALSE(image->IsReady());
    EXPECT_EQ(image->GetPath(), "a.png");
    EXPECT_EQ(image->GetOwner(), nullptr);
    int format = -1;
    // A non-null start value, so the nullptr seen after Reset proves that the call wrote the
    // output.
    uint8_t* pixels = reinterpret_cast<uint8_t*>(1);
    int width = -7, height = -7, stride = -7;
    EXPECT_FALSE(image->GetPixelsEx(format, pixels, width, height, stride, nullptr, nullptr));
    EXPECT_EQ(width, -7) << "outputs stay untouched while not ready";
    // Reset makes the image ready although it holds no picture. A true result therefore doesn't
    // promise pixels: readers get a null pointer and zero size, and must check for that.
    image->Reset(true);
    ASSERT_TRUE(image->GetPixelsEx(format, pixels, width, height, stride, nullptr, nullptr));
    EXPECT_EQ(format, 1);
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(width, 0);
}

TEST(HostImageTest, CallbackRegisteredOnceRunsOnceOnTheProducerThread) {
    auto image = HostImage::Create(nullptr, "");
    CallbackLog log;
    uint8_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
    EXPECT_FALSE(image->GetPixels(pixels, width, height, stride, &RecordCallback, &log));
    // The same function with the same context counts as one registration, so this second request
    // adds no second call.
    EXPECT_FALSE(image->GetPixels(pixels, width, height, stride, &RecordCallback, &log));

    std::thread::id producerId;
    std::thread producer([&] {
        producerId = std::this_thread::get_id();
        image->SetPixelsReady(NewPixels(8, 4), 8, 4, 32, 3);
    });
    // Joining first makes the producer's writes to producerId and log visible here, and shows that
    // the callback ran before SetPixelsReady returned to the producer.
    producer.join();

    ASSERT_EQ(log.threads.size(), 1u);
    EXPECT_EQ(log.threads[0], producerId);
    EXPECT_EQ(log.images[0], image.get());

    // Delivered callbacks are dropped: the next delivery runs none.
    image->SetPixelsReady(NewPixels(2, 2), 2, 2, 8, 0);
    EXPECT_EQ(log.threads.size(), 1u);

    // This read gets the second delivery, 2 x 2 with stride 2 * 4 = 8, which replaced the 8 x 4
    // one.
    ASSERT_TRUE(image->GetPixels(pixels, width, height, stride, &RecordCallback, &log));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(stride, 8);
    EXPECT_EQ(pixels[0], 0x5A);
    EXPECT_EQ(log.threads.size(), 1u) << "a ready image registers nothing";
}

TEST(HostImageTest, DistinctContextsAreDistinctRegistrations) {
    auto image = HostImage::Create(nullptr, "");
    CallbackLog first, second;
    uint8_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
    image->GetPixels(pixels, width, height, stride, &RecordCallback, &first);
    image->GetPixels(pixels, width, height, stride, &RecordCallback, &second);
    // A registration is the pair of function and context. This one shares its context with the
    // first and differs in the function, so three callbacks are pending.
    image->GetPixels(pixels, width, height, stride, &ReadBackCallback, &first);
    // The callbacks run on this thread inside the call. ReadBackCallback then calls GetPixels on
    // the same image, which would hang if a non-recursive lock were still held around the
    // callbacks.
    image->SetPixelsReady(NewPixels(5, 1), 5, 1, 20, 0);
    EXPECT_EQ(first.threads.size(), 1u);
    EXPECT_EQ(second.threads.size(), 1u);
    EXPECT_EQ(first.extraReads, 5) << "a callback may read the image it is called for";
}

TEST(HostImageTest, WaitReadyReturnsOnceAnotherThreadDelivers) {
    auto image = HostImage::Create(nullptr, "");
    EXPECT_FALSE(image->WaitReadyFor(std::chrono::milliseconds(1)));
    // launch::async forces a real second thread; a deferred task would not start until get(). Both
    // lambdas copy the shared_ptr, so the image lives as long as either of them needs it.
    auto waiter = std::async(std::launch::async, [image] {
        image->WaitReady();
        return image->IsReady();
    });
    // A file delivery makes the image ready just as pixels do. Readiness is a lasting state, so
    // the waiter returns whether it starts waiting before or after this call.
    std::thread producer([image] { image->SetFile(1, "/tmp/picture.png", 10, 20, 40, 0); });
    producer.join();
    ASSERT_EQ(waiter.wait_for(kBound), std::future_status::ready);
    EXPECT_TRUE(waiter.get());
    // With a zero timeout this is a plain poll of the state.
    EXPECT_TRUE(image->WaitReadyFor(std::chrono::milliseconds(0)));
}

TEST(HostImageTest, ThreeChannelImageFailsGetPixelsButNotGetPixelsEx) {
    LogCapture capture;
    auto image = HostImage::Create(nullptr, "");
    // Format 0 has three bytes a pixel, hence stride 3 * 3 = 9; format 1 has four.
    image->SetPixels(0, NewPixels(3, 3), 3, 3, 9, 0);
    uint8_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
    try {
        // GetPixels has no format output, so it accepts four-channel pictures and logs and throws
        // on this one. Its false result is kept for an image that isn't ready.
        image->GetPixels(pixels, width, height, stride, nullptr, nullptr);
        FAIL() << "a three-channel image passed the format check";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CHECK_FATAL");
    }
    EXPECT_TRUE(capture.Has("Wrong HostImage pixelformat.", LOGLEVEL_ERROR));
    EXPECT_EQ(width, 0) << "nothing is handed out by a failed check";
    int format = -1;
    ASSERT_TRUE(image->GetPixelsEx(format, pixels, width, height, stride, nullptr, nullptr));
    EXPECT_EQ(format, 0);
    EXPECT_EQ(width, 3);
}

TEST(HostImageTest, SetFileDropsPixelsAndKeepsThePixelFormat) {
    auto image = HostImage::Create(nullptr, "");
    image->SetPixels(0, NewPixels(4, 4), 4, 4, 12, 0);
    // The file replaces the 4 x 4 buffer, so readers get the size and stride of the file with a
    // null pixel pointer and have to go to GetFilePath for the picture. The format stays 0 from
    // SetPixels although 1 is passed here.
    image->SetFile(1, "/data/big.tif", 40000, 30000, 120000, 270);
    int format = -1;
    uint8_t* pixels = reinterpret_cast<uint8_t*>(1);
    int width = 0, height = 0, stride = 0;
    ASSERT_TRUE(image->GetPixelsEx(format, pixels, width, height, stride, nullptr, nullptr));
    EXPECT_EQ(format, 0) << "SetFile does not store its pixel format";
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(width, 40000);
    EXPECT_EQ(stride, 120000);
    EXPECT_EQ(image->GetRotation(), 270);
    EXPECT_EQ(image->GetFilePath(), "/data/big.tif");
}

TEST(HostImageTest, ResetWithoutFreeingLeavesTheMemoryToItsHolder) {
    auto image = HostImage::Create(nullptr, "");
    uint8_t* pixels = NewPixels(16, 16);
    image->SetPixelsReady(pixels, 16, 16, 64, 0);
    // With false the image forgets the pointer without freeing it, and the caller has to free it.
    // With true the image gives the memory up itself.
    image->Reset(false);
    // Still ours: writing and freeing it must not meet a double free.
    pixels[0] = 1;
    std::free(pixels);
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    int width = -1, height = -1, stride = -1;
    // The image is still ready after Reset(false), with no pixels and a size of zero.
    ASSERT_TRUE(image->GetPixels(out, width, height, stride, nullptr, nullptr));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

TEST(HostImageTest, DeliveringTheHeldBufferAgainKeepsIt) {
    auto image = HostImage::Create(nullptr, "");
    uint8_t* pixels = NewPixels(8, 8);
    image->SetPixelsReady(pixels, 8, 8, 32, 0);
    pixels[1] = 7;  // the producer updates its picture in place and delivers it again
    // The new pointer equals the held one, so the image must not free the old buffer here: that
    // would leave it holding freed memory.
    image->SetPixelsReady(pixels, 8, 8, 32, 1);
    uint8_t* out = nullptr;
    int width = 0, height = 0, stride = 0;
    ASSERT_TRUE(image->GetPixels(out, width, height, stride, nullptr, nullptr));
    EXPECT_EQ(out, pixels);
    EXPECT_EQ(out[1], 7);
}

TEST(HostImageTest, BufferHolderOwnsItsMemory) {
    auto image = HostImage::Create(nullptr, "");
    // The Mat has 6 rows and 5 columns, so the image reports width 5, height 6 and stride 5 * 4 =
    // 20.
    auto holder = std::make_shared<cv::Mat>(6, 5, CV_8UC4, cv::Scalar(1, 2, 3, 4));
    image->SetPixelsHeld(holder, 2);
    // One reference is the test's, the other the image's. The count falls back to 1 whenever the
    // image lets go, which is checked for Reset, SetFile and the destructor.
    EXPECT_EQ(holder.use_count(), 2);
    uint8_t* out = nullptr;
    int width = 0, height = 0, stride = 0;
    ASSERT_TRUE(image->GetPixels(out, width, height, stride, nullptr, nullptr));
    EXPECT_EQ(out, holder->data);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 6);
    EXPECT_EQ(stride, 20);
    // Giving the pixels up goes through the holder (freeing the Mat's memory directly would crash).
    image->Reset(true);
    EXPECT_EQ(holder.use_count(), 1);
    image->SetPixelsHeld(holder, 0);
    image->SetFile(1, "/x.png", 5, 6, 20, 0);
    EXPECT_EQ(holder.use_count(), 1);
    image->SetPixelsHeld(holder, 0);
    image.reset();
    EXPECT_EQ(holder.use_count(), 1) << "the destructor releases the holder";
    // The Mat still has its values after three releases, so dropping the holder left the test's
    // own reference intact.
    EXPECT_EQ(holder->at<cv::Vec4b>(0, 0), cv::Vec4b(1, 2, 3, 4));
}

TEST(HostImageTest, NotifyOwnerWithoutAnOwnerDoesNothing) {
    auto orphan = HostImage::Create(nullptr, "");
    EXPECT_NO_THROW(orphan->NotifyOwner());
}

TEST(HostImageTest, RotationIsAQuarterTurnOfTheDelivery) {
    auto image = HostImage::Create(nullptr, "");
    EXPECT_EQ(image->GetRotation(), 0);
    struct Case {
        int given;
        int kept;
    };
    // Whole turns are taken off and negative angles wrap: 450 - 360 = 90 and -90 + 360 = 270. An
    // angle that is no multiple of 90, such as 45, becomes 0.
    for (const Case& c : {Case{90, 90}, Case{180, 180}, Case{270, 270}, Case{360, 0}, Case{450, 90},
                          Case{-90, 270}, Case{45, 0}, Case{9, 0}}) {
        image->SetPixels(1, NewPixels(2, 2), 2, 2, 8, c.given);
        EXPECT_EQ(image->GetRotation(), c.kept) << c.given;
        int turn = -1;
        EXPECT_TRUE(
            image->ReadPixels([&](int, const uint8_t*, int, int, int, int rotation) { turn = rotation; }));
        EXPECT_EQ(turn, c.kept) << c.given;
    }
    image->Reset(true);
    EXPECT_EQ(image->GetRotation(), 0);
    bool ran = false;
    // After a reset ReadPixels returns false and skips the reader, while GetPixels returns true
    // with a null pointer. A reader function therefore needs no null check.
    EXPECT_FALSE(image->ReadPixels([&](int, const uint8_t*, int, int, int, int) { ran = true; }));
    EXPECT_FALSE(ran) << "no pixels, nothing to read";
    EXPECT_FALSE(HostImage::Create(nullptr, "")->ReadPixels([&](int, const uint8_t*, int, int, int, int) {
        ran = true;
    }));
    EXPECT_FALSE(ran) << "not ready";
}

// A worker scales the picture while the owner resets it and delivers new ones, as the image list does
// while a preview finishes: every read sees one whole delivery, and nothing is freed under it (the
// ThreadSanitizer build reports a read of freed memory as a race).
TEST(HostImageTest, ResetWaitsForAReaderOfThePixels) {
    auto image = HostImage::Create(nullptr, "");
    constexpr int kSide = 64;
    // Fills a whole picture with one value, so any mix of two deliveries shows up as bytes that
    // differ. The image takes over the buffer.
    auto deliver = [&](uint8_t value) {
        auto* pixels = static_cast<uint8_t*>(std::malloc(kSide * kSide * 4));
        std::memset(pixels, value, kSide * kSide * 4);
        image->SetPixels(1, pixels, kSide, kSide, kSide * 4, 90);
    };
    deliver(1);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    std::thread worker([&] {
        cv::Mat scaled;
        while (!stop.load()) {
            image->ReadPixels([&](int, const uint8_t* pixels, int width, int height, int stride, int) {
                // Wraps the pixels without copying them, so this Mat is valid only inside the
                // reader function.
                const cv::Mat picture(height, width, CV_8UC4, const_cast<uint8_t*>(pixels), stride);
                // Halving by averaging blocks: every byte is read.
                cv::Mat sum;
                // One channel gives 64 * 4 = 256 columns, each summed over 64 rows. The sums need
                // 32 bits: for a fill of 3 a column gives 192, for 201 it gives 12864.
                cv::reduce(picture.reshape(1, height), sum, 0, cv::REDUCE_SUM, CV_32S);
                const int first = pixels[0];
                for (int x = 0; x < sum.cols; ++x)
                    if (sum.at<int>(0, x) != first * height) ++torn;
                ++reads;
            });
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    for (int round = 0; round < 200 && std::chrono::steady_clock::now() < deadline; ++round) {
        image->Reset(true);
        // The values run from 2 to 201, so they fit a byte and differ from round to round and from
        // the first delivery's 1.
        deliver(static_cast<uint8_t>(2 + round % 200));
        // Give the worker a read between the owner's changes now and then.
        const int before = reads.load();
        // In rounds 0, 20, 40 and so on the owner waits until the read count moves, so the worker
        // gets its turn even if the owner runs much faster. The deadline ends the wait.
        while (round % 20 == 0 && reads.load() == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    // The worker uses this function's locals by reference, so it has to be stopped and joined
    // before they go away.
    stop = true;
    worker.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0) << "a read saw memory of two deliveries";
}
