#pragma once
// What the local resource manager tells the image list: a folder shown for the first time, an
// entry added or revived, cells removed (with the paths whose resources left the lookup map), or
// the end of a load.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/foundation/utils/EventParams.h"

class Cell;

class LocalResourceManagerEventParams : public EventParams {
public:
    enum Type : int32_t {
        FolderAdded = 0,
        ResourceAdded = 3,
        ResourcesRemoved = 4,
        LoadFinished = 8,
    };

    explicit LocalResourceManagerEventParams(int32_t eventType) : type(eventType) {}

    int32_t type = FolderAdded;
    // FolderAdded: the folder now shown.
    std::shared_ptr<Cell> folder;
    // ResourceAdded: the entry added or revived.
    std::shared_ptr<Cell> cell;
    // ResourceAdded: the pack was new to the lookup map. ResourcesRemoved: true for a removal the
    // user asked for, false for the missing-file check.
    bool flag = true;
    // ResourcesRemoved: the cells taken out.
    std::vector<std::shared_ptr<Cell>> cells;
    std::shared_ptr<Cell> secondFolder;
    // ResourcesRemoved: full paths of the resources that left the lookup map.
    std::vector<std::string> paths;
};
