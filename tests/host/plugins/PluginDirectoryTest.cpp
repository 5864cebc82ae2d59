/*
 * Loads plug-in folders that the tests build from prebuilt libraries and checks which libraries
 * are accepted, in what order, and what is reported for each. The fixture makes a folder with
 * fixed permissions, Copy fills it, and Load runs a manager over it while a callback turns each
 * progress call into a Report. Permissions are part of the input here: a file or folder writable
 * by group or others leads to a refusal, so they are set explicitly.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/host/plugins/Plugin.h"
#include "src/model/pluginitems/PluginLoadingProgress.h"
#include "src/host/plugins/PluginManager.h"
#include "tests/host/plugins/PluginTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/DirectroyOperations.h"

namespace {

// Both overrides do nothing, so no static plug-ins join in and the plug-ins that the tests look up
// come from the folder alone.
class FolderManager : public PluginManager {
public:
    FolderManager() : PluginManager(Version(1, 0)) {}
    void InitStaticPlugin() override {}
    void OnPluginRegistered(const char*, const char*, std::shared_ptr<Plugin>) override {}
};

// Holds copied values, so the tests can look at them after the progress object's callback has
// returned.
struct Report {
    int32_t status, current, total;
    std::string library, message;
};

// A plug-in folder that only its owner may write (the temporary folder is open to everybody).
class PluginFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder = temp / "plugins";
        // The mode given to a new directory is cut by the process's umask, so it is set outright
        // afterwards.
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), 0755);
        // Reports name libraries under the folder's resolved path.
        folder = std::filesystem::canonical(folder).string();
    }
    // The mode is set after copying because the copy takes over the permissions of the source
    // file, which depend on the build.
    void Copy(const std::string& from, const std::string& to, mode_t mode = 0755) {
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
        ::chmod(to.c_str(), mode);
    }
    // The callback holds a reference to the local vector, so a manager must not load again after
    // this returns unless a new callback has been set, as a further call to Load does.
    std::vector<Report> Load(FolderManager& manager) {
        std::vector<Report> reports;
        manager.SetProgressCallback(
            [&reports](const ProgressBase* progress, void*) {
                Report report{};
                report.status = progress->GetStatus();
                progress->GetProgress(&report.current, &report.total);
                report.library = dynamic_cast<const PluginLoadingProgress*>(progress)->GetLibrary();
                report.message = progress->GetMessage();
                reports.push_back(report);
                return true;
            },
            nullptr);
        // The load is expected to succeed even when each library in the folder is refused; what
        // happened to a library shows only in its report.
        EXPECT_TRUE(manager.LoadPluginDirectory(folder));
        return reports;
    }

    testsupport::TempFolder temp;
    std::string folder;
};

}  // namespace

TEST_F(PluginFolder, LoadsEverySharedLibraryInWalkOrderAndReportsEach) {
    Copy(PM_PLUGIN_INIT_LIB, folder + "/a.SO");
    Copy(PM_PLUGIN_NOINIT_LIB, folder + "/b.so");
    testsupport::WriteText(folder + "/c.txt", "not a library");

    // A file system lists entries in no fixed order, so the expected order comes from walking the
    // same folder instead of from the names.
    std::vector<std::string> walk;
    diropt::TraverseDirectory(
        folder, nullptr,
        [&walk](const std::string& path) {
            if (path.find(".txt") == std::string::npos) walk.push_back(path);
            return true;
        },
        true, true);
    // The text file must give no report, while "a.SO" must, so the ending is matched in any case.
    ASSERT_EQ(walk.size(), 2u);

    FolderManager manager;
    std::vector<Report> reports = Load(manager);
    ASSERT_EQ(reports.size(), 2u);
    for (size_t i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(reports[i].library);
        EXPECT_EQ(reports[i].status, ProgressBase::PROGRESSING);
        EXPECT_EQ(reports[i].current, static_cast<int32_t>(i + 1));
        // The total stays at -1 while current counts up from 1.
        EXPECT_EQ(reports[i].total, -1);
        EXPECT_EQ(reports[i].library, walk[i]);
        // This library has no initPlugin, so it is still reported, but with a message that names
        // the function.
        if (walk[i].find("b.so") != std::string::npos) {
            EXPECT_NE(reports[i].message.find("initPlugin"), std::string::npos) << reports[i].message;
        } else {
            EXPECT_EQ(reports[i].message, "");
        }
    }
    auto plugin = manager.FindPlugin("testlib", "alpha");
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->vendor, "tests");
    EXPECT_NE(manager.FindLibrary(folder + "/a.SO"), nullptr);
}

TEST_F(PluginFolder, LibrariesOthersCouldHaveChangedAreRefused) {
    Copy(PM_PLUGIN_INIT_LIB, folder + "/group-writable.so", 0775);
    // The library in here gets the normal mode 0755, so its refusal can only come from the folder
    // being open to everybody.
    const std::string open = folder + "/open";
    std::filesystem::create_directory(open);
    ::chmod(open.c_str(), 0777);
    Copy(PM_PLUGIN_INIT_LIB, open + "/in-open-folder.so");

    plugintest::LogCapture log;
    FolderManager manager;
    std::vector<Report> reports = Load(manager);
    ASSERT_EQ(reports.size(), 2u);
    for (const Report& report : reports) {
        SCOPED_TRACE(report.library);
        EXPECT_NE(report.message.find("writable by group or others"), std::string::npos) << report.message;
    }
    EXPECT_EQ(manager.FindPlugin("testlib", "alpha"), nullptr);
    EXPECT_EQ(manager.FindLibrary(folder + "/group-writable.so"), nullptr);
}

TEST_F(PluginFolder, LinkLeadingOutOfTheFolderIsRefused) {
    const std::string outside = temp / "outside.so";
    Copy(PM_PLUGIN_INIT_LIB, outside);
    ASSERT_EQ(::symlink(outside.c_str(), (folder + "/escape.so").c_str()), 0);

    plugintest::LogCapture log;
    FolderManager manager;
    // Without a progress callback the refusal is a warning.
    EXPECT_TRUE(manager.LoadPluginDirectory(folder));
    EXPECT_EQ(manager.FindPlugin("testlib", "alpha"), nullptr);
    EXPECT_EQ(log.CountAt(LOGLEVEL_WARN), 1);

    // The same manager tries the link again; with a callback set, the reason arrives in the
    // report's message.
    std::vector<Report> reports = Load(manager);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].message.find("leads out of"), std::string::npos) << reports[0].message;
}

TEST_F(PluginFolder, MissingFolderLoadsNothing) {
    FolderManager manager;
    int calls = 0;
    // The comma expression counts the call and then returns true.
    manager.SetProgressCallback([&calls](const ProgressBase*, void*) { return ++calls, true; }, nullptr);
    // A folder that does not exist counts as success with nothing to do, so the result alone does
    // not show that anything was loaded.
    EXPECT_TRUE(manager.LoadPluginDirectory(folder + "/none"));
    EXPECT_EQ(calls, 0);
}

TEST_F(PluginFolder, HiddenLibrariesAndFoldersAreLoadedToo) {
    const std::string hidden = folder + "/.hidden";
    std::filesystem::create_directory(hidden);
    ::chmod(hidden.c_str(), 0755);
    // Both the folder and the file start with a dot, so skipping hidden entries at either level
    // would fail the test.
    Copy(PM_PLUGIN_INIT_LIB, hidden + "/.plugin.so");
    FolderManager manager;
    std::vector<Report> reports = Load(manager);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].library, hidden + "/.plugin.so");
    EXPECT_EQ(reports[0].message, "");
    EXPECT_NE(manager.FindPlugin("testlib", "alpha"), nullptr);
}
