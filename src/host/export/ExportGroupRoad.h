#pragma once
// The quick road of the batch export: the player cuts the batch into groups by model and pass
// (IPlayerZELQ::AnalyzeExportingResource2); per group the models are had once and the player's
// group export makes the group's outputs, handed back in order through an OutputQueue. An earlier
// pass's output is kept for the next group; a final one is named and written on the worker. A
// picture that fails is named once and its later passes are left out; a failure that ends the run
// names its picture first.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "src/host/export/ExportRoad.h"
#include "src/pipeline/player/ExportAnalysis.h"

class Cell;
class HostImage;
class OutputQueue;
class ProjectResource;
struct ExportResource;

class ExportGroupRoad : public ExportRoad {
public:
    explicit ExportGroupRoad(ExportPictures& engine);

    const char* Name() const override { return "quick"; }
    bool Plan(std::vector<std::shared_ptr<Resource>> pictures,
              std::vector<ExportPictures::PictureRecord> records) override;
    bool Make() override;
    void Finish() override;
    void Abort(const std::string& why) override;

private:
    // What became of one output: made (written or kept for the next pass), skipped with its
    // picture (already counted), or the end of the run.
    enum class Taken { Made, Skipped, End };

    // False when the run ended.
    bool announceFirst();
    bool runGroup(const std::shared_ptr<ExportGroup>& group);
    void watchProgress(OutputQueue& queue);
    Taken take(const std::shared_ptr<ExportResource>& output);
    bool keepIntermediate(const std::shared_ptr<ExportResource>& output, const std::shared_ptr<Cell>& cell);
    Taken writeOutput(const std::shared_ptr<ExportResource>& output, const std::shared_ptr<Cell>& cell,
                      const std::string& path);
    Taken writeFailed(const std::shared_ptr<ExportResource>& output, int code);
    // The name planned for the output was taken meanwhile: the file has the next number.
    void renamed(const std::shared_ptr<ExportResource>& output, const std::shared_ptr<Cell>& cell,
                 const ExportTarget& target);
    // A picture that failed is reported once; its outputs still to come count as done.
    void failPicture(const std::shared_ptr<Resource>& resource, PictureOutputError code,
                     const std::string& why);
    // After a stop: the player's export is cancelled and true.
    bool stopped();
    std::shared_ptr<ProjectResource> cellOf(const std::shared_ptr<Resource>& resource) const;

    ExportPictures& engine;
    ExportPictures::ProjectResourceMap map;
    ExportPictures::UsedPaths used;
    ExportAnalysis analysis;
    // An earlier pass's outputs, until the group of the next pass takes them.
    std::map<std::shared_ptr<Resource>, std::shared_ptr<HostImage>> hostImageMap;
    // The outputs each picture still has to come, so a failed picture's progress is counted done.
    std::map<std::shared_ptr<Resource>, int64_t> remaining;
    std::set<std::shared_ptr<Resource>> failed;
    // Output folders whose stale temporaries are gone.
    std::set<std::string> cleanedFolders;
    // The picture being made, named by a failure that ends the run.
    std::shared_ptr<Resource> current;
};
