#pragma once
// The face pass on plain 8-bit three-channel images: finds the faces, leaves out those lying on an
// animal, food or utensils, or an electronic device, aligns each remaining face by its five
// landmarks onto the restoration model's 512 x 512 template, restores it and blends it back, the
// restored crop weighed by how degraded the face is in the source picture (FaceSharpness for blur,
// FaceCompression for coarse JPEG and the noise it quantises): a face the source shows sharp and
// finely compressed is left as it is. A compressed face the export enlarges goes to the restorer's
// second network, which its package carries beside the first ("<model>_compressed.onnx").
// Takes the inference host, the two detectors and the run flag from its owner; keeps nothing
// between runs.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "src/inference/imageai/VideoAICache.h"

class ImageAI;
class IYoloDetector;
class ModelSource;
class YoloItem;
class Yolov7FaceItem;
struct YoloGroup;

class FaceRestorationPass {
public:
    struct Options {
        int32_t faceBlendPattern = 1;
        bool afterProcess = false;
        double targetScale = 1.0;
        int32_t maxFaceSize = 720;
        float overlapThreshold = 0.5f;
        int32_t resizeInterpolation = 2;  // cv::INTER_CUBIC
        int32_t shrinkInterpolation = 3;  // cv::INTER_AREA
        std::shared_ptr<ModelSource> modelSource;
        // Without an object model the pass restores faces without the object check.
        bool useObjectDetector = true;
    };
    enum class Outcome {
        Done,       // the result holds the picture (true)
        Failed,     // the result holds the picture as far as the pass came (false)
        NoPicture,  // nothing was written (false): cancelled before the pasting or detection failed
    };

    FaceRestorationPass(ImageAI& host, IYoloDetector& faceDetector, IYoloDetector& objectDetector,
                        const std::atomic<bool>& runFlag);

    // `input` and `raw` are 8-bit, three channels; `raw` is only read by an "after" run, which finds
    // the faces on it brought to the input's size and crops them from the input.
    Outcome Run(const Options& options, const cv::Mat& input, const cv::Mat& raw, cv::Mat& result);

    // The part name of the second network in the restorer's package (ModelPrecision).
    static constexpr const char* kSecondNetworkPart = "compressed";

    // Where the five landmarks belong in the 512 x 512 model input.
    static const std::array<cv::Point2f, 5>& FaceTemplate();
    // The overlap ratio of two boxes given as (centre x, centre y, width, height): intersection
    // over the smaller area; 0 when they do not overlap or an area is 0.
    static double OverlapRatio(const cv::Vec4d& face, const cv::Vec4d& object);
    // The share of the restorer's output a face keeps for the scale of its crop against the face in
    // the source picture (the crop's scale times the enlargement from the source): none where the
    // crop shows the source's face at its own size or smaller, whole where it enlarges it by half or
    // more, linear between. The restorer puts back what a face loses when a small one is enlarged; a
    // face the source holds about as large as the crop or larger has nothing of that to lose, and
    // the restorer smooths its skin and hair away instead. On the training portraits at their own
    // size, through the program, faces whose crop scale is 0.44 to 0.75 came out 0.7 to 4.4 dB
    // farther from the photograph for a blur of 1 to 2, and up to 2.6 dB for JPEG of quality 40 or
    // 60; at 1.0 still 0.2 to 1.1 dB for a blur of 1 or 1.5; from 1.2 on the gains and losses
    // about even out (models/README.md).
    static constexpr double kSourceScaleNone = 1.0;
    static constexpr double kSourceScaleFull = 1.5;
    static double SizeWeight(double sourceScale);
    // Below this weight a face is left as it is: the paste alone changes it more than the restorer's
    // share would. The seamless clone of a face that is the picture's own moves its pixels by up to a
    // level (0.27 dB in the box of a 317-pixel face of a q60 JPEG).
    static constexpr double kLeastWeight = 0.1;

private:
    struct FaceRecord {
        float score = 0.0f;
        cv::Mat forward;
        cv::Mat inverse;
        cv::Rect2f box;
        std::array<cv::Point2f, 5> landmarks;
        // FaceSharpness and FaceCompression of the face's box in the source picture, and the
        // restored crop's weight.
        double sharpness = -1.0;
        double compression = -1.0;
        double weight = 0.0;
        // The crop's scale against the face in the source picture (SizeWeight).
        double sourceScale = 1.0;
        // Restored by the second network (FaceCompression::ForSecondNetwork).
        bool secondNetwork = false;
    };
    struct Timing {
        int64_t hwc2chw = 0;
        int64_t infer = 0;
        int64_t chw2hwc = 0;
    };

    using Detections = std::vector<std::shared_ptr<YoloItem>>;

    // The steps of a run. The faces found (none when the detector found none); false when the
    // detection failed.
    bool DetectFaces(const cv::Mat& detection, Detections& faces);
    std::vector<std::shared_ptr<YoloGroup>> DetectObjects(const cv::Mat& detection);
    // Per face the object code that leaves it out (animal, food or utensils, electronic device), or
    // another code or -1.
    std::vector<int> ObjectCodes(const Options& options, const cv::Mat& detection, const Detections& faces);
    void LogLoadedModel(const cv::Size& input);
    // The faces of this run aligned onto the template; false when the run was cancelled.
    bool SelectFaces(const Options& options, const Detections& faces, const std::vector<int>& codes,
                     const cv::Size& size, std::vector<FaceRecord>& records);
    // Measures each face's box in the source picture, which `detection` shows at its own size, and
    // sets the face's weight (the compression's counts less the more the face is enlarged: from the
    // source to `detection`, then by the `coming` scaling of a "before" run; all of it less where the
    // crop enlarges the source's face less than kSourceScaleFull, SizeWeight) and network.
    static void WeighFaces(const cv::Mat& source, const cv::Size& detection, double coming,
                           std::vector<FaceRecord>& records);
    // The scale of the face's alignment: the crop's pixels per pixel of the picture restored.
    static double CropScale(const FaceRecord& record);
    // Faces meant for the second network are left as they are when the package lacks it.
    static void KeepSecondNetworkFaces(const Options& options, std::vector<FaceRecord>& records);
    // Whether a face of this box is restored by this run (the "before" run takes the large ones).
    static bool SizeWanted(const Options& options, const cv::Rect& box);
    // False, logged, when the landmarks give no alignment.
    static bool AlignFace(int index, const Yolov7FaceItem& face, const cv::Size& size, FaceRecord& record);
    // Restores face `index` of `picture` (the run's input, of the detection's size) into `result`
    // (a face that fails is logged and left); false when the blend pattern is unknown.
    bool RestoreFace(const Options& options, const cv::Mat& picture, const std::vector<FaceRecord>& records,
                     size_t index, cv::Mat& result);
    // The restorer on the crop's eight views (quarter turns, each mirrored), their outputs turned back
    // and averaged into `restored`; false when an inference failed.
    bool InferFace(const cv::Mat& crop, cv::Mat& restored, Timing& timing);
    // One view of the crop through the restorer, with these planes, into `turnedBack` (float, 0..1,
    // the crop's orientation).
    bool InferView(const cv::Mat& crop, int view, FloatPlanes& input, FloatPlanes& output, cv::Mat& turnedBack,
                   Timing& timing);
    static int PasteInterpolation(const Options& options, const cv::Size& size);
    // The face the paste takes, in the picture's pixels (`inverse`: the crop-to-picture warp): the
    // restored crop warped back where the crop enlarged the face from its source by kSourceScaleFull
    // or more; where it reduced it or enlarged it less, the picture with the restorer's correction
    // of the crop (`restored` less `crop`) warped back and added.
    static cv::Mat PictureFace(const Options& options, const FaceRecord& record, const cv::Mat& inverse,
                               const cv::Mat& picture, const cv::Mat& crop, const cv::Mat& restored);
    void SoftMaskPaste(const Options& options, const std::vector<FaceRecord>& records, size_t index,
                       const cv::Mat& face, cv::Mat& result);
    void SeamlessClonePaste(const Options& options, const FaceRecord& record, const cv::Mat& face,
                            cv::Mat& result);

    ImageAI& host;
    IYoloDetector& faceDetector;
    IYoloDetector& objectDetector;
    const std::atomic<bool>& runFlag;
    FloatPlanes* inputPlanes = nullptr;
    FloatPlanes* outputPlanes = nullptr;
    // The second lane's planes, where the engine takes two runs at once.
    FloatPlanes* nextInputPlanes = nullptr;
    FloatPlanes* nextOutputPlanes = nullptr;
};
