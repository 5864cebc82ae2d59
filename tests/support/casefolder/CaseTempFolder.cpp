#include "tests/support/casefolder/CaseTempFolder.h"

#include <cstdlib>
#include <system_error>
#include <utility>

namespace testsupport {

CaseTempFolder::CaseTempFolder(std::filesystem::path base) : mBase(std::move(base)) {}

void CaseTempFolder::OnTestStart(const testing::TestInfo&) {
    std::error_code error;
    mCase = mBase / ("case-" + std::to_string(++mCount));
    std::filesystem::remove_all(mCase, error);
    if (!std::filesystem::create_directory(mCase, error)) {
        // Without a folder of its own the case keeps the process's; it then fails or passes as it
        // would in a process of its own with that folder.
        mCase.clear();
        return;
    }
    // Open to all with the sticky bit, as the launcher's folder: cases that drop privileges write in it.
    std::filesystem::permissions(mCase, std::filesystem::perms::all | std::filesystem::perms::sticky_bit,
                                 error);
    ::setenv("TMPDIR", mCase.c_str(), 1);
}

void CaseTempFolder::OnTestEnd(const testing::TestInfo&) {
    if (mCase.empty()) return;
    ::setenv("TMPDIR", mBase.c_str(), 1);
    std::error_code error;
    std::filesystem::remove_all(mCase, error);
    mCase.clear();
}

namespace {

// Registered before main: every test program links this object, and the launcher asks for case
// folders only when it runs a suite in one process (PM_TEST_CASE_FOLDERS=1).
const bool kRegistered = [] {
    const char* wanted = std::getenv("PM_TEST_CASE_FOLDERS");
    const char* base = std::getenv("TMPDIR");
    if (wanted && std::string(wanted) == "1" && base && *base)
        testing::UnitTest::GetInstance()->listeners().Append(new CaseTempFolder(base));
    return true;
}();

}  // namespace

}  // namespace testsupport
