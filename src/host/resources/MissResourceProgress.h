#pragma once
// The progress record of a missing-file check: START when something was found, DONE with the
// list of the paths the check was asked about.

#include <mutex>
#include <string>
#include <vector>

#include "src/model/pluginitems/ProgressBase.h"

class MissResourceProgress : public ProgressBase {
public:
    MissResourceProgress(ProgressCallback callback, void* userValue);
    ~MissResourceProgress() override;

    std::vector<std::string> GetMissingPaths() const;
    void SetMissingPaths(std::vector<std::string> paths);

private:
    mutable std::mutex listMutex;
    std::vector<std::string> missingPaths;
};
