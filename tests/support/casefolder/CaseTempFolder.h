#pragma once
// Gives every test case a temporary folder of its own while CTest runs a whole suite in one process:
// before each case TMPDIR names a new, empty folder below the process's one, removed after the
// case. GoogleTest's TempDir(), Qt's QDir::tempPath() and std::filesystem's temp_directory_path()
// read TMPDIR on every call, so a case that names a fixed file there never finds one an earlier
// case of its suite left. Cases run one at a time, so the variable changes only between them.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace testsupport {

class CaseTempFolder : public testing::EmptyTestEventListener {
public:
    // `base` is the process's temporary folder (the launcher's), where the case folders go.
    explicit CaseTempFolder(std::filesystem::path base);

    void OnTestStart(const testing::TestInfo& info) override;
    void OnTestEnd(const testing::TestInfo& info) override;

private:
    std::filesystem::path mBase;
    std::filesystem::path mCase;
    int mCount = 0;
};

}  // namespace testsupport
