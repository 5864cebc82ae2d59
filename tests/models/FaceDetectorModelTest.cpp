// The shipped face detector (models/face_detector.onnx), run through the ONNX Runtime engine plug-in
// on real photographs: it must find the astronaut's face with its landmarks in place, find nothing
// on a picture without a face, and be exactly what its generator script makes today.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <unistd.h>

#include "tests/models/ModelEngine.h"

namespace {

using modeltest::Engine;
using modeltest::ReadFile;

constexpr int kSide = 640;
constexpr int kRows = 25200;
constexpr int kValues = 21;
constexpr float kFaceThreshold = 0.4f;  // the face pass's detection threshold

struct Face {
    float cx, cy, width, height, score;
    cv::Point2f marks[5];
};

class FaceDetectorModelTest : public testing::Test {
protected:
    void SetUp() override {
        modelBytes = ReadFile(std::string(PM_MODELS_DIR) + "/face_detector.onnx");
        ASSERT_TRUE(engine->LoadModel(modelBytes.data(), modelBytes.size(), -1)) << engine->GetLastMessage();
    }

    // Faces above the threshold, best first, in source-image pixels; the input is made as the
    // application makes it: its RGB picture stretched to 640 x 640, planar floats in 0..1.
    std::vector<Face> Detect(const std::string& file) {
        const cv::Mat bgr = cv::imread(std::string(PM_TEST_DATA_DIR) + "/faces/" + file, cv::IMREAD_COLOR);
        EXPECT_FALSE(bgr.empty()) << file;
        cv::Mat rgb, stretched;
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
        cv::resize(rgb, stretched, cv::Size(kSide, kSide), 0, 0, cv::INTER_LINEAR);
        std::vector<float> input(3 * kSide * kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                for (int c = 0; c < 3; ++c)
                    input[(c * kSide + y) * kSide + x] = stretched.at<cv::Vec3b>(y, x)[c] / 255.0f;
        float* output = nullptr;
        uint64_t count = 0, rows = 0, values = 0;
        EXPECT_TRUE(engine->DoInference(kSide, kSide, input.data(), &output, &count, &rows, &values))
            << engine->GetLastMessage();
        EXPECT_EQ(count, static_cast<uint64_t>(kRows) * kValues);
        EXPECT_EQ(rows, static_cast<uint64_t>(kRows));
        EXPECT_EQ(values, static_cast<uint64_t>(kValues));
        std::vector<Face> faces;
        if (output == nullptr || count != static_cast<uint64_t>(kRows) * kValues) return faces;
        const float sx = static_cast<float>(bgr.cols) / kSide, sy = static_cast<float>(bgr.rows) / kSide;
        for (int r = 0; r < kRows; ++r) {
            const float* row = output + static_cast<size_t>(r) * kValues;
            if (!(row[4] > kFaceThreshold && row[4] * row[5] > kFaceThreshold)) continue;
            Face face{row[0] * sx, row[1] * sy, row[2] * sx, row[3] * sy, row[4] * row[5], {}};
            for (int k = 0; k < 5; ++k) face.marks[k] = {row[6 + 3 * k] * sx, row[7 + 3 * k] * sy};
            faces.push_back(face);
        }
        std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.score > b.score; });
        return faces;
    }

    Engine engine;
    std::string modelBytes;
};

// The astronaut photograph (512 x 512): her face, forehead to chin, spans about x 165..285, y 50..185
// (looked up by eye).
TEST_F(FaceDetectorModelTest, FindsTheFaceWithItsLandmarks) {
    const std::vector<Face> faces = Detect("astronaut.jpg");
    ASSERT_FALSE(faces.empty());
    const Face& face = faces.front();
    std::printf("face %.1f,%.1f %.1fx%.1f score %.3f; eyes %.0f,%.0f %.0f,%.0f nose %.0f,%.0f mouth %.0f,%.0f %.0f,%.0f\n",
                face.cx, face.cy, face.width, face.height, face.score, face.marks[0].x, face.marks[0].y,
                face.marks[1].x, face.marks[1].y, face.marks[2].x, face.marks[2].y, face.marks[3].x,
                face.marks[3].y, face.marks[4].x, face.marks[4].y);
    const cv::Rect2f faceArea(165, 50, 120, 135);
    const cv::Rect2f box(face.cx - face.width / 2, face.cy - face.height / 2, face.width, face.height);
    EXPECT_TRUE(faceArea.contains({face.cx, face.cy}));
    // The box lies on the face (a few pixels of slack), and is not a speck inside it.
    EXPECT_GE(box.x, faceArea.x - 8);
    EXPECT_GE(box.y, faceArea.y - 8);
    EXPECT_LE(box.x + box.width, faceArea.x + faceArea.width + 8);
    EXPECT_LE(box.y + box.height, faceArea.y + faceArea.height + 8);
    EXPECT_GT(box.width, faceArea.width * 0.5f);
    // Image-left eye, other eye, nose between them and below, mouth corners below the nose.
    const cv::Point2f* m = face.marks;
    EXPECT_LT(m[0].x, m[2].x);
    EXPECT_GT(m[1].x, m[2].x);
    EXPECT_GT(m[2].y, std::max(m[0].y, m[1].y));
    EXPECT_LT(m[3].x, m[4].x);
    EXPECT_GT(std::min(m[3].y, m[4].y), m[2].y);
    for (const cv::Point2f& point : face.marks) EXPECT_TRUE(box.contains(point));
}

TEST_F(FaceDetectorModelTest, FindsNoFaceWithoutOne) {
    const std::vector<Face> faces = Detect("coffee.jpg");
    EXPECT_TRUE(faces.empty()) << faces.size() << " faces, best score " << faces.front().score;
}

// The model file is the output of tools/models/make_face_detector.py on the pinned source model:
// remaking it must give the same bytes.
TEST(FaceDetectorModelFile, IsWhatItsScriptMakes) {
    const std::string source = std::string(PM_SOURCE_DIR) + "/third_party/blazeface/face_detection_256.onnx";
    ASSERT_TRUE(std::filesystem::exists(source)) << "no " << source << ": run scripts/install-deps.sh";
    const std::string out = testing::TempDir() + "face_detector_remade_" + std::to_string(::getpid()) + ".onnx";
    const std::string command = "/usr/bin/python3 \"" + std::string(PM_SOURCE_DIR) +
                                "/tools/models/make_face_detector.py\" \"" + source + "\" \"" + out + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(ReadFile(out) == ReadFile(std::string(PM_MODELS_DIR) + "/face_detector.onnx"));
    std::filesystem::remove(out);
}

}  // namespace
