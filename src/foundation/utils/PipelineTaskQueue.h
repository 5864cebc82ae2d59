#pragma once
// The queue that tells a pipeline stage which task to work on next (no size limit).

#include <memory>

#include "src/foundation/utils/BlockingQueue.h"
#include "src/foundation/utils/PipelineTask.h"

namespace Pipeline {

using TaskQueue = BlockingQueue<std::shared_ptr<Task>>;

}  // namespace Pipeline
