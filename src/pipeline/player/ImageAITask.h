#pragma once
// One posted export group as the group export manager works on it: the group, the text layers
// drawn over every final picture and the queue that hands the finished pictures back.

#include <memory>
#include <vector>

#include "src/foundation/utils/PipelineTask.h"

class BlockAttribute;
class OutputQueue;
struct ExportGroup;

class ImageAITask : public Pipeline::Task {
public:
    using BlockList = std::vector<std::shared_ptr<BlockAttribute>>;

    ImageAITask() = default;
    ImageAITask(std::shared_ptr<ExportGroup> group, std::shared_ptr<BlockList> blocks,
                std::shared_ptr<OutputQueue> queue)
        : group(std::move(group)), blocks(std::move(blocks)), queue(std::move(queue)) {}
    // Copies the index and shares the three pointers.
    ImageAITask(const ImageAITask& other) = default;
    ImageAITask& operator=(const ImageAITask& other) = default;

    std::shared_ptr<ExportGroup> group;
    std::shared_ptr<BlockList> blocks;
    std::shared_ptr<OutputQueue> queue;
};
