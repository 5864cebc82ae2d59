#pragma once
// The rendering road of the batch export: picture by picture it plans the enlargement, gets the
// models, has the player render the picture into a host image (IPlayerZELQ::ExportSingle) and
// hands the result to the writer thread, which names, writes and counts it and ends the run. A
// picture that cannot be planned or rendered is skipped in its place in the writer's queue; a
// model that cannot be had ends the run (the next picture needs it too).

#include <memory>
#include <string>
#include <vector>

#include "src/host/export/ExportRoad.h"
#include "src/ai/effects/VideoAIEffect.h"

class ExportNameInfo;
class FaceEnhancer;
class HostImage;
class ProjectResource;
class SRScalingPipeline;

class ExportRenderingRoad : public ExportRoad {
public:
    explicit ExportRenderingRoad(ExportPictures& engine);

    const char* Name() const override { return "rendering"; }
    bool Plan(std::vector<std::shared_ptr<Resource>> pictures,
              std::vector<ExportPictures::PictureRecord> records) override;
    bool Make() override;
    // Nothing: the writer ends the run once it has the last picture.
    void Finish() override {}
    void Abort(const std::string& why) override;

private:
    // The models of one picture: its enlargement's, and with face restoration the detectors' and
    // the restorer's.
    struct Models {
        std::vector<VideoAIEffect::Operation> scaling;
        std::vector<VideoAIEffect::Operation> faceDetector;
        std::vector<VideoAIEffect::Operation> objectDetector;
        std::vector<VideoAIEffect::Operation> face;
    };

    // Each step returns false when the run ended (a stop, the writer gone, or a failure that ends it).
    bool makePicture(const ExportPictures::PictureRecord& record);
    bool planScaling(SRScalingPipeline& scaling, const PairF& size, std::string& why) const;
    std::shared_ptr<FaceEnhancer> faceEffect() const;
    bool announce(const ExportPictures::PictureRecord& record, SRScalingPipeline& scaling);
    Models modelsFor(SRScalingPipeline& scaling, const std::shared_ptr<FaceEnhancer>& face,
                     const PairF& size) const;
    bool fetchModels(SRScalingPipeline& scaling, const std::shared_ptr<FaceEnhancer>& face,
                     const PairF& size);
    bool setModels(Models& models, SRScalingPipeline& scaling,
                   const std::shared_ptr<FaceEnhancer>& face) const;
    bool render(const ExportPictures::PictureRecord& record, const std::shared_ptr<Resource>& resource,
                const std::shared_ptr<SRScalingPipeline>& scaling, const std::shared_ptr<FaceEnhancer>& face);
    bool deliver(const ExportPictures::PictureRecord& record, const std::shared_ptr<Resource>& resource,
                 SRScalingPipeline& scaling, std::shared_ptr<HostImage> target);
    // The render gave no picture: the source's state names why, and the picture is skipped.
    bool skipUnrendered(const ExportPictures::PictureRecord& record,
                        const std::shared_ptr<Resource>& resource);
    // A skipped picture is reported here and counted by the writer, in its place in the queue.
    bool skip(const ExportPictures::PictureRecord& record, PictureOutputError code, const std::string& why);
    // A failure the next picture would meet too: the picture is named and the run ends with `code`.
    void endWith(PictureOutputError code, const std::string& why);
    ExportNameInfo nameInfoFor(const PairF& outSize) const;

    ExportPictures& engine;
    std::vector<ExportPictures::PictureRecord> records;
    // The first picture's name is announced before it renders.
    bool announced = false;
    // The picture being made, named by a failure that ends the run.
    std::shared_ptr<ProjectResource> current;
    std::string currentPath;
};
