/*
 * Loads two small test libraries through DynamicLoading and compares its view with the loader's
 * own, which StillLoaded asks for independently. The libraries export the same two functions but
 * answer with different names, so a call shows which one is behind a pointer. Whether a library is
 * mapped is a state of the whole process, so each test has to let go of what it loads or the later
 * ones fail.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "src/foundation/utils/DynamicLoading.h"
#include "src/foundation/utils/DynamicLoadingExecption.h"

namespace {

// The macro comes from the build and has to be an absolute path, because Load refuses relative
// ones.
const std::string kLibraryDir = PM_TEST_LIB_DIR;
const std::string kPlain = kLibraryDir + "/libpm_dltest.so";
// The literal is split before "code" because c is a hexadecimal digit and would otherwise be read
// as part of the \xAF escape.
const std::string kUnicode = kLibraryDir +
                             "/libpm_dlt\xC3\xABst_\xC3\xBCn\xC3\xAF"
                             "code.so";

using AddFunction = int (*)(int, int);
using NameFunction = const char* (*)();

// Whether the process still has the library mapped (asks the loader without loading it).
bool StillLoaded(const std::string& path) {
    // RTLD_NOLOAD returns a handle only if the library is already mapped, but that handle still
    // counts as a reference. Without the dlclose the question itself would keep the library
    // loaded.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return false;
    ::dlclose(handle);
    return true;
}

TEST(DynamicLoading, LoadsALibraryAndCallsItsFunctions) {
    for (const std::string& path : {kPlain, kUnicode}) {
        auto library = std::make_shared<DynamicLoading>();
        library->Load(path);
        EXPECT_TRUE(library->IsLoaded());
        EXPECT_EQ(library->Name(), path);
        auto add = reinterpret_cast<AddFunction>(library->GetFunction("pm_test_add"));
        EXPECT_EQ(add(2, 40), 42);
        auto name = reinterpret_cast<NameFunction>(library->GetFunction("pm_test_name"));
        EXPECT_STREQ(name(), path == kPlain ? "plain" : "unicode");
    }
}

TEST(DynamicLoading, AMissingSymbolKeepsCode127AndTheLoadersText) {
    DynamicLoading library;
    library.Load(kPlain);
    try {
        library.GetFunction("pm_test_missing");
        FAIL() << "no exception";
    } catch (const DynamicLoadingExecption& e) {
        EXPECT_EQ(e.ErrorCode(), 127u);
        const std::string message = e.what();
        // The header with the number has to stand at the very start, and the loader's own text,
        // which names the symbol, follows it.
        EXPECT_EQ(message.rfind("Error Code (127) \nError Message : ", 0), 0u) << message;
        EXPECT_NE(message.find("pm_test_missing"), std::string::npos) << message;
        EXPECT_EQ(e.Function(), "DynamicLoading::GetFunction");
    }
    library.Free();
    EXPECT_THROW(library.GetFunction("pm_test_add"), DynamicLoadingExecption);
}

TEST(DynamicLoading, FailedLoadsLeaveNothingToFree) {
    const std::string notALibrary = std::filesystem::temp_directory_path().string() + "/pm-not-a-library-" +
                                    std::to_string(::getpid()) + ".so";
    {
        // The file exists but is no library, so the loader refuses its contents rather than its
        // path. The process id in the name keeps parallel runs apart.
        FILE* f = std::fopen(notALibrary.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("plain text", f);
        std::fclose(f);
    }
    struct Case {
        std::string path;
        // False for the text file, where only the form of the message is checked and not the
        // number.
        bool expectErrno;
        uint32_t code;
    };
    const Case cases[] = {
        {kLibraryDir + "/libpm_missing.so", true, ENOENT},
        {notALibrary, false, 0},
        {"libpm_dltest.so", true, EINVAL},  // a bare name is never searched for
        {"", true, EINVAL},
    };
    for (const Case& c : cases) {
        DynamicLoading library;
        try {
            library.Load(c.path);
            ADD_FAILURE() << "loaded " << c.path;
        } catch (const DynamicLoadingExecption& e) {
            if (c.expectErrno) {
                EXPECT_EQ(e.ErrorCode(), c.code) << c.path;
            }
            EXPECT_EQ(e.Function(), "DynamicLoading::Load");
            EXPECT_EQ(std::string(e.what()).rfind("Error Code (", 0), 0u);
        }
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_EQ(library.Name(), "");
        library.Free();  // nothing to free; the destructor neither
    }
    std::filesystem::remove(notALibrary);

    // A relative path is refused even when the file is right there in the working folder.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(kLibraryDir);
    DynamicLoading relative;
    EXPECT_THROW(relative.Load("./libpm_dltest.so"), DynamicLoadingExecption);
    std::filesystem::current_path(cwd);
}

TEST(DynamicLoading, FreeUnloadsOnceAndKeepsTheName) {
    // Fails if an earlier test left the library mapped, since the checks below would then prove
    // nothing.
    ASSERT_FALSE(StillLoaded(kUnicode));
    {
        DynamicLoading library;
        library.Load(kUnicode);
        EXPECT_TRUE(StillLoaded(kUnicode));
        library.Free();
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_EQ(library.Name(), kUnicode);
        EXPECT_FALSE(StillLoaded(kUnicode));
        // The second Free has no handle left to close, and neither does the destructor after it.
        // The name survives for messages about a library already freed.
        library.Free();
    }
    // Shared owners keep the library loaded until the last one lets go.
    auto first = std::make_shared<DynamicLoading>();
    first->Load(kUnicode);
    auto second = first;
    auto add = reinterpret_cast<AddFunction>(second->GetFunction("pm_test_add"));
    first.reset();
    // The pointer is valid only while some owner holds the library; after second.reset() it must
    // not be called.
    EXPECT_EQ(add(1, 1), 2);
    second.reset();
    EXPECT_FALSE(StillLoaded(kUnicode));

    // Loading again into the same object lets go of the first library.
    DynamicLoading reused;
    reused.Load(kUnicode);
    reused.Load(kPlain);
    EXPECT_FALSE(StillLoaded(kUnicode));
    EXPECT_EQ(reused.Name(), kPlain);
}

TEST(DynamicLoading, InProcessAnswersWithoutLoading) {
    ASSERT_FALSE(StillLoaded(kUnicode));
    EXPECT_FALSE(DynamicLoading::InProcess(kUnicode));
    // The query must not leave the library mapped as a side effect, so the loader is asked again
    // after each negative answer.
    EXPECT_FALSE(StillLoaded(kUnicode));
    DynamicLoading library;
    library.Load(kUnicode);
    EXPECT_TRUE(DynamicLoading::InProcess(kUnicode));
    library.Free();
    EXPECT_FALSE(DynamicLoading::InProcess(kUnicode));
    EXPECT_FALSE(StillLoaded(kUnicode));
}

}  // namespace
