#pragma once
// Puts the process's data root back as it was when the guard was made: a test that stores a data
// root (the first one stored stays) would otherwise leave it, and its plug-in manager, to every test
// that runs after it in the same program.

#include <memory>

#include "src/host/plugins/CNuvrelData.h"

namespace plugintest {

class DataInstanceGuard {
public:
    DataInstanceGuard() : previous(CNuvrelData::GetInstance()) {}
    DataInstanceGuard(const DataInstanceGuard&) = delete;
    DataInstanceGuard& operator=(const DataInstanceGuard&) = delete;
    ~DataInstanceGuard() {
        CNuvrelData::ClearInstance();
        if (previous) CNuvrelData::SetInstance(std::move(previous));
    }

private:
    std::shared_ptr<CNuvrelData> previous;
};

}  // namespace plugintest
