// Media frames: times from time stamps, CPU pictures of CVFrame and their cached sizes, FrameRing.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/model/effectmodel/FrameRing.h"
#include "src/model/effectmodel/MediaFrame.h"
#include "src/foundation/log/CLog.h"

namespace {

// Only the time stamp is filled in, because the ring test tells its frames apart by nothing else.
std::shared_ptr<MediaFrame> FrameAt(int64_t pts) {
    auto frame = std::make_shared<MediaFrame>();
    frame->SetPts(pts);
    return frame;
}

// Row r holds the value r in each channel, so a vertical flip shows up as changed numbers. The row
// header shares the picture's memory, which is why setTo on it writes into the picture. In 8-bit
// pictures rows past 255 saturate, which does not matter to the 480-row size test.
std::shared_ptr<cv::Mat> Picture(int rows, int cols, int type) {
    auto mat = std::make_shared<cv::Mat>(rows, cols, type, cv::Scalar::all(0));
    for (int r = 0; r < rows; ++r) mat->row(r).setTo(cv::Scalar::all(r));
    return mat;
}

}  // namespace

TEST(MediaFrameTest, TimeFromTimeStamp) {
    struct Case {
        Rational timebase;
        int64_t pts;
        double expected;
    };
    // The result is in milliseconds: pts 50 at 1/25 s gives 2 s, so 2000, and pts 30 at 1001/30000
    // s gives 1.001 s, so 1001. An exact value is used the same way: 50 * 0.04 s is again 2000.
    const Case cases[] = {
        {{1, 25, ValueKey(-1.0)}, 50, 2000.0},
        {{1001, 30000, ValueKey(-1.0)}, 30, 1001.0},
        {{1, 1000, ValueKey(-1.0)}, -40, -40.0},
        {{0, 0, ValueKey(0.04)}, 50, 2000.0},  // an exact value without a fraction
        {{0, 0, ValueKey(-1.0)}, 50, 0.0},     // no time base yet: 0, never NaN
        {{1, 0, ValueKey(-1.0)}, 50, 0.0},
    };
    for (const Case& c : cases) {
        MediaFrame frame;
        frame.SetTimebase(c.timebase);
        frame.SetPts(c.pts);
        const TimeKey time = frame.GetTime(false);
        // Dividing by the zero denominators of the last rows would give NaN or infinity, so
        // finiteness is checked apart from the value.
        EXPECT_TRUE(std::isfinite(time.value));
        EXPECT_TRUE(time == TimeKey(c.expected))
            << c.timebase.num << "/" << c.timebase.den << " pts " << c.pts << " gave " << time.value;
    }
}

TEST(MediaFrameTest, ExplicitTimeReplacesTheTimeStampUnlessAskedFor) {
    MediaFrame frame;
    frame.SetTimebase({1, 25, ValueKey(-1.0)});
    frame.SetPts(50);
    // An explicit time hides the one computed from the time stamp, but does not overwrite pts or
    // time base. GetTime(true) still gets 2000, and so does GetTime(false) after ClearTime.
    frame.SetTime(TimeKey(1234.0));
    EXPECT_DOUBLE_EQ(frame.GetTime(false).value, 1234.0);
    EXPECT_DOUBLE_EQ(frame.GetTime(true).value, 2000.0);
    frame.ClearTime();
    EXPECT_DOUBLE_EQ(frame.GetTime(false).value, 2000.0);
    // Clearing the explicit time does not turn a frame with a time stamp into an end marker. A
    // frame fresh from Create, with nothing set, is one.
    EXPECT_FALSE(frame.IsEndMarker());
    EXPECT_TRUE(MediaFrame::Create()->IsEndMarker());
}

TEST(CVFrameTest, CreateRefusesAnEmptyPicture) {
    std::vector<CLogRecord> lines;
    CLogSetLogFunc([&lines](const CLogRecord& record) { lines.push_back(record); });
    try {
        CVFrame::Create(std::make_shared<cv::Mat>());
        ADD_FAILURE() << "an empty picture made a frame";
    } catch (const std::runtime_error& e) {
        // The exception carries only a generic text. The reason goes to the log, so both are
        // checked.
        EXPECT_STREQ(e.what(), "CHECK_FATAL");
    }
    // The log function holds a reference to the local vector, so it is taken out before the vector
    // goes out of scope.
    CLogSetLogFunc(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LOGLEVEL_ERROR);
    EXPECT_EQ(lines[0].message, "CVFrame::Create Build with none mat.");

    // A null pointer is accepted and gives a frame without a picture. Only a Mat that exists but
    // has no pixels is refused.
    EXPECT_FALSE(CVFrame::Create(nullptr)->HasMat());
    EXPECT_FALSE(CVFrame::Create()->HasMat());
}

TEST(CVFrameTest, SizeComesFromThePictureAndIsCached) {
    // Picture takes rows first, as OpenCV does, so 480 x 640 here means height 480 and width 640.
    auto frame = CVFrame::Create(Picture(480, 640, CV_8UC3));
    EXPECT_EQ(frame->GetWidth(), 640);
    EXPECT_EQ(frame->GetHeight(), 480);
    EXPECT_TRUE(frame->GetSize() == PairF(640, 480));
    EXPECT_DOUBLE_EQ(frame->GetAspectRatio(), 640.0 / 480.0);

    // Without a picture the cached answers stay.
    auto taken = frame->TakeMat();
    ASSERT_TRUE(taken);
    EXPECT_FALSE(frame->HasMat());
    EXPECT_EQ(frame->GetWidth(), 640);
    EXPECT_DOUBLE_EQ(frame->GetAspectRatio(), 640.0 / 480.0);

    auto fresh = CVFrame::Create();
    // A frame that never had a picture or a size answers -1 throughout. The aspect ratio must be
    // -1 as well, not the 1 that dividing -1 by -1 would give.
    EXPECT_EQ(fresh->GetWidth(), -1);
    EXPECT_EQ(fresh->GetHeight(), -1);
    EXPECT_DOUBLE_EQ(fresh->GetAspectRatio(), -1.0);
    // The two numbers rule out plain truncation, which would make 99.9999999999 into 99, and
    // rounding up, which would make 50.2 into 51.
    fresh->SetSizeFromPair(PairF(99.9999999999, 50.2));
    EXPECT_EQ(fresh->GetWidth(), 100);
    EXPECT_EQ(fresh->GetHeight(), 50);
}

TEST(CVFrameTest, PixelFormatAndAlphaComeFromThePictureWhenThereIsOne) {
    auto frame = CVFrame::Create();
    // Values set by hand count only while the frame has no picture. Once SetMat supplies one, the
    // 5 and the true give way to 0 and false, even though that picture has four channels.
    frame->SetPixelFormat(5, true);
    EXPECT_EQ(frame->GetPixelFormat(), 5);
    EXPECT_TRUE(frame->GetAlphaFlag());
    frame->SetMat(Picture(2, 2, CV_8UC4));
    EXPECT_EQ(frame->GetPixelFormat(), 0);
    EXPECT_FALSE(frame->GetAlphaFlag());
}

TEST(CVFrameTest, EmptyPicturesAreNeverKept) {
    auto frame = CVFrame::Create();
    // Unlike Create, SetMat takes an empty Mat without throwing and leaves the frame without a
    // picture.
    frame->SetMat(std::make_shared<cv::Mat>());
    EXPECT_FALSE(frame->HasMat());
    EXPECT_EQ(frame->GetMat(), nullptr);

    // A shared picture emptied by another holder is dropped by the accessors.
    auto mat = Picture(4, 4, CV_8UC3);
    frame->SetMat(mat);
    ASSERT_TRUE(frame->HasMat());
    EXPECT_EQ(frame->GetMat(), mat);
    // The frame holds the same Mat object, not a copy, so releasing it here empties the frame's
    // picture too. The accessors must therefore look at the pixels and not just at the pointer.
    mat->release();
    int width = 0;
    EXPECT_FALSE(frame->GetMatWidth(width));
    EXPECT_FALSE(frame->HasMat());
    EXPECT_EQ(frame->TakeMat(), nullptr);
    frame->FlipVertical();  // nothing to flip, no failure
}

TEST(CVFrameTest, FlipVerticalTurnsRowsInPlace) {
    auto mat = Picture(5, 3, CV_8UC4);
    auto frame = CVFrame::Create(mat);
    frame->FlipVertical();
    // The pointer stays the same, so whoever else holds this Mat sees the flipped rows.
    EXPECT_EQ(frame->GetMat().get(), mat.get());
    // With five rows, row 0 now holds 4, row 4 holds 0 and the middle row keeps its 2.
    for (int r = 0; r < 5; ++r) EXPECT_EQ(mat->at<cv::Vec4b>(r, 1)[0], 4 - r) << "row " << r;
}

TEST(VideoFrameTest, FlagsAndDuration) {
    VideoFrame frame;
    EXPECT_FALSE(frame.HasTexture());
    // Taking or releasing a texture that was never set is allowed: the first gives null, the
    // second does nothing.
    EXPECT_EQ(frame.TakeTexture(), nullptr);
    frame.ReleaseTexture();
    EXPECT_FALSE(frame.HasNativeFrame());
    EXPECT_FALSE(frame.IsColorConverted());
    frame.SetColorConverted();
    EXPECT_TRUE(frame.IsColorConverted());
    frame.SetDuration(ValueKey(40.0));
    EXPECT_TRUE(frame.GetDuration() == ValueKey(40.0));
    frame.SetReverseFlag(true);
    EXPECT_TRUE(frame.GetReverseFlag());
    int width = 0;
    EXPECT_FALSE(frame.GetMatWidth(width));
    EXPECT_EQ(frame.GetPixelFormat(), 0);
}

TEST(FrameRingTest, ContainsPtsBetweenOldestAndNewest) {
    FrameRing ring;
    EXPECT_FALSE(ring.ContainsPts(0));
    // Pushing at the front in rising order leaves the newest frame, 900, at the front and the
    // oldest, 700, at the back. ContainsPts relies on these two ends.
    for (int64_t pts : {700, 800, 900}) ring.PushFront(FrameAt(pts));
    // A null frame is ignored, so the size stays 3.
    ring.PushFront(nullptr);
    EXPECT_EQ(ring.Size(), 3);
    struct Case {
        int64_t pts;
        bool expected;
    };
    // Both ends belong to the range. 750 counts as contained although no frame has that time
    // stamp, since it lies between 700 and 900.
    for (const Case& c :
         {Case{750, true}, Case{950, false}, Case{650, false}, Case{900, true}, Case{700, true}}) {
        EXPECT_EQ(ring.ContainsPts(c.pts), c.expected) << c.pts;
    }
    // Taking the oldest frame moves the lower end to 800, which puts 750 outside.
    EXPECT_EQ(ring.PopBack()->GetPts(), 700);
    EXPECT_FALSE(ring.ContainsPts(750));
    EXPECT_EQ(ring.PopFront()->GetPts(), 900);
    // One frame is left, so the range has shrunk to the single value 800.
    EXPECT_TRUE(ring.ContainsPts(800));
    ring.Clear();
    EXPECT_FALSE(ring.ContainsPts(800));
    EXPECT_EQ(ring.PopBack(), nullptr);
}
