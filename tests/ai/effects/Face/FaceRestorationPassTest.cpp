#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/ai/effects/SuperResolutionImageFilter.h"
#include "src/ai/face/FaceEnhancerResource.h"
#include "src/base/mediahost/AIProcessingEnabled.h"
#include "src/gl/frames/CVFrame.h"
#include "tests/ai/effects/Face/FaceTestSupport.h"
#include "tests/ai/effects/ScalingTestSupport.h"
#include "tests/inference/imageai/ImageAITestSupport.h"

namespace {

using facetest::FaceHost;
using imageaitest::LogCapture;
using yolov7_face::YoloDetector_v7_face;
using yolov8_oiv7::YoloDetector_v8_oiv7;

// A smooth picture with a soft texture, 1024 x 1024 like the pass scenarios. Soft, as a blurred
// source is: the pass restores only faces its source shows degraded (FaceSharpness).
cv::Mat Picture(int type = CV_8UC3) {
    cv::Mat image(1024, 1024, CV_8UC3);
    for (int y = 0; y < image.rows; ++y) {
        for (int x = 0; x < image.cols; ++x) {
            image.at<cv::Vec3b>(y, x) =
                cv::Vec3b(static_cast<uint8_t>(40 + x / 8), static_cast<uint8_t>(60 + y / 8),
                          static_cast<uint8_t>(90 + (x + y) / 16));
        }
    }
    cv::Mat noise = facetest::RandomImage(1024, 1024, CV_8UC3, 3);
    cv::Mat soft;
    cv::GaussianBlur(noise, soft, cv::Size(0, 0), 3.0);
    image += soft;
    if (type == CV_8UC4) {
        cv::Mat rgba;
        cv::cvtColor(image, rgba, cv::COLOR_RGB2RGBA);
        std::vector<cv::Mat> planes;
        cv::split(rgba, planes);
        planes[3] = facetest::RandomImage(1024, 1024, CV_8UC1, 11);
        cv::merge(planes, rgba);
        return rgba;
    }
    return image;
}

// Share of the pixels in `area` that differ.
double Changed(const cv::Mat& a, const cv::Mat& b, const cv::Rect& area) {
    cv::Mat diff;
    cv::absdiff(a(area), b(area), diff);
    cv::Mat grey = diff.reshape(1, diff.rows * diff.cols);
    cv::Mat any;
    cv::reduce(grey, any, 1, cv::REDUCE_MAX);
    return static_cast<double>(cv::countNonZero(any)) / area.area();
}

struct Pass {
    // `objects` empty: the catalogue lists no object model, so the pass runs without the check.
    Pass(const std::string& facesFile, const std::string& objectsFile = std::string(), bool after = true,
         const std::string& restorerFile = "face_restorer")
        : fixture(!objectsFile.empty()) {
        effect = std::make_shared<FaceEnhancer>(FaceEnhancerResource::Shared(), nullptr, fixture.host, faces,
                                                objects);
        effect->SetEnable(true);
        effect->SetAfterProcess(after);
        std::vector<VideoAIEffect::Operation> operations;
        operations.reserve(3);
        operations.push_back(fixture.Faces(facesFile));
        if (!objectsFile.empty()) operations.push_back(fixture.Objects(objectsFile));
        operations.push_back(fixture.Operation("faceenhancer", "GFPGANv1.4", restorerFile));
        EXPECT_TRUE(effect->SetModels(operations));
    }
    // Runs the effect on a copy of `image`; `out` receives the output frame's picture (empty when
    // the frame got none).
    bool Run(const cv::Mat& image, cv::Mat& out, std::shared_ptr<CVFrame> raw = nullptr) {
        auto input = CVFrame::Create(std::make_shared<cv::Mat>(image.clone()));
        output = CVFrame::Create();
        std::vector<std::shared_ptr<VideoFrame>> inputs = {input};
        if (raw) inputs.push_back(raw);
        const bool done = effect->filter(nullptr, nullptr, inputs, output);
        out = output->HasMat() ? *output->GetMat() : cv::Mat();
        inputMat = input->GetMat();
        return done;
    }
    FaceHost fixture;
    YoloDetector_v7_face faces{fixture.host};
    YoloDetector_v8_oiv7 objects{fixture.host};
    std::shared_ptr<FaceEnhancer> effect;
    std::shared_ptr<CVFrame> output;
    std::shared_ptr<cv::Mat> inputMat;
};

const cv::Rect kOneFace(300, 300, 256, 256);
const cv::Rect kOneFaceCore(360, 360, 136, 136);
const cv::Rect kFarAway(0, 800, 200, 200);

TEST(FaceRestorationPass, NoFaceGivesACopy) {
    Pass pass("face_none");
    const cv::Mat image = Picture();
    cv::Mat out;
    LogCapture log;
    ASSERT_TRUE(pass.Run(image, out));
    EXPECT_EQ(cv::norm(out, image, cv::NORM_INF), 0.0);
    EXPECT_TRUE(log.Contains("[FaceEnhancer]Yolov7Face detect face count is empty.", LOGLEVEL_WARN));
    EXPECT_TRUE(log.Contains("No object detection model is installed", LOGLEVEL_WARN));
}

TEST(FaceRestorationPass, BlendPatternsPasteInsideTheFaceOnly) {
    const cv::Mat image = Picture();
    for (int pattern : {0, 1}) {
        Pass pass("face_pass_one");
        pass.effect->SetFaceBlendPattern(pattern);
        cv::Mat out;
        LogCapture log;
        ASSERT_TRUE(pass.Run(image, out)) << pattern;
        EXPECT_GT(Changed(out, image, kOneFaceCore), 0.9) << pattern;
        EXPECT_EQ(Changed(out, image, kFarAway), 0.0) << pattern;
        EXPECT_EQ(Changed(out, image, cv::Rect(700, 0, 324, 200)), 0.0) << pattern;
        EXPECT_EQ(log.Count("inference success"), 1) << pattern;
        // The restored face is the inverted crop: bright becomes dark in the face's middle.
        const cv::Vec3b before = image.at<cv::Vec3b>(428, 428);
        const cv::Vec3b after = out.at<cv::Vec3b>(428, 428);
        if (pattern == 0) {
            EXPECT_NEAR(after[0], 255 - before[0], 12) << pattern;
        }
        const std::string name = "face_pattern" + std::to_string(pattern) + ".png";
        cv::Mat bgr;
        cv::cvtColor(out, bgr, cv::COLOR_RGB2BGR);
        cv::imwrite(::testing::TempDir() + name, bgr);
    }
}

// The restorer runs on the crop's four quarter turns, each also mirrored, and the outputs turned
// back are averaged. A model whose output does not turn with its input shows it: the mean of its
// ramp in all eight orientations is a flat grey, where one run would paste the ramp.
TEST(FaceRestorationPass, TheRestorerSeesEveryTurnAndMirrorOfTheCrop) {
    const cv::Mat image = Picture();
    Pass pass("face_pass_one", std::string(), true, "face_restorer_ramp");
    pass.effect->SetFaceBlendPattern(0);
    cv::Mat out;
    LogCapture log;
    ASSERT_TRUE(pass.Run(image, out));
    EXPECT_EQ(log.Count("inference success"), 1);
    cv::Scalar mean;
    cv::Scalar deviation;
    cv::meanStdDev(out(kOneFaceCore), mean, deviation);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(mean[c], 127.5, 3.0) << c;
        EXPECT_LT(deviation[c], 3.0) << c;
    }
}

// Whether a library is mapped into this process now, from the kernel's list of its mappings.
bool Mapped(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    return text.find("/" + library) != std::string::npos;
}

// OpenCV's calib3d (the face's alignment) and photo (the seamless clone of blend pattern 1) are not
// linked: they are loaded with the first face restored, and give the same restored face.
TEST(FaceRestorationPass, TheAlignmentAndCloneModulesLoadWithTheFirstFace) {
    ASSERT_TRUE(Mapped("libopencv_core.so")) << "not this process's mappings";
    EXPECT_FALSE(Mapped("libopencv_calib3d.so"));
    EXPECT_FALSE(Mapped("libopencv_photo.so"));
    const cv::Mat image = Picture();
    Pass pass("face_pass_one");
    pass.effect->SetFaceBlendPattern(1);
    cv::Mat out;
    LogCapture log;
    ASSERT_TRUE(pass.Run(image, out));
    EXPECT_EQ(log.Count("inference success"), 1);
    EXPECT_GT(Changed(out, image, kOneFaceCore), 0.9);
    EXPECT_EQ(Changed(out, image, kFarAway), 0.0);
    EXPECT_TRUE(Mapped("libopencv_calib3d.so"));
    EXPECT_TRUE(Mapped("libopencv_photo.so"));
}

TEST(FaceRestorationPass, PatternTwoInfersAndChangesNothingAndAnUnknownOneFails) {
    const cv::Mat image = Picture();
    Pass pass("face_pass_two");
    pass.effect->SetFaceBlendPattern(2);
    cv::Mat out;
    LogCapture log;
    ASSERT_TRUE(pass.Run(image, out));
    EXPECT_EQ(cv::norm(out, image, cv::NORM_INF), 0.0);
    EXPECT_EQ(log.Count("inference success"), 2);

    pass.effect->SetFaceBlendPattern(7);
    log.Clear();
    EXPECT_FALSE(pass.Run(image, out));
    EXPECT_TRUE(log.Contains("[FaceEnhancer]Face blend pattern unknown", LOGLEVEL_ERROR));
}

TEST(FaceRestorationPass, AlphaPlaneIsKeptExactly) {
    const cv::Mat image = Picture(CV_8UC4);
    Pass pass("face_pass_one");
    pass.effect->SetFaceBlendPattern(0);
    cv::Mat out;
    ASSERT_TRUE(pass.Run(image, out));
    ASSERT_EQ(out.type(), CV_8UC4);
    cv::Mat alphaIn, alphaOut;
    cv::extractChannel(image, alphaIn, 3);
    cv::extractChannel(out, alphaOut, 3);
    EXPECT_EQ(cv::norm(alphaIn, alphaOut, cv::NORM_INF), 0.0);
    EXPECT_GT(Changed(out, image, kOneFaceCore), 0.9);
}

TEST(FaceRestorationPass, AfterAndBeforeRunsSplitFacesBySize) {
    const cv::Mat image = Picture();
    cv::Mat out;
    {
        Pass pass("face_pass_wide");  // 721 x 300
        ASSERT_TRUE(pass.Run(image, out));
        EXPECT_EQ(cv::norm(out, image, cv::NORM_INF), 0.0);
    }
    {
        Pass pass("face_pass_sizes", std::string(), false);
        pass.effect->SetFaceBlendPattern(0);
        pass.effect->SetTargetScale(ValueKey(4.0));
        LogCapture log;
        ASSERT_TRUE(pass.Run(image, out));
        // 720 x 300 and 200 x 100 grow past 720; 150 x 150 becomes 600 x 600 and waits for the after
        // run. The crop shows the 720-pixel face at about its own size, so it is left as it is.
        EXPECT_EQ(log.Count("inference success"), 1);
        EXPECT_EQ(log.Count("left as it is"), 1);
        EXPECT_TRUE(log.Contains("Face TargetRect[400 2400 800 400]"));
        EXPECT_GT(Changed(out, image, cv::Rect(150, 620, 100, 60)), 0.9);
        EXPECT_EQ(Changed(out, image, cv::Rect(640, 700, 70, 40)), 0.0);
    }
}

// The detector's suppression keeps boxes that overlap less than 0.6 of their union, so a face can
// come twice at two scales: a held-out portrait's face through the x4 network came as two boxes
// overlapping 0.50 of their union (0.82 of the smaller) and was restored twice, the second paste
// over the first. A box lying mostly in a face already taken is that face again: it is skipped.
TEST(FaceRestorationPass, AFaceFoundTwiceIsRestoredOnce) {
    const cv::Mat image = Picture();
    Pass pass("face_pass_twice");
    cv::Mat out;
    LogCapture log;
    ASSERT_TRUE(pass.Run(image, out));
    EXPECT_EQ(log.Count("Detect Result Count :    2"), 1) << "both boxes come from the detector";
    EXPECT_EQ(log.Count("inference success"), 1);
    EXPECT_EQ(log.Count("Face 1 skipped: found twice (its box lies in face 0's)"), 1);
    EXPECT_GT(Changed(out, image, kOneFaceCore), 0.9);
    EXPECT_EQ(Changed(out, image, kFarAway), 0.0);
}

TEST(FaceRestorationPass, FacesOnAnimalsAreLeftAlone) {
    const cv::Mat image = Picture();
    cv::Mat out;
    {
        // Half of the face lies on the animal; an electronic device elsewhere comes later and
        // does not undo the exclusion.
        Pass pass("face_pass_one", "yolo_v8_animal_half");
        LogCapture log;
        ASSERT_TRUE(pass.Run(image, out));
        EXPECT_EQ(cv::norm(out, image, cv::NORM_INF), 0.0);
        EXPECT_TRUE(log.Contains("Face Objects Similar!(ovr:50.00%)"));
        EXPECT_FALSE(log.Contains("No object detection model"));
    }
    {
        Pass pass("face_pass_one", "yolo_v8_animal_049");
        ASSERT_TRUE(pass.Run(image, out));
        EXPECT_GT(Changed(out, image, kOneFaceCore), 0.9);
    }
}

TEST(FaceRestorationPass, FaceTouchingTheEdgePasses) {
    const cv::Mat image = Picture();
    for (int pattern : {0, 1}) {
        Pass pass("face_pass_edge");
        pass.effect->SetFaceBlendPattern(pattern);
        cv::Mat out;
        ASSERT_TRUE(pass.Run(image, out)) << pattern;
        ASSERT_EQ(out.size(), image.size());
        EXPECT_EQ(Changed(out, image, kFarAway), 0.0) << pattern;
    }
}

TEST(FaceRestorationPass, AFaceWithoutAlignmentIsSkippedAndThePassGoesOn) {
    const cv::Mat image = Picture();
    Pass pass("face_pass_degenerate");
    pass.effect->SetFaceBlendPattern(0);
    cv::Mat out;
    LogCapture log;
    ASSERT_TRUE(pass.Run(image, out));
    EXPECT_EQ(log.Count("skipped", LOGLEVEL_WARN), 1);
    EXPECT_EQ(log.Count("inference success"), 1);
    EXPECT_GT(Changed(out, image, cv::Rect(650, 650, 100, 100)), 0.9);
}

TEST(FaceRestorationPass, AFlatFaceClonesWithoutARamp) {
    const cv::Mat image = Picture();
    Pass pass("face_pass_flat");
    pass.effect->SetFaceBlendPattern(1);
    cv::Mat out;
    LogCapture log;
    ASSERT_TRUE(pass.Run(image, out));
    EXPECT_EQ(log.Count("inference success") + log.Count("skipped", LOGLEVEL_WARN), 1);
    ASSERT_EQ(out.size(), image.size());
}

TEST(FaceRestorationPass, CancellingStopsThePass) {
    const cv::Mat image = Picture();
    Pass pass("face_pass_two");
    pass.effect->SetFaceBlendPattern(0);
    std::vector<std::string> lines;
    // Cleared while the first face is logged, on the pass's own thread: the next face sees it.
    CLogSetLogFunc([&lines](const CLogRecord& record) {
        lines.push_back(record.message);
        if (record.message.find("inference face (1/2)") != std::string::npos)
            AIProcessingEnabled.store(false);
    });
    cv::Mat out;
    const bool done = pass.Run(image, out);
    CLogSetLogFunc(nullptr);
    AIProcessingEnabled.store(true);
    EXPECT_FALSE(done);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "filter was canceled by user."), lines.end());
    ASSERT_FALSE(out.empty());
    EXPECT_GT(Changed(out, image, cv::Rect(150, 150, 100, 100)), 0.9);
    EXPECT_EQ(Changed(out, image, cv::Rect(650, 650, 100, 100)), 0.0);

    // Cancelled before any face is pasted: the output frame gets nothing.
    AIProcessingEnabled.store(false);
    const bool early = pass.Run(image, out);
    AIProcessingEnabled.store(true);
    EXPECT_FALSE(early);
    EXPECT_TRUE(out.empty());
}

TEST(FaceRestorationPass, RefusedFramesAndMissingModels) {
    const cv::Mat image = Picture();
    Pass pass("face_pass_one");
    cv::Mat out;
    {
        // One channel: the picture passes on unchanged.
        LogCapture log;
        cv::Mat grey(64, 64, CV_8UC1, cv::Scalar(9));
        ASSERT_TRUE(pass.Run(grey, out));
        EXPECT_EQ(pass.output->GetMat(), pass.inputMat);
        EXPECT_TRUE(log.Contains("input_mat channel is equal 1", LOGLEVEL_WARN));
    }
    {
        // RGBA with a one-channel raw frame.
        auto raw = CVFrame::Create(std::make_shared<cv::Mat>(1024, 1024, CV_8UC1, cv::Scalar(1)));
        ASSERT_TRUE(pass.Run(Picture(CV_8UC4), out, raw));
        EXPECT_EQ(pass.output->GetMat(), pass.inputMat);
    }
    {
        // The output must hold a picture in memory.
        auto input = CVFrame::Create(std::make_shared<cv::Mat>(image.clone()));
        auto texture = std::make_shared<VideoFrame>();
        LogCapture log;
        EXPECT_FALSE(pass.effect->filter(nullptr, nullptr, {input}, texture));
        EXPECT_TRUE(log.Contains("output object is not CVFramePtr", LOGLEVEL_ERROR));
        EXPECT_FALSE(pass.effect->filter(nullptr, nullptr, {}, CVFrame::Create()));
        EXPECT_FALSE(pass.effect->filter(nullptr, nullptr, {CVFrame::Create()}, CVFrame::Create()));
    }
    {
        // Enabled without the restoration model: an error naming it, nothing written.
        pass.effect->ReleaseModels();
        LogCapture log;
        EXPECT_FALSE(pass.Run(image, out));
        EXPECT_TRUE(out.empty());
        EXPECT_TRUE(log.Contains("the face restoration model", LOGLEVEL_ERROR));
    }
    {
        // Disabled: the output shares the input's picture.
        pass.effect->SetEnable(false);
        ASSERT_TRUE(pass.Run(image, out));
        EXPECT_EQ(pass.output->GetMat(), pass.inputMat);
    }
}

TEST(FaceRestorationPass, AcloneStartsAsABeforeRunAtScaleOne) {
    const cv::Mat image = Picture();
    Pass pass("face_pass_one");
    pass.effect->SetFaceBlendPattern(0);
    auto clone = std::dynamic_pointer_cast<FaceEnhancer>(pass.effect->Clone(nullptr));
    ASSERT_TRUE(clone);
    auto input = CVFrame::Create(std::make_shared<cv::Mat>(image.clone()));
    auto output = CVFrame::Create();
    ASSERT_TRUE(clone->filter(nullptr, nullptr, {input}, output));
    // The 256-pixel face stays below 720 at scale 1, so a "before" run leaves it alone.
    EXPECT_EQ(cv::norm(*output->GetMat(), image, cv::NORM_INF), 0.0);
}

// The astronaut's head, hair to chin, in her 512 x 512 portrait.
const cv::Rect kHead(130, 10, 190, 210);

// An "after" face effect with the shipped face detector and face restorer, and the astronaut portrait
// (512 x 512), JPEG-compressed, in the working picture's RGB order.
struct ShippedFacePass {
    // `secondNetwork` false: the restorer's package holds its first network only, as before the
    // second shipped.
    explicit ShippedFacePass(bool secondNetwork = true) {
        effect = std::make_shared<FaceEnhancer>(FaceEnhancerResource::Shared(), nullptr, fixture.host, faces,
                                                objects);
        effect->SetEnable(true);
        effect->SetAfterProcess(true);
        const std::string shipped = PM_SHIPPED_MODEL_DIR;
        ready =
            effect->SetModels({fixture.Operation("yolo", "yolov7-tiny-face", "face_detector", shipped),
                               fixture.Operation("faceenhancer", "GFPGANv1.4", "face_restorer", shipped,
                                                 secondNetwork ? std::vector<std::string>{"face_restorer_compressed"}
                                                               : std::vector<std::string>{})});
        portrait = facetest::Portrait();
        if (!portrait.empty()) {
            // Blurred around the face only: blurred all over, the detector finds a second "face" in
            // the suit.
            cv::Mat soft;
            cv::GaussianBlur(portrait, soft, cv::Size(0, 0), 1.5);
            blurred = portrait.clone();
            soft(kHead).copyTo(blurred(kHead));
        }
    }
    // Runs the effect on `image` (with `original` as the source of an "after" run when given).
    cv::Mat Run(const cv::Mat& image, const cv::Mat& original = cv::Mat()) {
        auto input = CVFrame::Create(std::make_shared<cv::Mat>(image.clone()));
        std::vector<std::shared_ptr<VideoFrame>> inputs = {input};
        if (!original.empty()) inputs.push_back(CVFrame::Create(std::make_shared<cv::Mat>(original.clone())));
        auto output = CVFrame::Create();
        if (!effect->filter(nullptr, nullptr, inputs, output) || !output->HasMat()) return cv::Mat();
        return output->GetMat()->clone();
    }
    FaceHost fixture{false};
    YoloDetector_v7_face faces{fixture.host};
    YoloDetector_v8_oiv7 objects{fixture.host};
    std::shared_ptr<FaceEnhancer> effect;
    bool ready = false;
    cv::Mat portrait;
    // The portrait with its head blurred by sigma 1.5: a face the source shows degraded.
    cv::Mat blurred;
};

// Y-PSNR of `a` against `b` in `box`, luma of BT.601 as the training tools measure it.
double BoxPsnr(const cv::Mat& a, const cv::Mat& b, const cv::Rect& box) {
    cv::Mat fa, fb;
    a(box).convertTo(fa, CV_64FC3);
    b(box).convertTo(fb, CV_64FC3);
    const cv::Matx13d y(65.481 / 255.0, 128.553 / 255.0, 24.966 / 255.0);
    cv::transform(fa, fa, y);
    cv::transform(fb, fb, y);
    const cv::Mat d = fa - fb;
    const double mse = d.dot(d) / static_cast<double>(box.area());
    return 10.0 * std::log10(255.0 * 255.0 / std::max(mse, 1e-10));
}

// The shipped face detector and face restorer on a real portrait: the blurred face is found and
// restored, and nothing outside the face's box changes; the sharp portrait is left exactly as it is.
TEST(FaceRestorationPass, ShippedModelsRestoreTheBlurredPortraitsFaceOnly) {
    ShippedFacePass pass;
    ASSERT_TRUE(pass.ready);
    ASSERT_FALSE(pass.portrait.empty());
    const cv::Mat image = pass.blurred;
    LogCapture log;
    const cv::Mat out = pass.Run(image);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(log.Count("inference success"), 1);
    // Her face, forehead to chin, lies in x 165..285, y 50..185 (looked up by eye). The pass pastes the
    // aligned crop, which takes in the face with a margin of about half its size on each side (hair,
    // ears); everything beyond that, the suit and most of the background, stays as it was.
    const cv::Rect faceBox(105, 0, 240, 245);
    EXPECT_GT(Changed(out, image, cv::Rect(200, 100, 50, 50)), 0.1);
    cv::Mat outside = cv::Mat::zeros(image.size(), CV_8UC1);
    outside.setTo(255);
    outside(faceBox).setTo(0);
    cv::Mat diff;
    cv::absdiff(out, image, diff);
    cv::Mat anyChannel;
    cv::cvtColor(diff, anyChannel, cv::COLOR_RGB2GRAY);
    cv::Mat changedOutside;
    cv::bitwise_and(anyChannel > 0, outside, changedOutside);
    EXPECT_EQ(cv::countNonZero(changedOutside), 0) << cv::boundingRect(anyChannel > 0);

    LogCapture sharpLog;
    const cv::Mat sharp = pass.Run(pass.portrait);
    ASSERT_FALSE(sharp.empty());
    EXPECT_EQ(cv::norm(sharp, pass.portrait, cv::NORM_INF), 0.0) << "a sharp source's face is left as it is";
    EXPECT_EQ(sharpLog.Count("inference success"), 0);
    EXPECT_EQ(sharpLog.Count("left as it is: sharp in its source"), 1);
}

// What the restorer is for: in the face's box (OpenCV's frontal-face cascade) the blurred portrait
// comes back nearer the photograph, by 1.4 dB at x1 and 1 dB after a x2 scaling (an "after" run on a
// bicubic enlargement, the source at its own size), and the sharp one no worse.
TEST(FaceRestorationPass, ShippedRestorerGainsOnABlurredFaceAndSpareSharpOnes) {
    ShippedFacePass pass;
    ASSERT_TRUE(pass.ready);
    ASSERT_FALSE(pass.portrait.empty());
    const cv::Rect box(176, 65, 97, 97);
    const cv::Mat out = pass.Run(pass.blurred);
    ASSERT_FALSE(out.empty());
    const double before = BoxPsnr(pass.blurred, pass.portrait, box);
    const double after = BoxPsnr(out, pass.portrait, box);
    // 1.49 dB; the crop alone, without its turns and mirrors, gives 1.36.
    EXPECT_GE(after - before, 1.4) << before << " dB before, " << after << " after";
    RecordProperty("gain_x1_dB", std::to_string(after - before));
    const cv::Mat sharp = pass.Run(pass.portrait);
    ASSERT_FALSE(sharp.empty());
    EXPECT_GE(BoxPsnr(sharp, pass.portrait, box), BoxPsnr(pass.portrait, pass.portrait, box));

    // x2: a half-size source, blurred there, enlarged; the photograph is the ground truth.
    pass.effect->SetTargetScale(ValueKey(2.0));
    cv::Mat half, halfBlurred, enlarged, enlargedSharp;
    cv::resize(pass.portrait, half, cv::Size(256, 256), 0, 0, cv::INTER_AREA);
    cv::GaussianBlur(half, halfBlurred, cv::Size(0, 0), 1.0);
    cv::resize(halfBlurred, enlarged, pass.portrait.size(), 0, 0, cv::INTER_CUBIC);
    cv::resize(half, enlargedSharp, pass.portrait.size(), 0, 0, cv::INTER_CUBIC);
    const cv::Mat out2 = pass.Run(enlarged, halfBlurred);
    ASSERT_FALSE(out2.empty());
    const double before2 = BoxPsnr(enlarged, pass.portrait, box);
    const double after2 = BoxPsnr(out2, pass.portrait, box);
    EXPECT_GE(after2 - before2, 1.0) << before2 << " dB before, " << after2 << " after";
    RecordProperty("gain_x2_dB", std::to_string(after2 - before2));
    const cv::Mat sharp2 = pass.Run(enlargedSharp, half);
    ASSERT_FALSE(sharp2.empty());
    EXPECT_EQ(cv::norm(sharp2, enlargedSharp, cv::NORM_INF), 0.0);
}

// A noisy photograph saved at quality 60 measures sharp (noise raises the top band) but shows its
// quantisation: restored at its own size, its face comes nearer the photograph; as a JPEG of quality
// 75 it is left as it is. Enlarged from a half-size source it goes to the second network, or, where
// the package holds the first network only, is left as it is.
TEST(FaceRestorationPass, ShippedRestorerGainsOnANoisyCompressedFaceAtItsOwnSize) {
    ShippedFacePass pass;
    ASSERT_TRUE(pass.ready);
    ASSERT_FALSE(pass.portrait.empty());
    const cv::Rect box(176, 65, 97, 97);
    const cv::Mat noisy = facetest::Jpeg(facetest::Noisy(pass.portrait), 60);
    LogCapture log;
    const cv::Mat out = pass.Run(noisy);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(log.Count("inference success"), 1);
    const double before = BoxPsnr(noisy, pass.portrait, box);
    const double after = BoxPsnr(out, pass.portrait, box);
    // 0.41 dB at the compression's top weight, 0.5 (0.77 whole).
    EXPECT_GE(after - before, 0.35) << before << " dB before, " << after << " after";
    RecordProperty("gain_noise_q60_dB", std::to_string(after - before));

    const cv::Mat fine = facetest::Jpeg(pass.portrait, 75);
    LogCapture fineLog;
    const cv::Mat fineOut = pass.Run(fine);
    ASSERT_FALSE(fineOut.empty());
    EXPECT_EQ(cv::norm(fineOut, fine, cv::NORM_INF), 0.0) << "a JPEG of quality 75 is left as it is";
    EXPECT_EQ(fineLog.Count("left as it is: sharp in its source"), 1);

    pass.effect->SetTargetScale(ValueKey(2.0));
    cv::Mat half;
    cv::resize(pass.portrait, half, cv::Size(256, 256), 0, 0, cv::INTER_AREA);
    const cv::Mat halfNoisy = facetest::Jpeg(facetest::Noisy(half), 60);
    cv::Mat enlarged;
    cv::resize(halfNoisy, enlarged, pass.portrait.size(), 0, 0, cv::INTER_CUBIC);
    LogCapture enlargedLog;
    const cv::Mat out2 = pass.Run(enlarged, halfNoisy);
    ASSERT_FALSE(out2.empty());
    EXPECT_EQ(enlargedLog.Count("inference success, second network"), 1);
    const double before2 = BoxPsnr(enlarged, pass.portrait, box);
    const double after2 = BoxPsnr(out2, pass.portrait, box);
    // 0.45 dB.
    EXPECT_GE(after2 - before2, 0.3) << before2 << " dB before, " << after2 << " after";

    ShippedFacePass firstOnly(false);
    ASSERT_TRUE(firstOnly.ready);
    firstOnly.effect->SetTargetScale(ValueKey(2.0));
    LogCapture firstOnlyLog;
    const cv::Mat out3 = firstOnly.Run(enlarged, halfNoisy);
    ASSERT_FALSE(out3.empty());
    EXPECT_EQ(cv::norm(out3, enlarged, cv::NORM_INF), 0.0) << "without the second network the face is left";
    EXPECT_EQ(firstOnlyLog.Count("has no \"compressed\" network"), 1);
    EXPECT_EQ(firstOnlyLog.Count("left as it is: sharp in its source"), 1);
}

// A face the scaling will make larger than the restorer's reach is restored before it, in the
// source, and measured there; the enlargement to come counts as the run after the scaling counts the
// one behind it. A blurred face is restored; a noisy q60 one is left to the upscalers' JPEG networks
// (restored before the enlargement, such faces came out 0.49 to 1.51 dB farther from the photograph
// on the held-out faces), where it had the compression's weight of a face that keeps its size.
TEST(FaceRestorationPass, ABeforeRunCountsTheEnlargementToCome) {
    ShippedFacePass pass;
    ASSERT_TRUE(pass.ready);
    ASSERT_FALSE(pass.portrait.empty());
    pass.effect->SetAfterProcess(false);
    pass.effect->SetTargetScale(ValueKey(8.0));  // her face, about 100 pixels wide, grows past 720
    const cv::Mat noisy = facetest::Jpeg(facetest::Noisy(pass.portrait), 60);
    LogCapture log;
    const cv::Mat out = pass.Run(noisy);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(log.Count("It is a Before Process"), 1);
    EXPECT_EQ(cv::norm(out, noisy, cv::NORM_INF), 0.0) << "a compressed face is left to the upscalers";
    EXPECT_EQ(log.Count("left as it is: sharp in its source"), 1);

    LogCapture blurredLog;
    const cv::Mat restored = pass.Run(pass.blurred);
    ASSERT_FALSE(restored.empty());
    EXPECT_EQ(blurredLog.Count("inference success, first network"), 1);
    EXPECT_GT(Changed(restored, pass.blurred, cv::Rect(200, 100, 50, 50)), 0.1);
}

// The export's road for a face the upscalers enlarge: a source at half or a quarter of the
// portrait's size, degraded there, enlarged by the shipped network the program picks for it (the
// JPEG one for a JPEG) through the program's super-resolution filter, then the "after" face pass
// with the source beside it; at x1, the portrait itself through the 1x restorer. A blurred and compressed face comes nearer the photograph, also where
// its weight is partial (the pass blends the restorer's output with the enlarged picture's face);
// a noisy q60 one, which the first network would make worse (the JPEG networks already removed
// most of its noise), comes nearer through the second network; the clean and q75 ones come back
// exactly as the network made them.
struct EnlargedFace {
    const char* name;
    int scale;
    const char* style;  // the network: "photo" sr_xN, "photo-jpeg" sr_xN_jpeg
    cv::Mat (*degrade)(const cv::Mat& source, int scale);
    double minimumGain;  // dB in the face's box; negative: the picture comes back unchanged
    const char* network;  // the restorer's network that runs: "first" or "second"
};

void PrintTo(const EnlargedFace& c, std::ostream* os) {
    *os << c.name;
}

cv::Mat Same(const cv::Mat& source, int) {
    return source.clone();
}

// Blurred by sigma 1 around the head only (blurred all over, the detector finds a second "face" in
// the suit), then a JPEG of quality 40.
cv::Mat BlurredQ40(const cv::Mat& source, int scale) {
    cv::Mat soft;
    cv::GaussianBlur(source, soft, cv::Size(0, 0), 1.0);
    cv::Mat out = source.clone();
    const cv::Rect head(kHead.x / scale, kHead.y / scale, kHead.width / scale, kHead.height / scale);
    soft(head).copyTo(out(head));
    return facetest::Jpeg(out, 40);
}

cv::Mat NoisyQ60(const cv::Mat& source, int) {
    return facetest::Jpeg(facetest::Noisy(source), 60);
}

cv::Mat Q75(const cv::Mat& source, int) {
    return facetest::Jpeg(source, 75);
}

// The shipped catalogue with the x1 restorer, which an x1 export runs before the face pass.
const char* const kShippedWithRestorer = R"({
  "arguments": {"options": ["style", "scale"], "style": ["photo", "photo-jpeg"], "scale": ["x1", "x2", "x4"]},
  "models": {"photo_x1": ["sr_x1", "7"], "photo_x2": ["sr_x2", "1"], "photo_x4": ["sr_x4", "2"],
             "photo-jpeg_x2": ["sr_x2_jpeg", "3"], "photo-jpeg_x4": ["sr_x4_jpeg", "4"]}
})";

class ShippedEnlargedFace : public ::testing::TestWithParam<EnlargedFace> {};

TEST_P(ShippedEnlargedFace, ComesNearerThePhotographOnlyWhereTheSourceIsDegraded) {
    const EnlargedFace& c = GetParam();
    ShippedFacePass pass;
    ASSERT_TRUE(pass.ready);
    ASSERT_FALSE(pass.portrait.empty());
    cv::Mat small;
    cv::resize(pass.portrait, small, cv::Size(512 / c.scale, 512 / c.scale), 0, 0, cv::INTER_AREA);
    const cv::Mat source = c.degrade(small, c.scale);
    scaletest::ScalingHost upscalers(kShippedWithRestorer, true);
    ASSERT_TRUE(upscalers.Load(c.style, c.scale));
    const std::atomic<bool> enabled{true};
    SuperResolutionImageFilter filter(upscalers.host, enabled);
    cv::Mat enlarged;
    ASSERT_TRUE(filter.Filter(source, enlarged, {}, {})) << filter.LastError();
    ASSERT_EQ(enlarged.size(), pass.portrait.size());

    pass.effect->SetTargetScale(ValueKey(static_cast<double>(c.scale)));
    LogCapture log;
    const cv::Mat out = pass.Run(enlarged, source);
    ASSERT_FALSE(out.empty());
    const cv::Rect box(176, 65, 97, 97);
    const double before = BoxPsnr(enlarged, pass.portrait, box);
    const double after = BoxPsnr(out, pass.portrait, box);
    RecordProperty("gain_dB", std::to_string(after - before));
    if (c.minimumGain < 0) {
        EXPECT_EQ(cv::norm(out, enlarged, cv::NORM_INF), 0.0) << c.name << " is left as the network made it";
        EXPECT_EQ(log.Count("left as it is: sharp in its source"), 1);
    } else {
        EXPECT_EQ(log.Count("inference success"), 1);
        EXPECT_EQ(log.Count(std::string("inference success, ") + c.network + " network"), 1);
        EXPECT_GE(after - before, c.minimumGain) << c.name << ": " << before << " dB before, " << after << " after";
    }
}

INSTANTIATE_TEST_SUITE_P(
    FaceRestorationPass, ShippedEnlargedFace,
    ::testing::Values(EnlargedFace{"blur 1 + q40, x2 network", 2, "photo-jpeg", BlurredQ40, 0.8, "first"},
                      EnlargedFace{"blur 1 + q40, x4 network", 4, "photo-jpeg", BlurredQ40, 0.28, "first"},
                      EnlargedFace{"noise 8 + q60, x2 network", 2, "photo-jpeg", NoisyQ60, 0.05, "second"},  // 0.08
                      EnlargedFace{"noise 8 + q60, x4 network", 4, "photo-jpeg", NoisyQ60, 0.025, "second"},  // 0.045
                      // An x1 export runs the 1x restorer first, which takes out most of what the
                      // restorer gains on the JPEG alone (0.41 dB above): 0.14 dB.
                      EnlargedFace{"noise 8 + q60, x1 restorer", 1, "photo", NoisyQ60, 0.08, "first"},
                      EnlargedFace{"q75, x2 network", 2, "photo-jpeg", Q75, -1.0, ""},
                      EnlargedFace{"clean, x2 network", 2, "photo", Same, -1.0, ""}),
    [](const ::testing::TestParamInfo<EnlargedFace>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

}  // namespace

namespace {

// After the scaling the pass sees the scaled picture and, beside it, the original: it looks for faces
// on the original brought to the scaled size, and pastes into the scaled picture, which it must not
// replace by that resized original.
TEST(FaceRestorationPass, AfterScalingTheScaledPictureIsKeptAwayFromTheFace) {
    ShippedFacePass pass;
    ASSERT_TRUE(pass.ready);
    ASSERT_FALSE(pass.portrait.empty());
    auto& effect = pass.effect;
    effect->SetTargetScale(ValueKey(2.0));
    const cv::Mat original = pass.blurred;
    // The "scaled" picture: pixels doubled, which no smooth resize of the original gives.
    cv::Mat scaled;
    cv::resize(original, scaled, cv::Size(), 2.0, 2.0, cv::INTER_NEAREST);
    auto input = CVFrame::Create(std::make_shared<cv::Mat>(scaled.clone()));
    auto raw = CVFrame::Create(std::make_shared<cv::Mat>(original.clone()));
    auto output = CVFrame::Create();
    LogCapture log;
    ASSERT_TRUE(effect->filter(nullptr, nullptr, {input, raw}, output));
    EXPECT_EQ(log.Count("inference success"), 1);
    EXPECT_EQ(cv::norm(*input->GetMat(), scaled, cv::NORM_INF), 0.0) << "the input is left as it was";
    const cv::Mat out = *output->GetMat();
    ASSERT_EQ(out.size(), scaled.size());
    // The face (x 165..285, y 50..185 in the original) with its margin, at twice the size.
    const cv::Rect faceBox(210, 0, 480, 490);
    cv::Mat outside = cv::Mat(scaled.size(), CV_8UC1, cv::Scalar(255));
    outside(faceBox).setTo(0);
    cv::Mat diff, anyChannel, changedOutside;
    cv::absdiff(out, scaled, diff);
    cv::cvtColor(diff, anyChannel, cv::COLOR_RGB2GRAY);
    cv::bitwise_and(anyChannel > 0, outside, changedOutside);
    EXPECT_EQ(cv::countNonZero(changedOutside), 0) << cv::boundingRect(anyChannel > 0);
    EXPECT_GT(Changed(out, scaled, cv::Rect(400, 200, 100, 100)), 0.1) << "the face was restored";
}

}  // namespace
