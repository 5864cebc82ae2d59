/*
 * Checks how the plug-in manager accepts registrations, answers service calls, starts libraries
 * and shares its host table. TestManager stands in for a real manager and records the callback
 * that follows an accepted registration, so a test can compare what was sent, what was reported
 * and what FindPlugin returns. Registrations go in either directly through the static
 * PluginRegister or through the host table, as a library's init function does it. The host table
 * is state shared by the whole process: it names one manager at a time and is freed when that
 * manager is destroyed. The tests therefore rely on earlier managers being gone before they look
 * at the table.
 */
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "src/host/plugins/Plugin.h"
#include "src/host/plugins/PluginLibrary.h"
#include "src/host/plugins/PluginManager.h"
#include "src/host/plugins/PluginManagerException.h"
#include "tests/host/plugins/PluginTestSupport.h"
#include "src/foundation/utils/DynamicLoading.h"

namespace {

using plugintest::LogCapture;

// Counts the accepted registrations and keeps the last one. A count that stays at 0 shows that a
// refused registration did not get as far as the callback.
class TestManager : public PluginManager {
public:
    explicit TestManager(Version version = Version(1, 0)) : PluginManager(version) {}
    void InitStaticPlugin() override {}
    void OnPluginRegistered(const char* type, const char* name, std::shared_ptr<Plugin> plugin) override {
        ++registered;
        lastType = type;
        // The text is copied into a std::string, so it can be compared after the registration call
        // is over.
        lastName = name;
        lastPlugin = plugin;
    }
    int registered = 0;
    std::string lastType, lastName;
    std::shared_ptr<Plugin> lastPlugin;
};

// The record stores the pointers it is given, not copies, so the strings passed in must live until
// the registration call returns. No create or destroy function is set; tests that need one add it
// afterwards.
PluginRegistration Registration(const char* type, const char* name, int32_t major, int32_t minor,
                                const char* vendor = "brevanti") {
    PluginRegistration info;
    info.type = type;
    info.name = name;
    info.vendor = vendor;
    info.major = major;
    info.minor = minor;
    return info;
}

// PluginRegister is static, so the manager travels as the untyped host argument, just as it does
// when a plug-in calls through the host table.
int32_t Register(TestManager& manager, const PluginRegistration& info) {
    return PluginManager::PluginRegister(info.type, info.name, &info, &manager);
}

}  // namespace

TEST(PluginManager, RegistrationVersionRule) {
    // Neither part may be negative and the two may not both be zero: 0.1 and 1.0 are accepted,
    // while 0.0, -1.5 and 2.-1 give -1.
    struct Case {
        int32_t major, minor, expected;
    } cases[] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {3, 7, 0}, {-1, 5, -1}, {2, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        LogCapture log;
        // Each case needs a new manager, because every case uses the same type and name and a
        // second registration of them would be refused as a duplicate, whatever its version.
        TestManager manager;
        const PluginRegistration info = Registration("decoder", "opencvdecoder", c.major, c.minor);
        EXPECT_EQ(Register(manager, info), c.expected);
        const std::string error = "decoder-opencvdecoder invalid version " + std::to_string(c.major) + "." +
                                  std::to_string(c.minor);
        // A refused version logs its error exactly once, and an accepted one does not log it.
        EXPECT_EQ(log.CountExact(LOGLEVEL_ERROR, error), c.expected == 0 ? 0 : 1);
        EXPECT_EQ(manager.registered, c.expected == 0 ? 1 : 0);
        EXPECT_EQ(manager.FindPlugin("decoder", "opencvdecoder") != nullptr, c.expected == 0);
    }
}

TEST(PluginManager, AcceptedRegistrationCopiesTheRecordAndLogs) {
    LogCapture log;
    TestManager manager;
    std::string type = "decoder", name = "opencvdecoder", vendor = "brevanti";
    // The record points into the three local strings, which are overwritten after the call.
    PluginRegistration info = Registration(type.c_str(), name.c_str(), 1, 2, vendor.c_str());
    ASSERT_EQ(Register(manager, info), 0);
    // The plug-in's own strings may go away after the call.
    type = "xxxxxxx";
    // The replacement texts have the same lengths as the old ones (7, 13 and 8 characters), so the
    // strings can keep their buffers. A manager that had stored the pointers would then see the
    // new letters, and the lookups and comparisons below would fail.
    name = "yyyyyyyyyyyyy";
    vendor = "zzzzzzzz";
    auto plugin = manager.FindPlugin("decoder", "opencvdecoder");
    ASSERT_NE(plugin, nullptr);
    // The callback received the very object that the lookup returns, not a second copy of it.
    EXPECT_EQ(plugin, manager.lastPlugin);
    EXPECT_EQ(plugin->type, "decoder");
    EXPECT_EQ(plugin->name, "opencvdecoder");
    EXPECT_EQ(plugin->vendor, "brevanti");
    EXPECT_EQ(plugin->version.major, 1);
    EXPECT_EQ(plugin->version.minor, 2);
    // Registering a plug-in does not create an object of it; that takes a call of Create.
    EXPECT_TRUE(plugin->created.empty());
    EXPECT_EQ(log.CountExact(LOGLEVEL_INFO, "plug-in load decoder - opencvdecoder (1.2)"), 1);
}

TEST(PluginManager, SecondRegistrationOfANameIsRefusedAndTheFirstStays) {
    LogCapture log;
    TestManager manager;
    ASSERT_EQ(Register(manager, Registration("decoder", "opencvdecoder", 1, 0, "first")), 0);
    // The higher version 2.0 does not replace 1.0: the type and name decide, and the first
    // registration wins.
    EXPECT_EQ(Register(manager, Registration("decoder", "opencvdecoder", 2, 0, "second")), -1);
    EXPECT_EQ(manager.registered, 1);
    EXPECT_EQ(log.CountExact(LOGLEVEL_WARN, "decoder-opencvdecoder is a registered plug-in"), 1);
    EXPECT_EQ(log.CountAt(LOGLEVEL_WARN), 1);
    // The vendor tells the two records apart, as type and name are equal.
    EXPECT_EQ(manager.FindPlugin("decoder", "opencvdecoder")->vendor, "first");
}

TEST(PluginManager, NamesAreScopedByType) {
    TestManager manager;
    EXPECT_EQ(Register(manager, Registration("decoder", "opencvdecoder", 1, 0)), 0);
    EXPECT_EQ(Register(manager, Registration("decoder", "ffmpegdecoder", 1, 0)), 0);
    // The same name under another type is a separate plug-in, so the type has to be part of the
    // lookup key.
    EXPECT_EQ(Register(manager, Registration("TextPlugin", "opencvdecoder", 1, 0)), 0);
    EXPECT_EQ(manager.registered, 3);
    EXPECT_NE(manager.FindPlugin("decoder", "ffmpegdecoder"), nullptr);
    EXPECT_NE(manager.FindPlugin("TextPlugin", "opencvdecoder"),
              manager.FindPlugin("decoder", "opencvdecoder"));
}

TEST(PluginManager, MissingOrEmptyRegistrationArgumentsThrow) {
    TestManager manager;
    const PluginRegistration info = Registration("decoder", "opencvdecoder", 1, 0);
    // Runs one bad call and checks the start of the message and the place the exception reports.
    auto expectThrow = [&](const char* type, const char* name, const PluginRegistration* record, void* host,
                           const std::string& expectedStart) {
        try {
            PluginManager::PluginRegister(type, name, record, host);
            // ADD_FAILURE records the failure without throwing, so the remaining argument
            // combinations are still tried.
            ADD_FAILURE() << "no exception for " << expectedStart;
        } catch (const PluginManagerException& e) {
            // With a start position of 0, rfind can match just at the beginning, so a result of 0
            // means that the message starts with the expected text. What follows it is left open.
            EXPECT_EQ(std::string(e.what()).rfind(expectedStart, 0), 0u) << e.what();
            EXPECT_EQ(e.Function(), "PluginManager::PluginRegister");
            EXPECT_EQ(e.File(), "PluginManager");
        }
    };
    const std::string nullText = "plug-in registration exception type(";
    // Each of the four calls leaves out one argument and keeps the other three valid, so each null
    // check is exercised by itself.
    expectThrow(nullptr, "n", &info, &manager, nullText);
    expectThrow("t", nullptr, &info, &manager, nullText);
    expectThrow("t", "n", nullptr, &manager, nullText);
    expectThrow("t", "n", &info, nullptr, nullText);
    // Empty strings are told apart from null pointers by their own message.
    expectThrow("", "n", &info, &manager, "the plug-in type or name is empty");
    expectThrow("t", "", &info, &manager, "the plug-in type or name is empty");
    EXPECT_EQ(manager.registered, 0);
}

TEST(PluginManager, ServicesAnswerByNameAndUnknownNamesGiveMinusOne) {
    LogCapture log;
    TestManager manager;
    manager.AddInvokeService("Twice", [](void* param) {
        *static_cast<int*>(param) *= 2;
        return 5;
    });
    // The return type is written out because the body has no return statement; it would otherwise
    // be deduced as void and not fit a service that returns a number.
    manager.AddInvokeService("Throws", [](void*) -> int32_t { throw std::runtime_error("broken"); });
    int value = 21;
    // The service's own result, 5, is passed through, and the parameter pointer reaches it
    // unchanged, so 21 becomes 42 in place.
    EXPECT_EQ(PluginManager::InvokeService("Twice", &value, &manager), 5);
    EXPECT_EQ(value, 42);

    EXPECT_EQ(PluginManager::InvokeService("GetAppResource", &value, &manager), -1);
    EXPECT_EQ(log.CountExact(LOGLEVEL_WARN, "invalid invoke service - GetAppResource"), 1);
    EXPECT_EQ(log.CountAt(LOGLEVEL_WARN), 1);
    // A null manager or a null name gives the same -1 as an unknown service, and no service runs:
    // value is still 42 afterwards.
    EXPECT_EQ(PluginManager::InvokeService("Twice", &value, nullptr), -1);
    EXPECT_EQ(PluginManager::InvokeService(nullptr, &value, &manager), -1);
    EXPECT_EQ(value, 42);
    // Nothing is thrown back through the host table.
    EXPECT_EQ(PluginManager::InvokeService("Throws", nullptr, &manager), -1);
}

TEST(PluginManager, DuplicateServiceNameThrowsAndTheFirstStays) {
    TestManager manager;
    // The two services return different numbers, so the last call shows which of them was kept.
    manager.AddInvokeService("GetConfiguration", [](void*) { return 1; });
    try {
        manager.AddInvokeService("GetConfiguration", [](void*) { return 2; });
        ADD_FAILURE() << "no exception";
    } catch (const PluginManagerException& e) {
        EXPECT_STREQ(e.what(), "cannot add calling services with the same name (GetConfiguration)");
        EXPECT_EQ(e.Function(), "PluginManager::AddInvokeService");
    }
    EXPECT_EQ(PluginManager::InvokeService("GetConfiguration", nullptr, &manager), 1);
}

TEST(PluginManager, HostInterfaceIsMadeFromTheFirstManagerAsked) {
    // The versions differ so that the table's numbers show which manager filled it: 1.0 comes from
    // the first, where 2.5 would mean that the second had overwritten it.
    TestManager first(Version(1, 0));
    TestManager second(Version(2, 5));
    const PluginHostInterface* a = PluginManager::GetHostInterface(&first);
    const PluginHostInterface* b = PluginManager::GetHostInterface(&second);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // The second request gets the same table, and it still names the first manager. This holds
    // because no other living manager owns the table when the test starts.
    EXPECT_EQ(b->host, &first);
    EXPECT_EQ(b->major, 1);
    EXPECT_EQ(b->minor, 0);
    EXPECT_EQ(b->RegisterPlugin, &PluginManager::PluginRegister);
    EXPECT_EQ(b->InvokeService, &PluginManager::InvokeService);
}

namespace {

const PluginCreateInfo* gLastCreateInfo = nullptr;
// A copy of the name, so the test can compare it after Create has returned without reading the
// creation record again.
std::string gLastCreateName;
// Its address serves as the created object, so the test has nothing to free.
int gObject = 0;

void* CreateNothing(const PluginCreateInfo*) {
    return nullptr;
}
void* CreateObject(const PluginCreateInfo* info) {
    gLastCreateInfo = info;
    gLastCreateName = info->name;
    return &gObject;
}

}  // namespace

TEST(PluginManager, CreateRecordsOnlyObjectsThatWereMade) {
    auto manager = std::make_shared<TestManager>();
    PluginRegistration info = Registration("decoder", "opencvdecoder", 1, 0);
    info.create = CreateNothing;
    // The plug-in is built straight from the record, without registering it. It takes over the
    // create function set at this moment; changing info.create later is meant for the next Plugin.
    Plugin empty(info);
    EXPECT_EQ(empty.Create("opencvdecoder", manager), nullptr);
    // A create function that returns null is not an error, but null must not be entered among the
    // created objects.
    EXPECT_TRUE(empty.created.empty());

    info.create = CreateObject;
    Plugin making(info);
    EXPECT_EQ(making.Create("made", manager), &gObject);
    EXPECT_EQ(gLastCreateName, "made");
    EXPECT_EQ(making.created.count(&gObject), 1u);
    // Asking with null returns the existing table. It names this manager, which was passed in with
    // the Create calls.
    EXPECT_EQ(PluginManager::GetHostInterface(nullptr)->host, manager.get());

    // Having no create function at all is an error and throws, unlike a function that ran and
    // returned null.
    info.create = nullptr;
    Plugin none(info);
    try {
        none.Create("x", manager);
        ADD_FAILURE() << "no exception";
    } catch (const PluginManagerException& e) {
        EXPECT_STREQ(e.what(), "unable to create plug-in object");
        EXPECT_EQ(e.Function(), "Plugin::Create");
    }
}

namespace {

// Release functions are plain functions without a context argument, so the calls are counted in
// globals.
int gFirstReleases = 0;
int gSecondReleases = 0;
void ReleaseFirst() {
    ++gFirstReleases;
}
void ReleaseSecond() {
    ++gSecondReleases;
}
// Acts as a library's entry point: it registers a plug-in through the host table and returns its
// release function as an untyped pointer, which the manager keeps for later.
void* InitFirst(const PluginHostInterface* host) {
    PluginRegistration info = Registration("decoder", "fromlibrary", 1, 0);
    host->RegisterPlugin(info.type, info.name, &info, host->host);
    return reinterpret_cast<void*>(&ReleaseFirst);
}
// Registers nothing, so the test that uses it is concerned with the release function alone.
void* InitSecond(const PluginHostInterface*) {
    return reinterpret_cast<void*>(&ReleaseSecond);
}
void* InitThrowing(const PluginHostInterface*) {
    throw std::runtime_error("init failed");
}

}  // namespace

TEST(PluginManager, LibraryInitialisedTwiceUnderOneNameReleasesTheFirstOnce) {
    {
        // The inner block ends the manager's life before the last two checks, which look at what
        // its destruction released.
        TestManager manager;
        // No loader is passed, since the init function is linked into the program and there is no
        // library file behind it.
        manager.InitPluginLibrary("Shared", InitFirst, nullptr);
        // The library registered through the host table, which names this manager.
        EXPECT_EQ(manager.registered, 1);
        EXPECT_EQ(manager.lastName, "fromlibrary");
        EXPECT_EQ(gFirstReleases, 0);
        manager.InitPluginLibrary("Shared", InitSecond, nullptr);
        // Starting a library under a name already in use releases the earlier one at once, not
        // when the manager is destroyed.
        EXPECT_EQ(gFirstReleases, 1);
        EXPECT_EQ(gSecondReleases, 0);
        EXPECT_EQ(manager.FindLibrary("Shared")->release, &ReleaseSecond);
    }
    // Destroying the manager releases the library it still holds. The first stays at 1, so it is
    // not released a second time.
    EXPECT_EQ(gFirstReleases, 1);
    EXPECT_EQ(gSecondReleases, 1);
}

TEST(PluginManager, InitFailuresReachTheCaller) {
    TestManager manager;
    try {
        // With neither an init function nor a loader to search, there is nothing to call, and the
        // message can name no file.
        manager.InitPluginLibrary("None", nullptr, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const PluginManagerException& e) {
        EXPECT_STREQ(e.what(), "no initialization function found");
        EXPECT_EQ(e.Function(), "PluginManager::InitPluginLibrary");
    }
    auto loader = std::make_shared<DynamicLoading>();
    // Loads a real library, so the search for an init function takes place and fails there; the
    // message then includes the library's path.
    loader->Load(PM_PLUGIN_NOINIT_LIB);
    try {
        manager.InitPluginLibrary("Loaded", nullptr, loader);
        ADD_FAILURE() << "no exception";
    } catch (const PluginManagerException& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string("no initialization function found in ") + PM_PLUGIN_NOINIT_LIB);
    }
    // An exception from the init function passes through with its own type, not wrapped in a
    // PluginManagerException, and the library is not kept.
    EXPECT_THROW(manager.InitPluginLibrary("Throwing", InitThrowing, nullptr), std::runtime_error);
    EXPECT_EQ(manager.FindLibrary("Throwing"), nullptr);
}

namespace {

// Returns null instead of a release function: a library may have nothing to release.
void* InitRegistering(const PluginHostInterface* host) {
    PluginRegistration info = Registration("decoder", "handedover", 1, 0);
    host->RegisterPlugin(info.type, info.name, &info, host->host);
    return nullptr;
}

}  // namespace

// A program may destroy its manager and make another (a restart of the plug-in environment): the
// host table must then name no manager until the next one takes it, never the destroyed one.
TEST(PluginManager, HostTableIsHandedToTheNextManagerOnceItsManagerIsDestroyed) {
    std::optional<TestManager> first;  // two slots: the second manager cannot reuse the first's address
    std::optional<TestManager> second;
    first.emplace(Version(1, 0));
    // Starting a library is what makes the table name this manager; the init function then
    // registers through it.
    first->InitPluginLibrary("Library", InitRegistering, nullptr);
    ASSERT_EQ(first->registered, 1);
    const PluginHostInterface* table = PluginManager::GetHostInterface(nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->host, &*first);

    first.reset();
    // The table itself outlives the manager, and its host is cleared. This is an ASSERT because
    // the next call passes host on, which must not be a pointer to a destroyed manager.
    ASSERT_EQ(table->host, nullptr);
    {
        LogCapture log;
        int value = 0;
        // A plug-in that kept the table can still call it between two managers: it gets -1 and one
        // warning is logged.
        EXPECT_EQ(table->InvokeService("GetConfiguration", &value, table->host), -1);
        EXPECT_EQ(log.CountAt(LOGLEVEL_WARN), 1);
    }

    second.emplace(Version(1, 2));
    second->InitPluginLibrary("Library", InitRegistering, nullptr);
    EXPECT_EQ(second->registered, 1);
    EXPECT_EQ(second->lastName, "handedover");
    // The table keeps its address, so a pointer taken before the restart now leads to the new
    // manager.
    EXPECT_EQ(PluginManager::GetHostInterface(nullptr), table);
    EXPECT_EQ(table->host, &*second);
    // The version is renewed along with the host: the minor number is 2 from the second manager,
    // no longer 0 from the first.
    EXPECT_EQ(table->minor, 2);
}
