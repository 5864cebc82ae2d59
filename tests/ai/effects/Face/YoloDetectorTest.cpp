/*
 * Runs the object detector and the face detector on prepared scenario models and checks scores,
 * suppression, grouping, box fractions and log lines. A typical test builds a host, hands a model
 * over with SetModels(), calls Detect() and reads GetResult(). The pictures are random noise, as
 * the expected boxes come from the scenario files and not from the pixels. A Detect() that
 * succeeds replaces the result, even by an empty one, while one that returns false leaves the
 * former result in place. Scenario files share a catalogue name, so a test that swaps them also
 * releases the loaded model.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "src/ai/yolo/Yolov7FaceItem.h"
#include "src/ai/yolo/v8_oiv7/Oiv7ClassTables.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/ai/effects/Face/FaceTestSupport.h"

namespace {

using facetest::FaceHost;
using imageaitest::LogCapture;
using yolov7_face::YoloDetector_v7_face;
using yolov8_oiv7::Oiv7ClassTables;
using yolov8_oiv7::YoloDetector_v8_oiv7;
using yolov8_oiv7::YoloObject;

// One detection with its group. Centre and size are fractions of the picture, and `cy` counts from
// the bottom edge upwards.
struct Item {
    int group;
    float score;
    double cx, cy, w, h;
};

// Puts the items of all groups into one list, keeping the order of the groups and of the items
// within them, so that tests can address a detection by its position. On the way it checks that
// each item carries the number of the group that holds it.
std::vector<Item> Flatten(const std::vector<std::shared_ptr<YoloGroup>>& groups) {
    std::vector<Item> items;
    for (const auto& group : groups) {
        for (const auto& item : group->items) {
            EXPECT_EQ(item->group, group->group);
            items.push_back({group->group, item->score, static_cast<double>(item->placement.centreX),
                             static_cast<double>(item->placement.centreY),
                             static_cast<double>(item->placement.sizeW),
                             static_cast<double>(item->placement.sizeH)});
        }
    }
    return items;
}

TEST(Oiv7Tables, GroupSizesAndClassesFollowTheTable) {
    const auto& groups = Oiv7ClassTables::ClassGroups();
    ASSERT_EQ(groups.size(), 601u);
    ASSERT_EQ(Oiv7ClassTables::ClassNames().size(), 601u);
    // Twelve counters for the eleven groups of the table, 0 to 10. The last one has to stay 0:
    // group 11, "Human Face", has a name but no class, and detections get it only through
    // relabelling. The other sizes add up to the 601 classes.
    std::vector<int> sizes(12, 0);
    for (int32_t group : groups) {
        // These two checks have to stop the test, because the value is used as an index right
        // after them.
        ASSERT_GE(group, 0);
        ASSERT_LE(group, 10);
        ++sizes[static_cast<size_t>(group)];
    }
    EXPECT_EQ(sizes, (std::vector<int>{5, 112, 16, 113, 41, 39, 26, 126, 67, 42, 14, 0}));
    EXPECT_EQ(groups[264], 10);
    EXPECT_EQ(groups[7], 1);
    EXPECT_EQ(groups[381], 0);
    EXPECT_EQ(groups[0], 8);
    EXPECT_EQ(Oiv7ClassTables::ClassNames()[278], "iPod");
    EXPECT_EQ(Oiv7ClassTables::ClassNames()[277], "Invertebrate");
    EXPECT_EQ(Oiv7ClassTables::ClassNames()[264], "Human face");
    FaceHost fixture;
    YoloDetector_v8_oiv7 detector(fixture.host);
    ASSERT_EQ(detector.GetGroupNames().size(), 12u);
    EXPECT_STREQ(detector.GetGroupNames()[11], "Human Face");
    EXPECT_EQ(detector.GetModelInfo().version, "v8");
}

// Only the first operation of the list decides. The list {face, object} is refused by the object
// detector, although its own model comes second, and accepted by the face detector. After nothing
// but refused lists a detector is still not ready.
TEST(YoloDetector, SetModelsTakesOnlyTheDetectorsOwnModelFirst) {
    FaceHost fixture;
    YoloDetector_v8_oiv7 objects(fixture.host);
    YoloDetector_v7_face faces(fixture.host);
    const auto objectModel = fixture.Objects("yolo_v8_cases");
    const auto faceModel = fixture.Faces("face_cases");
    EXPECT_FALSE(faces.SetModels({objectModel}));
    EXPECT_FALSE(faces.IsModelFilesReady());
    EXPECT_FALSE(objects.SetModels({faceModel, objectModel}));
    EXPECT_FALSE(objects.SetModels({}));
    EXPECT_FALSE(objects.IsModelFilesReady());
    EXPECT_TRUE(objects.SetModels({objectModel}));
    EXPECT_TRUE(objects.IsModelFilesReady());
    EXPECT_TRUE(faces.SetModels({faceModel, objectModel}));
    EXPECT_TRUE(faces.IsModelFilesReady());
}

// A missing model is a fatal error that throws, unlike a model that fails to load, for which
// Detect() returns false.
TEST(YoloDetector, DetectWithoutModelThrowsAndKeepsTheEmptyResult) {
    FaceHost fixture;
    YoloDetector_v8_oiv7 objects(fixture.host);
    const std::string message =
        imageaitest::FatalMessage([&] { objects.Detect(facetest::RandomImage(64, 64, CV_8UC3), 0.5f); });
    EXPECT_EQ(message, "Loading Model with empty ModelSource.");
    EXPECT_TRUE(objects.GetResult().empty());
}

TEST(YoloDetector, CurrentOperationsAsksForOneYoloModelAndKeepsTheDevice) {
    FaceHost fixture;
    YoloDetector_v8_oiv7 objects(fixture.host);
    // The device -1 given here is the one that the load message below has to name, although
    // neither SetModels() nor Detect() is told about it again.
    const auto operations = objects.CurrentOperations(-1, DeviceMemoryInfo(), PairF(640, 640));
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_EQ(operations[0].category, "yolo");
    ASSERT_TRUE(operations[0].key);
    EXPECT_EQ(operations[0].key->name, "yolov8-s-oiv7");
    // The operation is only a request: it names the wanted model by its key, and the caller has to
    // supply the model source.
    EXPECT_EQ(operations[0].model, nullptr);
    ASSERT_TRUE(objects.SetModels({fixture.Objects("yolo_v8_cases")}));
    LogCapture log;
    ASSERT_TRUE(objects.Detect(facetest::RandomImage(640, 640, CV_8UC3), 0.5f));
    EXPECT_TRUE(log.Contains("[YoloDetector_v8_oiv7]LoadModel device: -1"));
    int summaries = 0;
    for (const std::string& line : log.Messages()) {
        // rfind with position 0 matches at the start of the line only, so it is a prefix test. The
        // 605 rows are 4 box values and 601 class scores, for 9 candidate boxes. The summary has
        // to appear once per run.
        if (line.rfind("[YoloDetector]Inference success: in:[1,3,640,640], out:[1,605,9]", 0) == 0)
            ++summaries;
    }
    EXPECT_EQ(summaries, 1);
}

TEST(YoloDetector, ObjectCasesDecodeSuppressAndGroup) {
    FaceHost fixture;
    YoloDetector_v8_oiv7 objects(fixture.host);
    ASSERT_TRUE(objects.SetModels({fixture.Objects("yolo_v8_cases")}));
    // Taken before the run and checked at the end: a list handed out earlier must not fill up when
    // Detect() stores new detections.
    const auto before = objects.GetResult();
    ASSERT_TRUE(objects.Detect(facetest::RandomImage(640, 640, CV_8UC3), 0.5f));
    const auto groups = objects.GetResult();
    // Groups without a detection are left out, and the rest come in ascending order. The face is
    // in group 11 and not in 10, as it is the only body part found.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0]->group, 0);
    EXPECT_EQ(groups[1]->group, 1);
    EXPECT_EQ(groups[2]->group, 11);
    const auto items = Flatten(groups);
    // Man 0.92 (kept beside the Animal at IoU 0.9); Animal 0.95, Cat 0.9 (its Dog at 0.61 gone),
    // the equal-score anchor as Animal 0.8, Cat 0.75 and Dog 0.65 (IoU exactly 0.6); the face.
    // The Man at exactly the threshold 0.5 is dropped.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_FLOAT_EQ(items[0].score, 0.92f);
    // The five animals share group 1, so they follow each other from items[1] to items[5], sorted
    // by falling score. The last one shows that an overlap of exactly 0.6 is still kept by this
    // detector.
    const std::vector<float> animals = {0.95f, 0.9f, 0.8f, 0.75f, 0.65f};
    for (size_t i = 0; i < animals.size(); ++i) EXPECT_FLOAT_EQ(items[1 + i].score, animals[i]);
    const Item& face = items[6];
    EXPECT_FLOAT_EQ(face.score, 0.7f);
    // The face runs from 590 past 640: cut at the edge.
    EXPECT_LE(face.cx + face.w / 2, 1.0 + 1e-9);
    // Cutting at 640 leaves 640 - 590 = 50 pixels of the width.
    EXPECT_NEAR(face.w, 50.0 / 640.0, 1e-6);
    // The vertical axis is flipped: a centre 300 pixels below the top edge becomes 1 - 300/640 =
    // 0.53125.
    EXPECT_NEAR(face.cy, 1.0 - 300.0 / 640.0, 1e-6);
    // Fractions of the box Cat 0.9 (0..100, 400..500).
    EXPECT_NEAR(items[2].cx, 50.0 / 640, 1e-6);
    EXPECT_NEAR(items[2].h, 100.0 / 640, 1e-6);
    EXPECT_TRUE(before.empty());
}

TEST(YoloDetector, FractionsReferToTheSourceAndChannelCountsAgree) {
    FaceHost fixture;
    YoloDetector_v8_oiv7 objects(fixture.host);
    ASSERT_TRUE(objects.SetModels({fixture.Objects("yolo_v8_cases")}));
    // A picture of 1000 x 500 is stretched to the square model input, each axis by its own factor.
    // A box centre at 50 of 640 stays at the fraction 0.078, which is pixel 78 of the 1000 wide
    // source, so no padding has to be taken out of the result.
    ASSERT_TRUE(objects.Detect(facetest::RandomImage(1000, 500, CV_8UC3), 0.5f));
    const auto wide = Flatten(objects.GetResult());
    ASSERT_TRUE(objects.Detect(facetest::RandomImage(640, 640, CV_8UC1), 0.5f));
    const auto grey = Flatten(objects.GetResult());
    ASSERT_TRUE(objects.Detect(facetest::RandomImage(640, 640, CV_8UC4), 0.5f));
    const auto rgba = Flatten(objects.GetResult());
    // Equal sizes have to be certain before the loop, which compares the lists position by
    // position.
    ASSERT_EQ(wide.size(), grey.size());
    ASSERT_EQ(wide.size(), rgba.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        // Fractions of the stretched picture are those of the model input.
        EXPECT_NEAR(wide[i].cx, grey[i].cx, 1e-6);
        EXPECT_NEAR(wide[i].h, rgba[i].h, 1e-6);
        EXPECT_EQ(wide[i].group, rgba[i].group);
    }
}

TEST(YoloDetector, GetResultListsStayIndependent) {
    FaceHost fixture;
    YoloDetector_v8_oiv7 objects(fixture.host);
    ASSERT_TRUE(objects.SetModels({fixture.Objects("yolo_v8_cases")}));
    ASSERT_TRUE(objects.Detect(facetest::RandomImage(640, 640, CV_8UC3), 0.5f));
    const auto first = objects.GetResult();
    // The best score of this scenario is 0.95, so nothing passes 0.99. The run still succeeds and
    // replaces the result by an empty list, while the list fetched before keeps its three groups.
    ASSERT_TRUE(objects.Detect(facetest::RandomImage(640, 640, CV_8UC3), 0.99f));
    const auto second = objects.GetResult();
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(first.size(), 3u);
}

TEST(YoloDetector, Yolov10RowsAndRefusedOutputs) {
    FaceHost fixture;
    YoloDetector_v8_oiv7 objects(fixture.host);
    const cv::Mat image = facetest::RandomImage(640, 640, CV_8UC3);
    ASSERT_TRUE(objects.SetModels({fixture.Objects("yolo_v10_cases")}));
    // The threshold is inclusive for this kind of output, while the v8 output in the test above
    // drops a score of exactly 0.5.
    ASSERT_TRUE(objects.Detect(image, 0.5f));
    auto items = Flatten(objects.GetResult());
    ASSERT_EQ(items.size(), 2u);  // 0.5 kept (at least the threshold), 0.49 dropped
    EXPECT_FLOAT_EQ(items[0].score, 0.5f);
    EXPECT_EQ(items[0].group, 1);
    EXPECT_NEAR(items[0].w, 40.0 / 640, 1e-6);
    EXPECT_EQ(items[1].group, 11);  // class 264.9 reads as 264, the only body part: a face
    // All 1,800 values below the threshold: an empty result and true.
    ASSERT_TRUE(objects.Detect(image, 0.99f));
    EXPECT_TRUE(objects.GetResult().empty());
    // The run before emptied the result. This one fills it again, so that the refused models below
    // have something to preserve.
    ASSERT_TRUE(objects.Detect(image, 0.5f));
    const auto kept = objects.GetResult();

    for (const char* file : {"yolo_v10_badclass", "yolo_v8_80classes"}) {
        fixture.host.ReleaseModel();
        ASSERT_TRUE(objects.SetModels({fixture.Objects(file)}));
        EXPECT_FALSE(objects.Detect(image, 0.5f)) << file;
        // The lists hold shared pointers, so equality means the very same group objects and not
        // just equal contents.
        EXPECT_EQ(objects.GetResult(), kept) << file;
    }
    // A model the engine cannot load: no run on whatever model is still loaded.
    fixture.host.ReleaseModel();  // the host knows scenario files only by their shared model name
    ASSERT_TRUE(objects.SetModels({fixture.Objects("yolo_v8_cases")}));
    ASSERT_TRUE(objects.Detect(image, 0.5f));
    const auto cases = objects.GetResult();
    ASSERT_TRUE(objects.SetModels({fixture.Operation("yolo", "yolov8-s-oiv7", "not_a_model")}));
    fixture.host.ReleaseModel();
    {
        // The capture lives in a block of its own, so the warning it finds belongs to this run
        // alone.
        LogCapture log;
        EXPECT_FALSE(objects.Detect(image, 0.5f));
        EXPECT_TRUE(log.Contains("Yolo Detect Failed", LOGLEVEL_WARN));
        EXPECT_EQ(objects.GetResult(), cases);
    }
    for (int type : {CV_8UC2, CV_16UC3})
        EXPECT_FALSE(objects.Detect(facetest::RandomImage(64, 64, type), 0.5f));
    EXPECT_FALSE(objects.Detect(cv::Mat(), 0.5f));
    EXPECT_FALSE(objects.Detect(cv::Mat(8, 8, CV_8UC(5), cv::Scalar::all(0)), 0.5f));
    EXPECT_EQ(objects.GetResult(), cases);
}

TEST(YoloDetector, RelabellingNeedsEveryBodyPartToBeAFace) {
    // Builds an object as it is before relabelling, with the group that the class table gives its
    // label.
    auto objectOf = [](int label) {
        YoloObject object;
        object.label = label;
        object.group = Oiv7ClassTables::ClassGroups()[static_cast<size_t>(label)];
        return object;
    };
    struct Case {
        std::vector<int> labels;
        std::vector<int> groups;
    };
    // A face alone moves from group 10 to 11. With 267, another body part, both stay in 10. Class
    // 322 belongs to group 0 and is no body part, so it does not keep the face from moving. A list
    // without body parts is left unchanged.
    for (const Case& c :
         std::vector<Case>{{{264}, {11}}, {{264, 267}, {10, 10}}, {{264, 322}, {11, 0}}, {{7}, {1}}}) {
        std::vector<YoloObject> list;
        for (int label : c.labels) list.push_back(objectOf(label));
        YoloDetector_v8_oiv7::RelabelFaces(list);
        for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].group, c.groups[i]);
    }
}

TEST(YoloDetector, FaceCasesThresholdSuppressionAndEdges) {
    FaceHost fixture;
    YoloDetector_v7_face faces(fixture.host);
    ASSERT_TRUE(faces.SetModels({fixture.Faces("face_cases")}));
    // At 0.4 the score 0.45 passes and 0.35 does not. An overlap of exactly 0.6 is already
    // suppressed here, whereas the object detector keeps it.
    ASSERT_TRUE(faces.Detect(facetest::RandomImage(640, 640, CV_8UC3), 0.4f));
    const auto groups = faces.GetResult();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->group, 0);
    const auto& items = groups[0]->items;
    // 0.81 kept, 0.72 suppressed at exactly 0.6, 0.54 past the edge, 0.45 kept, 0.35 dropped.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_NEAR(items[0]->score, 0.81f, 1e-6);
    EXPECT_NEAR(items[1]->score, 0.54f, 1e-6);
    EXPECT_FLOAT_EQ(items[2]->score, 0.9f * 0.5f);
    const auto* edge = dynamic_cast<const Yolov7FaceItem*>(items[1].get());
    ASSERT_NE(edge, nullptr);
    const double w = static_cast<double>(edge->placement.sizeW);
    const double x = static_cast<double>(edge->placement.centreX) - w / 2;
    // Unlike the object detector, this one does not cut a box at the picture's edge: the box
    // starts inside and ends beyond 1.0, so users of the placement have to expect that.
    EXPECT_LE(x, 1.0);
    EXPECT_LE(w, 1.0);
    EXPECT_GT(x + w, 1.0);
    const auto* top = dynamic_cast<const Yolov7FaceItem*>(items[2].get());
    ASSERT_NE(top, nullptr);
    // This face lies at the top of the picture. Landmarks count from the top edge down, so theirs
    // are near 0, while the box centre counts from the bottom up and is above 0.9.
    EXPECT_EQ(static_cast<double>(top->landmarks[0].point.y), 0.0);
    EXPECT_NEAR(static_cast<double>(top->landmarks[1].point.y), 50.0 / 640, 1e-6);
    EXPECT_GT(static_cast<double>(top->placement.centreY), 0.9);
    EXPECT_FLOAT_EQ(top->landmarks[0].score, 1.0f);
    EXPECT_STREQ(faces.GetGroupNames()[0], "Face");
}

TEST(YoloDetector, NoFacesGiveOneEmptyGroupAndAFailedRunKeepsTheResult) {
    FaceHost fixture;
    YoloDetector_v7_face faces(fixture.host);
    const cv::Mat image = facetest::RandomImage(320, 240, CV_8UC3);
    ASSERT_TRUE(faces.SetModels({fixture.Faces("face_none")}));
    ASSERT_TRUE(faces.Detect(image, 0.4f));
    const auto none = faces.GetResult();
    // Without any face the list still has its one group, with no items in it. The object detector
    // returns no groups at all in that case.
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0]->group, 0);
    EXPECT_TRUE(none[0]->items.empty());

    fixture.host.ReleaseModel();
    ASSERT_TRUE(faces.SetModels({fixture.Faces("face_wrong_size")}));
    LogCapture log;
    EXPECT_FALSE(faces.Detect(image, 0.4f));
    // The output size is checked before anything is decoded, and the failed condition goes to the
    // log word for word.
    EXPECT_TRUE(log.Contains("in_mid_obj->do_infer_result.size() == 529200"));
    EXPECT_EQ(faces.GetResult(), none);
}

}  // namespace
