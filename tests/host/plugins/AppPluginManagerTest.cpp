/*
 * Exercises AppPluginManager with fake plug-in libraries: registrations end up in a decoder or an
 * effect registry, and named host services answer with integer result codes. A test builds its
 * manager from FakeLibraries() and runs InitStaticPlugin(), or gives it an empty library list when
 * only a registration or a service call matters. Several things are shared by the whole process:
 * the host table, the FakeEffect counters, the data root instance, the open-image pair and the
 * text effect folders. The order of statements therefore matters, and the folder checks run in
 * child processes.
 */
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "src/base/mediahost/MediaHostServices.h"
#include "src/host/plugins/AppHostServices.h"
#include "src/host/plugins/AppPluginManager.h"
#include "src/host/plugins/ApplicationException.h"
#include "src/host/plugins/CNuvrelData.h"
#include "src/host/plugins/Plugin.h"
#include "tests/host/plugins/DataInstanceGuard.h"
#include "tests/host/plugins/PluginTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/Configurations.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/HostServices.h"

using namespace plugintest;

TEST(AppPluginManager, InitStaticPluginSortsRegistrationsIntoTheRegistries) {
    LogCapture log;
    // The counters are static and outlive each test, so the destroyed count at the end only means
    // something when it starts from zero.
    FakeEffect::created = 0;
    FakeEffect::destroyed = 0;
    {
        // The inner block ends the manager's life before the destroyed count is read below.
        auto manager = std::make_shared<AppPluginManager>(FakeLibraries());
        manager->InitStaticPlugin();
        DecoderManager& decoders = manager->GetDecoderManager();
        // The cast gives null both for a missing default decoder and for one of another type, so
        // the assertion must come before the name is read.
        auto* opencv = dynamic_cast<FakeDecoder*>(decoders.GetDefaultDecoder());
        ASSERT_NE(opencv, nullptr);
        EXPECT_EQ(opencv->name, "opencvdecoder");
        // RAW, OpenCV, FFmpeg, HEIC: the still-image decoder answers ".jpg" ahead of FFmpeg.
        auto jpg = decoders.GetDecoders(".jpg");
        ASSERT_EQ(jpg.size(), 2u);
        EXPECT_EQ(jpg[0], opencv);
        EXPECT_EQ(dynamic_cast<FakeDecoder*>(jpg[1])->name, "ffmpegdecoder");
        EXPECT_EQ(dynamic_cast<FakeDecoder*>(decoders.GetDecoder(".heic"))->name, "HEICDecoder");
        EXPECT_EQ(dynamic_cast<FakeDecoder*>(decoders.GetDecoder(".dng"))->name, "RawImageDecoder");
        EXPECT_NE(manager->GetBuildInEffectManager().Find("Text Style"), nullptr);
        // Still one object after the lookups above: they hand out the decoder already made instead
        // of creating another.
        EXPECT_EQ(manager->FindPlugin("decoder", "ffmpegdecoder")->created.size(), 1u);
        for (const char* library : {"RawImageDecoderPlugin", "OpenCVDecoderPlugin", "FFmpegDecoderPlugin",
                                    "InitHEICDecoderPlugin", "BuildinTextPlugin"}) {
            EXPECT_NE(manager->FindLibrary(library), nullptr) << library;
        }
        EXPECT_EQ(log.CountExact(LOGLEVEL_INFO, "load opencv decoder"), 1);
        EXPECT_EQ(log.CountExact(LOGLEVEL_INFO, "load build in text"), 1);
        // The table reaches both media host channels.
        ResourceDefaultDurations queried, invoked;
        // Each channel fills its own struct, so an answer from one cannot stand in for the other.
        EXPECT_EQ(QueryHost("GetResourceDefaultDuration", &queried), 0);
        EXPECT_EQ(InvokeMediaHostService("GetResourceDefaultDuration", &invoked), 0);
        EXPECT_EQ(queried.image, 1.0);
        EXPECT_EQ(invoked.image, 1.0);
    }
    // The effect registry owns its objects.
    EXPECT_EQ(FakeEffect::destroyed, 1);
}

// The application's path when its plug-in environment is made again: the second manager's
// built-in libraries register with it, and no host channel reaches the first one once it is gone.
TEST(AppPluginManager, ASecondManagerMadeAfterTheFirstIsDestroyedReceivesTheBuiltInPlugins) {
    std::weak_ptr<AppPluginManager> gone;  // keeps the first one's memory: the second gets another address
    {
        auto first = std::make_shared<AppPluginManager>(FakeLibraries());
        first->InitStaticPlugin();
        ASSERT_NE(first->GetDecoderManager().GetDefaultDecoder(), nullptr);
        // make_shared normally puts the object and its control block into one allocation, which a
        // weak_ptr holds even after the destructor has run. If the second manager landed on the
        // same address, a stale pointer to the first could pass for the new one.
        gone = first;
    }
    // Passing null reads the shared table without naming a manager, so host shows what the first
    // manager's destruction left there.
    const PluginHostInterface* table = PluginManager::GetHostInterface(nullptr);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->host, nullptr);
    ResourceDefaultDurations durations;
    // The parameter is valid, so this -1 comes from the missing host and not from the
    // null-parameter case tested further down.
    EXPECT_EQ(QueryHost("GetResourceDefaultDuration", &durations), -1);
    EXPECT_EQ(InvokeMediaHostService("GetResourceDefaultDuration", &durations), -1);

    auto second = std::make_shared<AppPluginManager>(FakeLibraries());
    second->InitStaticPlugin();
    // The table pointer was taken before the second manager existed: the table stays where it is
    // and only its host changes.
    EXPECT_EQ(table->host, second.get());
    auto* opencv = dynamic_cast<FakeDecoder*>(second->GetDecoderManager().GetDefaultDecoder());
    ASSERT_NE(opencv, nullptr);
    EXPECT_EQ(opencv->name, "opencvdecoder");
    EXPECT_NE(second->FindPlugin("decoder", "HEICDecoder"), nullptr);
    EXPECT_NE(second->GetBuildInEffectManager().Find("Text Style"), nullptr);
    EXPECT_EQ(QueryHost("GetResourceDefaultDuration", &durations), 0);
    EXPECT_EQ(InvokeMediaHostService("GetResourceDefaultDuration", &durations), 0);
}

// Each round makes one library's init throw and expects a message built from the display name and
// the thrown text. With failing = 2 it reads "failed to initialize FFmpeg Decoder static plug-in :
// codec table missing", and libraries 2, 3 and 4 must then be unknown to the manager.
TEST(AppPluginManager, FailureNamesTheLibraryThatFailedAndStopsTheSequence) {
    struct Case {
        // Index into FakeLibraries(), so the rows must follow the order of that list.
        size_t failing;
        const char* displayName;
    } cases[] = {{0, "Raw Image Decoder"},
                 {1, "OpenCV Decoder"},
                 {2, "FFmpeg Decoder"},
                 {3, "HEIC Decoder"},
                 {4, "Buildin Text"}};
    std::shared_ptr<AppPluginManager> keep;  // one host table per process: keep the first manager
    for (const Case& c : cases) {
        SCOPED_TRACE(c.displayName);
        auto libraries = FakeLibraries();
        libraries[c.failing].init = ThrowingInit;
        auto manager = std::make_shared<AppPluginManager>(libraries);
        if (!keep) keep = manager;
        try {
            manager->InitStaticPlugin();
            // Records a failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const ApplicationException& e) {
            EXPECT_EQ(std::string(e.what()), std::string("failed to initialize ") + c.displayName +
                                                 " static plug-in : codec table missing");
        }
        // Starts at the failing library itself, because a library whose init threw must not be
        // listed either. With failing = 0 the whole list is checked.
        for (size_t i = c.failing; i < libraries.size(); ++i) {
            EXPECT_EQ(manager->FindLibrary(libraries[i].name), nullptr) << libraries[i].name;
        }
    }
}

// PluginRegister answers 0 in all three calls, so a registration can be accepted and still put
// nothing into a registry. The first two fail to join because the creator returns null, the third
// because of its type.
TEST(AppPluginManager, UnknownTypesAndNullObjectsJoinNoRegistry) {
    auto manager = std::make_shared<AppPluginManager>(std::vector<StaticPluginLibrary>{});
    PluginRegistration info;
    info.major = 1;
    info.create = [](const PluginCreateInfo*) -> void* { return nullptr; };
    EXPECT_EQ(PluginManager::PluginRegister("decoder", "opencvdecoder", &info, manager.get()), 0);
    EXPECT_EQ(PluginManager::PluginRegister("TextPlugin", "Text Style", &info, manager.get()), 0);
    // Now the creator works, which leaves the unknown type "encoder" as the only reason to stay
    // out. The name is that of the usual default decoder, so a sort by name alone would show up in
    // the next check.
    info.create = CreateFakeDecoder;
    EXPECT_EQ(PluginManager::PluginRegister("encoder", "opencvdecoder", &info, manager.get()), 0);
    EXPECT_EQ(manager->GetDecoderManager().GetDefaultDecoder(), nullptr);
    EXPECT_TRUE(manager->GetDecoderManager().GetAllDecoders().empty());
    EXPECT_EQ(manager->GetBuildInEffectManager().Find("Text Style"), nullptr);
    // The plug-in record itself exists, since it is dereferenced here; it just holds no created
    // object.
    EXPECT_TRUE(manager->FindPlugin("encoder", "opencvdecoder")->created.empty());
}

TEST(AppPluginManager, EffectRegistryKeepsTheFirstObjectOfANameAndVisitsInOrder) {
    FakeEffect::destroyed = 0;
    {
        TextManagerPriv effects;
        // Plain new without a delete: Add hands ownership to the registry, which frees the objects
        // when the block ends.
        auto* first = new FakeEffect();
        auto* second = new FakeEffect();
        auto* third = new FakeEffect();
        effects.Add("b", first);
        effects.Add("a", second);
        // A second "b" is neither refused nor does it replace the first. Find returns the earlier
        // object, ForEach visits both, and the count of 3 at the end shows that the duplicate is
        // freed too.
        effects.Add("b", third);
        EXPECT_EQ(effects.Find("b"), first);
        EXPECT_EQ(effects.Find("none"), nullptr);
        std::vector<std::string> names;
        effects.ForEach([&names](const std::string& name, IEffectPlugin*) { names.push_back(name); });
        // Order of insertion, not alphabetical order.
        EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "b"}));
        // A null callback must be accepted quietly, even though the registry has entries to visit.
        effects.ForEach(nullptr);
    }
    EXPECT_EQ(FakeEffect::destroyed, 3);
}

// -1 stands for a null parameter. The GetConfiguration tests below get -2 when the parameter is
// valid but there is no store to hand out.
TEST(AppPluginManager, ServicesGiveMinusOneForANullParameter) {
    auto manager = std::make_shared<AppPluginManager>(std::vector<StaticPluginLibrary>{});
    for (const char* name :
         {"GetConfiguration", "GetStaticTextEffect", "GetStaticOpenImage", "GetResourceDefaultDuration"}) {
        EXPECT_EQ(PluginManager::InvokeService(name, nullptr, manager.get()), -1) << name;
    }
}

TEST(AppPluginManager, GetConfigurationWithoutDataRootGivesMinusTwoAndNull) {
    // A marker that is compared but not dereferenced. Starting from a non-null value proves that
    // the service writes null on failure instead of leaving the caller's pointer as it was.
    CConfigurations* store = reinterpret_cast<CConfigurations*>(0x1);
    EXPECT_EQ(ServiceGetConfiguration(&store), -2);
    EXPECT_EQ(store, nullptr);
}

TEST(AppPluginManager, GetConfigurationWithoutStoreGivesMinusTwo) {
    // SetInstance keeps the first instance and ignores null, so it cannot undo the call below;
    // that is left to the guard.
    DataInstanceGuard restore;
    // This data root exists but Init has not run, so it has no store. The result is the same -2 as
    // with no data root.
    CNuvrelData::SetInstance(std::make_shared<CNuvrelData>());
    CConfigurations* store = reinterpret_cast<CConfigurations*>(0x1);
    EXPECT_EQ(ServiceGetConfiguration(&store), -2);
    EXPECT_EQ(store, nullptr);
}

TEST(AppPluginManager, GetConfigurationHandsOutTheDataRootsStore) {
    DataInstanceGuard restore;
    testsupport::TempFolder folder;
    auto data = std::make_shared<CNuvrelData>();
    data->Init(folder.path);
    CNuvrelData::SetInstance(data);
    auto manager = std::make_shared<AppPluginManager>(std::vector<StaticPluginLibrary>{});
    CConfigurations* store = nullptr;
    EXPECT_EQ(PluginManager::InvokeService("GetConfiguration", &store, manager.get()), 0);
    // The service gives out a raw pointer to the very store the data root owns, not a copy, so the
    // pointer is good only while the data root keeps that store.
    EXPECT_EQ(store, data->GetConfigurations().lock().get());
}

namespace {

// The text effect folders are built once per process (plug-ins keep the pointers), so each check
// runs in a child process of its own; the child writes what differs and answers how many did.
int Mismatches(const std::vector<std::pair<std::string, std::string>>& pairs) {
    int count = 0;
    for (const auto& [actual, expected] : pairs) {
        if (actual == expected) continue;
        std::cerr << "got \"" << actual << "\", expected \"" << expected << "\"\n";
        ++count;
    }
    return count;
}

std::string Text(const char* value) {
    return value ? value : "(null)";
}

int FoldersAreBuiltOnceChild() {
    testsupport::TempFolder dataHome;
    ::setenv("XDG_DATA_HOME", dataHome.path.c_str(), 1);
    StaticTextEffectInfo first, second;
    // Codes from 100 up mark a step that failed, while the mismatch count can be seven at most, so
    // the exit code tells the two apart.
    if (ServiceGetStaticTextEffect(&first) != 0) return 100;
    ::setenv("XDG_DATA_HOME", "/elsewhere", 1);
    if (ServiceGetStaticTextEffect(&second) != 0) return 101;
    // Compares addresses, not text: the second call must return the same strings although
    // XDG_DATA_HOME has changed in between.
    if (first.textStylesFolder != second.textStylesFolder || first.fontFolders != second.fontFolders ||
        first.textPresetsFolder != second.textPresetsFolder ||
        first.secondTextPresetsRoot != second.secondTextPresetsRoot) {
        return 102;
    }
    if (first.fontFolders == nullptr) return 103;
    const std::string program = diropt::CurrentPath();
    // fontFolders ends with a null pointer after three entries. When /usr/share/fonts is not a
    // folder its entry becomes an empty string instead of being dropped, so the user's fonts stay
    // at index 2.
    return Mismatches({
        {Text(first.textStylesFolder), program + "/preset/textstyles"},
        {Text(first.textPresetsFolder), program + "/preset/textpresets"},
        {Text(first.secondTextPresetsRoot), ""},
        {Text(first.fontFolders[0]), program + "/preset/fonts"},
        {Text(first.fontFolders[1]), diropt::IsDirectory("/usr/share/fonts") ? "/usr/share/fonts" : ""},
        {Text(first.fontFolders[2]), dataHome.path + "/fonts"},
        {Text(first.fontFolders[3]), "(null)"},
    });
}

// Covers the fallback when XDG_DATA_HOME is unset. It cannot share a process with the check above,
// because the first call there already fixes the folders.
int UserFontsDefaultToTheHomeFolderChild() {
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "/home/someone", 1);
    StaticTextEffectInfo info;
    if (ServiceGetStaticTextEffect(&info) != 0) return 100;
    return Mismatches({{Text(info.fontFolders[2]), "/home/someone/.local/share/fonts"},
                       {Text(info.fontFolders[3]), "(null)"}});
}

}  // namespace

TEST(AppPluginManager, StaticTextEffectFoldersAreBuiltOnceWithExactlyThreeFonts) {
    // The "threadsafe" style runs the test program anew for the child instead of only forking, so
    // folders built earlier in the parent are not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _Exit ends the child with the function's result and skips static destructors and exit
    // handlers. The empty pattern accepts whatever the child wrote to its error stream.
    EXPECT_EXIT(std::_Exit(FoldersAreBuiltOnceChild()), ::testing::ExitedWithCode(0), "");
}

TEST(AppPluginManager, StaticTextEffectUserFontsDefaultToTheHomeFolder) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(UserFontsDefaultToTheHomeFolderChild()), ::testing::ExitedWithCode(0), "");
}

namespace {
// The bodies are empty because only the addresses of these two functions are compared.
void OpenImage(const char*, int32_t*, int32_t*, void**) {}
void FreeImage(const void*) {}
}  // namespace

TEST(AppPluginManager, StaticOpenImageCopiesTheStoredPair) {
    // Starts with both pointers set, so the null checks below prove that the service overwrites
    // them. It answers 0 even when no pair has been stored, and callers must check the pointers
    // themselves.
    StaticOpenImageFunctions pair{OpenImage, FreeImage};
    ASSERT_EQ(ServiceGetStaticOpenImage(&pair), 0);
    EXPECT_EQ(pair.open, nullptr);
    EXPECT_EQ(pair.free, nullptr);
    // The pair is kept for the whole process, so the check for null has to come before this call.
    SetStaticOpenImageFunctions(OpenImage, FreeImage);
    ASSERT_EQ(ServiceGetStaticOpenImage(&pair), 0);
    EXPECT_EQ(pair.open, &OpenImage);
    EXPECT_EQ(pair.free, &FreeImage);
}

TEST(AppPluginManager, ResourceDefaultDurationWritesBothValues) {
    // 7.0 differs from both expected values, so a field the service failed to write would be
    // noticed, even trackLut, whose default is 0.0.
    ResourceDefaultDurations durations{7.0, 7.0};
    auto manager = std::make_shared<AppPluginManager>(std::vector<StaticPluginLibrary>{});
    ASSERT_EQ(PluginManager::InvokeService("GetResourceDefaultDuration", &durations, manager.get()), 0);
    EXPECT_EQ(durations.image, 1.0);
    EXPECT_EQ(durations.trackLut, 0.0);
}
