/*
 * Runs AppModelServices through start-up, device switches, host initialisation, style choice and
 * its user messages. All but the error-text test build a Fixture, which joins a config store, an
 * environment that claims ONNX CPU support, a host that records its calls and a message hook that
 * stores what would be shown. A test sets config keys or environment flags, calls the services,
 * then compares signals, log lines and the recorded calls. Order counts: flags that shape start-up
 * must be set before loadModelManagers, and getModelManager gives null until that call has run.
 */
#include <filesystem>
#include <functional>
#include <thread>

#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "src/app/hardware/InferenceEnvironment.h"
#include "src/app/services/AppModelServices.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/inference/modelmanager/AIModelManager.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "src/foundation/log/CLog.h"
#include "tests/inference/modelmanager/ModelTestSupport.h"
#include "src/foundation/utils/JsonConfigurations.h"

namespace {

// Gives the process's single QApplication and makes it on the first call if none exists. The
// arguments are static because QApplication keeps referring to argc and argv for its whole life.
// When an instance is already there, app stays null and the instance is looked up again on each
// call.
QApplication& App() {
    static int argc = 1;
    static char name[] = "test_app_services";
    static char* argv[] = {name, nullptr};
    static QApplication* app =
        qobject_cast<QApplication*>(QCoreApplication::instance()) ? nullptr : new QApplication(argc, argv);
    return app ? *app : *qobject_cast<QApplication*>(QCoreApplication::instance());
}

// The real inference host over the build's program folder, recording what it is handed.
class RecordingHost : public ImageAI {
public:
    RecordingHost() : ImageAI(PM_TEST_BIN_DIR) {}
    // Notes the request before passing it on, so a load that throws still leaves its entry in
    // loaded. The TensorRT test depends on this: its load fails, yet it expects to find {3}.
    void LoadInferenceLibraries(std::vector<int> platforms) override {
        loaded.push_back(platforms);
        ImageAI::LoadInferenceLibraries(platforms);
    }
    // Counts the attempt first, then counts a refusal and rethrows it, so the services meet the
    // same exception that the plain host would give them. A refused call therefore raises both
    // initCalls and refusals.
    void InitModels(const std::map<std::string, ModelCategoryInfo>& categories) override {
        ++initCalls;
        try {
            ImageAI::InitModels(categories);
        } catch (...) {
            ++refusals;
            throw;
        }
    }
    int refusals = 0;
    // One entry per load call, holding the platform ids asked for. In the tests below 0 goes with
    // ONNX Runtime, 2 with OpenVINO and 3 with TensorRT.
    std::vector<std::vector<int>> loaded;
    int initCalls = 0;
};

// Keeps the arguments of each showMessage call in the order of the calls, so wording, buttons and
// number of messages can be checked with no dialog on screen.
struct Messages {
    struct Message {
        QString title, text, info;
        QStringList buttons;
        int defaultIndex;
        QWidget* parent;
        int flag;
    };
    std::vector<Message> shown;
};

// The model-management environment over the build's shipped catalogues, a fresh model folder
// and config.json, and the services made over them.
struct Fixture {
    // App() runs after the members are built but before the services are made. The services work
    // on environment itself and not on a copy: tests change its flags after this constructor, and
    // loadModelManagers acts on the new values.
    Fixture() {
        App();
        env.UseProgramFolder(PM_TEST_BIN_DIR);
        environment.onnxCpuSupported = true;
        environment.setHardwareName("CPU");
        AppModelServices::Hooks hooks;
        // The hooks capture this, so the fixture must stay at its address. It does, because its
        // unique_ptr rules out copying and its declared destructor rules out an implicit move.
        hooks.showMessage = [this](const QString& title, const QString& text, const QString& info,
                                   const QStringList& buttons, int def, QWidget* parent, int flag) {
            messages.shown.push_back({title, text, info, buttons, def, parent, flag});
            return 0;
        };
        hooks.displayName = [] { return QString("Pixelmend"); };
        // Counts before answering, so a check that fails is counted too.
        hooks.checkModelEnvironment = [this] {
            ++modelChecks;
            return modelEnvironmentOk;
        };
        // Looks at beforeLibraries when it is called, not when it is installed, so a test can set
        // it after the services exist. The guard is needed because calling an empty std::function
        // throws.
        hooks.beforeRuntimeLibraries = [this] {
            if (beforeLibraries) beforeLibraries();
        };
        services = std::make_unique<AppModelServices>(env.store, environment, host, hooks);
        services->installModelApplication(PM_TEST_BIN_DIR);
    }
    // The services go first, while the store, host, environment and messages that they and their
    // hooks use are still alive. Member order gives the same result, since services is declared
    // last; keep it last if members are added.
    ~Fixture() { services.reset(); }

    mmtest::ModelEnv env;
    InferenceEnvironment environment;
    RecordingHost host;
    Messages messages;
    // The answer the model check gives. With true, start-up goes on to the engines; a test sets
    // false before loadModelManagers to stop it there.
    bool modelEnvironmentOk = true;
    int modelChecks = 0;
    std::function<void()> beforeLibraries;
    std::unique_ptr<AppModelServices> services;
};

// Reads the list straight from the store, past the services, so a check sees what start-up really
// saved.
std::vector<std::string> Urls(Fixture& f, const char* key) {
    std::vector<std::string> values;
    f.env.store->GetStringList(key, values);
    return values;
}

}  // namespace

// The list under the NEXT key replaces the current servers during start-up: old.invalid disappears
// and a.invalid and b.invalid take its place in the same order. Because servers are then known,
// the "no server" warning must be absent.
TEST(ModelServices, StartUpWithOnnxRuntimeOnly) {
    Fixture f;
    f.env.store->SetStringList("MODELS_BASE_URLS", {"https://old.invalid"});
    f.env.store->SetStringList("MODELS_BASE_URLS_NEXT", {"https://a.invalid", "https://b.invalid"});
    mmtest::LogCapture log;
    f.services->loadModelManagers();
    EXPECT_EQ(Urls(f, "MODELS_BASE_URLS"),
              (std::vector<std::string>{"https://a.invalid", "https://b.invalid"}));
    EXPECT_TRUE(f.services->hasEssentialFiles());
    EXPECT_TRUE(log.Contains("Using Hardware: CPU"));
    EXPECT_TRUE(log.Contains("Load Ai model managers"));
    EXPECT_TRUE(log.Contains("Load image runtime libraries, ONNXRUNTIME"));
    EXPECT_FALSE(log.Contains("No ai model server recorded"));
    ASSERT_EQ(f.host.loaded.size(), 1u);
    EXPECT_EQ(f.host.loaded[0], std::vector<int>{0});
    ASSERT_NE(f.services->getAIModelManager(), nullptr);
    EXPECT_NE(f.services->getModelManager("super_resolution"), nullptr);
}

// The hook before the engine libraries (where the application holds their load back while its GL
// driver loads) runs after the model check and before anything of the engines is loaded, and not at
// all when the model check fails, which loads no engine either.
TEST(ModelServices, TheHookBeforeTheEngineLibrariesRunsBetweenTheModelCheckAndTheirLoad) {
    // A new Fixture per round starts the check and load counters at zero, so the second round owes
    // nothing to the first.
    for (const bool modelsPresent : {true, false}) {
        SCOPED_TRACE(modelsPresent ? "model check passes" : "model check fails");
        Fixture f;
        f.modelEnvironmentOk = modelsPresent;
        int calls = 0;
        // -1 and 99 are values the hook could not record here. If it were not called, the checks
        // for 1 and 0 below would fail instead of passing by chance.
        int checksBefore = -1;
        size_t loadsBefore = 99;
        // Takes a snapshot of both counters at the moment the hook runs. One check and no load
        // place it between the two steps.
        f.beforeLibraries = [&] {
            ++calls;
            checksBefore = f.modelChecks;
            loadsBefore = f.host.loaded.size();
        };
        f.services->loadModelManagers();
        if (modelsPresent) {
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(checksBefore, 1);
            EXPECT_EQ(loadsBefore, 0u);
            EXPECT_EQ(f.host.loaded.size(), 1u);
            EXPECT_TRUE(f.services->hasEssentialFiles());
        } else {
            EXPECT_EQ(calls, 0);
            EXPECT_TRUE(f.host.loaded.empty());
            EXPECT_FALSE(f.services->hasEssentialFiles());
        }
    }
}

// The registry reports from its download threads; the services hand the speed and the end on to
// the application's thread.
TEST(ModelServices, DownloadSpeedAndEndReachTheServicesThread) {
    Fixture f;
    f.services->loadModelManagers();
    AIModelManager* registry = f.services->getAIModelManager();
    ASSERT_NE(registry, nullptr);
    QSignalSpy speed(f.services.get(), &AppModelServices::modelDownloadSpeed);
    QSignalSpy finished(f.services.get(), &AppModelServices::modelDownloadFinished);
    // Emits from a plain std::thread in place of a download thread, so the signals have to cross
    // to the thread on which the services live.
    std::thread worker([registry] {
        emit registry->sig_download_speed("sr_x2.onnx", 2048, 1024);
        emit registry->sig_download_finished();
    });
    worker.join();
    // Joining the worker proves just that the signals were emitted; their delivery may still need
    // this thread's event loop, which wait() runs for up to 10 seconds. The count is read first
    // because wait() looks for a further signal and would time out if the single one had already
    // arrived.
    ASSERT_TRUE(finished.count() == 1 || finished.wait(10000));
    ASSERT_EQ(speed.count(), 1);
    EXPECT_EQ(speed.at(0).at(0).toString(), "sr_x2.onnx");
    EXPECT_EQ(speed.at(0).at(1).toLongLong(), 2048);
    EXPECT_EQ(speed.at(0).at(2).toLongLong(), 1024);
    EXPECT_EQ(finished.count(), 1);
}

// Two cases: an empty next list must not wipe the recorded servers, and a config with neither key
// set must bring the warning.
TEST(ModelServices, AnEmptyNextListKeepsTheServersAndNoServersIsLogged) {
    Fixture f;
    f.env.store->SetStringList("MODELS_BASE_URLS", {"https://old.invalid"});
    f.env.store->SetStringList("MODELS_BASE_URLS_NEXT", {});
    f.services->loadModelManagers();
    EXPECT_EQ(Urls(f, "MODELS_BASE_URLS"), std::vector<std::string>{"https://old.invalid"});

    Fixture g;
    // Made after the first fixture's start-up, so the warning has to come from g, whose store
    // holds no servers.
    mmtest::LogCapture log;
    g.services->loadModelManagers();
    EXPECT_TRUE(log.Contains("No ai model server recorded in config file, download model file may fail!!!"));
}

// Claims TensorRT as the one engine, so the host is asked for platform 3 and fails.
// loadModelManagers has to catch that itself: the failure shows as a log line and as
// hasEssentialFiles being false, and no exception reaches the caller.
TEST(ModelServices, NoEngineLoadsEndsStartUpWithoutAnEscape) {
    Fixture f;
    f.environment.onnxCpuSupported = false;
    f.environment.tensorRtSupported = true;  // its engine does not exist here
    mmtest::LogCapture log;
    EXPECT_NO_THROW(f.services->loadModelManagers());
    // The tab comes before the engine's name even with no engine ahead of it. The OpenVINO line in
    // the last test shows the same form after ONNXRUNTIME.
    EXPECT_TRUE(log.Contains("Load image runtime libraries, \tTensorRT"));
    ASSERT_EQ(f.host.loaded.size(), 1u);
    EXPECT_EQ(f.host.loaded[0], std::vector<int>{3});
    EXPECT_TRUE(log.Contains("Load Inference Library Failed."));
    EXPECT_FALSE(f.services->hasEssentialFiles());
}

// The model check comes ahead of the manager step as well, so a failed check leaves neither that
// log line nor a request to the host.
TEST(ModelServices, AFailedModelEnvironmentLoadsNoEngine) {
    Fixture f;
    f.modelEnvironmentOk = false;
    mmtest::LogCapture log;
    f.services->loadModelManagers();
    EXPECT_FALSE(f.services->hasEssentialFiles());
    EXPECT_TRUE(f.host.loaded.empty());
    EXPECT_FALSE(log.Contains("Load Ai model managers"));
}

// The managers are loaded while the packages are still there and the folder is emptied afterwards,
// because the checks below need a registry to ask.
TEST(ModelServices, LocalModelsOnlyIsSwitchedOffWhenTheyDoNotSuffice) {
    Fixture f;
    f.services->loadModelManagers();
    // No package left in the model folder: the local models cannot suffice.
    std::filesystem::remove_all(f.env.modelPath);
    // A precondition of the rest: if the registry still found a full set, neither the switch-off
    // nor the message below would be due.
    ASSERT_FALSE(f.services->getAIModelManager()->hasAllLocalModels());
    f.env.SetBool("UseLocalModelOnly", true);
    QSignalSpy rand(f.services.get(), &AppModelServices::sendUpRandFlag);
    f.services->updateUseLocalModelOnly();
    // The default passed is true, the opposite of what is expected, so a missing key would fail
    // too. The value false must really have been stored.
    EXPECT_FALSE(f.env.store->GetBool("UseLocalModelOnly", true));
    EXPECT_EQ(rand.count(), 1);
    // Already off: nothing more.
    f.services->updateUseLocalModelOnly();
    EXPECT_EQ(rand.count(), 1);
    // This looks at the models and not at the setting: local-only is already off, yet the answer
    // is false and one message appears.
    EXPECT_FALSE(f.services->checkLocalModels(nullptr));
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].title, "Pixelmend");
    EXPECT_EQ(f.messages.shown[0].text, "Use local model failed!");
    EXPECT_EQ(f.messages.shown[0].info,
              "The local models are not sufficient to complete the entire inference process. Please use the "
              "\"Download All Models\" feature and try again.");
    EXPECT_EQ(f.messages.shown[0].buttons, QStringList{"Close"});
    EXPECT_EQ(f.messages.shown[0].defaultIndex, -1);
    EXPECT_EQ(f.messages.shown[0].flag, 1);
}

// Before loadModelManagers the answer is false as well, but silent. The message about insufficient
// models belongs to the case where a registry exists and finds too few.
TEST(ModelServices, CheckLocalModelsWithoutManagersSaysNothing) {
    Fixture f;
    EXPECT_FALSE(f.services->checkLocalModels(nullptr));
    EXPECT_TRUE(f.messages.shown.empty());
}

// A silent switch to a TensorRT device whose super_resolution check fails must leave the old
// device in place, both in the environment and in the config.
TEST(ModelServices, SilentSwitchToADeviceWhoseCatalogueFails) {
    Fixture f;
    f.environment.tensorRtSupported = true;
    f.environment.tensorRtDevices = {{"NVIDIA GeForce RTX 3070", "tensorrt861-8.6"}};
    // Run again because the fixture's own call came while the environment listed no TensorRT
    // device.
    f.services->installModelApplication(PM_TEST_BIN_DIR);
    f.services->loadModelManagers();
    f.env.store->SetString("AI_DEVICE_NAME", "CPU");
    QSignalSpy init(f.services.get(), &AppModelServices::sendUpImageAiInit);
    mmtest::LogCapture log;
    // True here does not mean that the device was accepted. The check fails, the name stays CPU
    // and no initialisation is announced, yet the call still returns true.
    EXPECT_TRUE(f.services->switchDevice("NVIDIA GeForce RTX 3070", true));
    // The call returned after the worker: its lines are all there.
    EXPECT_TRUE(log.Contains("Check ai environment for NVIDIA GeForce RTX 3070"));
    EXPECT_TRUE(log.Contains("Check model info for super_resolution failed"));
    EXPECT_EQ(f.environment.hardwareName(), "CPU");
    EXPECT_EQ(f.env.store->GetString("AI_DEVICE_NAME", ""), "CPU");
    // Delivers whatever the worker may have queued for this thread. Without it, a count of 0 could
    // just mean that the signal had not been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(init.count(), 0);
}

TEST(ModelServices, SilentSwitchThatPassesStoresTheDevice) {
    Fixture f;
    f.services->loadModelManagers();
    // Set before the folder is spoiled and the switch is made, so there is a setting to turn off.
    // The single sendUpRandFlag expected at the end comes from that.
    f.env.SetBool("UseLocalModelOnly", true);
    // A model folder that cannot hold packages (a plain file stands there): the local models
    // cannot suffice, so the switch turns the local-models-only setting off before the rebuild.
    std::filesystem::remove_all(f.env.modelPath);
    mmtest::WriteText(f.env.modelPath, "not a folder");
    QSignalSpy init(f.services.get(), &AppModelServices::sendUpImageAiInit);
    QSignalSpy rand(f.services.get(), &AppModelServices::sendUpRandFlag);
    mmtest::LogCapture log;
    EXPECT_TRUE(f.services->switchDevice("Intel Arc A770", true));
    // Three categories have to pass before the new name is taken over; compare the test above,
    // where one failed category keeps the old name.
    for (const char* category : {"super_resolution", "faceenhancer", "yolo"})
        EXPECT_TRUE(log.Contains(std::string("Check model info for ") + category + " pass"));
    EXPECT_EQ(f.environment.hardwareName(), "Intel Arc A770");
    EXPECT_EQ(f.env.store->GetString("AI_DEVICE_NAME", ""), "Intel Arc A770");
    EXPECT_FALSE(f.env.store->GetBool("UseLocalModelOnly", true));
    // A Qt Test wait macro would only return from the test body here: GoogleTest must see the failure.
    EXPECT_TRUE(QTest::qWaitFor([&] { return init.count() == 1; }, 30000)) << init.count();
    EXPECT_EQ(rand.count(), 1);
}

// The fixture's services have no makeSwitchingDialog hook and hooks are handed over at
// construction, so a second AppModelServices is made over the same store, environment and host.
TEST(ModelServices, ASwitchBehindItsDialogClosesIt) {
    Fixture f;
    f.services->loadModelManagers();
    QDialog* made = nullptr;
    AppModelServices::Hooks hooks;
    hooks.checkModelEnvironment = [] { return true; };
    // The test keeps the pointer for the guard timer and for a null check. After the switch it is
    // not dereferenced, so the result does not depend on whether the dialog still exists.
    hooks.makeSwitchingDialog = [&](QWidget*) -> QWidget* {
        made = new QDialog;
        return made;
    };
    AppModelServices services(f.env.store, f.environment, f.host, hooks);
    services.installModelApplication(PM_TEST_BIN_DIR);
    services.loadModelManagers();
    QSignalSpy switched(&services, &AppModelServices::deviceSwitched);
    // A guard: should the worker never close the dialog, the test ends it instead of hanging.
    bool guardFired = false;
    QTimer::singleShot(20000, [&] {
        guardFired = true;
        if (made) made->reject();
    });
    // The second argument false asks for the dialog, where the silent tests pass true. The call
    // returns once the dialog has been closed.
    EXPECT_TRUE(services.switchDevice("CPU", false));
    EXPECT_FALSE(guardFired);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(switched.count(), 1);
    // Waits for the worker before the services and the locals captured by the hooks go out of
    // scope. The closed dialog alone does not show that the thread has ended.
    services.joinSwitchWorker();
}

// Codes 2 and 3 share one text, while codes outside 0 to 3 give empty strings and not "Unknown
// error!". With the flag true the hint follows the text with no separator, so code 0 gives
// "Unknown error!Unknown error!".
TEST(ModelServices, ErrorTextsAndHints) {
    struct Case {
        int code;
        const char* text;
        const char* hint;
    };
    const Case cases[] = {
        {0, "Unknown error!", "Unknown error!"},
        {1, "Model download failed!", "Please check the network proxy settings."},
        {2, "Model loading failed!", "Please use \"Download all models\" and try again"},
        {3, "Model loading failed!", "Please use \"Download all models\" and try again"},
        {4, "", ""},
        {-1, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppModelServices::getModelErrorText(c.code, false), c.text) << c.code;
        EXPECT_EQ(AppModelServices::getModelErrorHint(c.code), c.hint) << c.code;
        EXPECT_EQ(AppModelServices::getModelErrorText(c.code, true), QString(c.text) + c.hint) << c.code;
    }
    // Spells one joined text out in full, so the join is also checked against a literal and not
    // just against the same concatenation in the loop.
    EXPECT_EQ(AppModelServices::getModelErrorText(1, true),
              "Model download failed!Please check the network proxy settings.");
}

TEST(ModelServices, StylesFollowTheCatalogue) {
    Fixture f;
    f.services->loadModelManagers();
    auto manager = f.services->getModelManager("super_resolution");
    ASSERT_NE(manager, nullptr);
    const auto values = manager->getOptionValues("style");
    // front() and back() on an empty vector are undefined, so an empty catalogue has to stop the
    // test here.
    ASSERT_FALSE(values.empty());
    // Shown version-2 models: a style the catalogue lacks stays.
    f.env.SetBool("showV2Model", true);
    f.services->setCurrentStyleValue("moreDetail-v3");
    EXPECT_EQ(f.services->getCurrentStyle(), "moreDetail-v3");
    // Hidden: the main style becomes the first and is saved; the second-pass style is not saved.
    f.env.SetBool("showV2Model", false);
    // Puts a style that is now hidden straight into the store, so the value read back can be the
    // first style only if the services replaced it.
    f.env.store->SetString("useModel1", "moreDetail-v3");
    f.services->setTwoPassStyleValue("missing-v9");
    EXPECT_EQ(f.services->getCurrentStyle().toStdString(), values.front());
    EXPECT_EQ(f.env.store->GetString("useModel1", ""), values.front());
    EXPECT_EQ(f.services->getTwoPassStyle().toStdString(), values.front());
    // Read again after the second-pass style fell back, to show that this fallback leaves the main
    // style's key alone.
    EXPECT_EQ(f.env.store->GetString("useModel1", ""), values.front());
    // An unknown style gives 0, which is also the index of the first style, so 0 alone does not
    // tell a caller that the style exists.
    EXPECT_EQ(f.services->getStyleIndex("not-a-style"), 0);
    // The index is the style's place among the styles shown now: version-2 ones are hidden here.
    const auto shown = manager->getOptionValues("style");
    ASSERT_FALSE(shown.empty());
    // The last of n shown styles has index n - 1: with three shown it is 2.
    EXPECT_EQ(f.services->getStyleIndex(QByteArray::fromStdString(shown.back())),
              static_cast<int>(shown.size() - 1));
    f.env.SetBool("showV2Model", true);
    // The same manager now returns a longer list, so the setting takes effect when the options are
    // read and needs no reload. The index of the last style moves along with it.
    const auto all = manager->getOptionValues("style");
    EXPECT_GT(all.size(), shown.size());
    EXPECT_EQ(f.services->getStyleIndex(QByteArray::fromStdString(all.back())), static_cast<int>(all.size() - 1));
}

TEST(ModelServices, MissingManagerIsAFailLineAndAnEmptyPointer) {
    Fixture f;
    mmtest::LogCapture log;
    std::vector<int> levels;
    // Keeps the level of the matching line alone, so other log lines do not disturb the count.
    CLogSetLogFunc([&](const CLogRecord& record) {
        if (record.message.find("can't find model manager") != std::string::npos)
            levels.push_back(record.level);
    });
    EXPECT_EQ(f.services->getModelManager("super_resolution"), nullptr);  // no managers yet
    // The function writes into a local vector by reference, so it is taken out before that
    // vector's life ends.
    CLogSetLogFunc(nullptr);
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0], LOGLEVEL_FAIL);
    // With no manager there is no catalogue to search, and the index falls back to 0 just as for
    // an unknown style.
    EXPECT_EQ(f.services->getStyleIndex("smooth"), 0);
}

TEST(ModelServices, TheFirstSelectedImageInitialisesTheHostOnce) {
    Fixture f;
    f.services->loadModelManagers();
    QSignalSpy init(f.services.get(), &AppModelServices::sendUpImageAiInit);
    // Two selections must give one initialisation. Neither call may throw, even when the host
    // refuses the catalogues, because that exception has to be caught in the services.
    EXPECT_NO_THROW(f.services->onResourceSelected());
    EXPECT_NO_THROW(f.services->onResourceSelected());
    EXPECT_EQ(f.host.initCalls, 1);
    EXPECT_EQ(init.count(), 1);
    // Expected whether or not the host refused, so a refusal still counts as initialised and
    // further selections do not try again.
    EXPECT_TRUE(f.services->isImageAiInitialised());
    // An explicit request passes over the once-only rule and takes initCalls from 1 to 2.
    f.services->reinitImageAi();
    EXPECT_EQ(f.host.initCalls, 2);
    // A host that refuses the catalogues (a category without a usable model) gets the
    // missing-model message on the GUI thread instead of ending the program.
    QCoreApplication::processEvents();
    // The number depends on the catalogues in the build folder, so it is compared with the host's
    // own count: no refusal means no message, and two refusals mean two.
    EXPECT_EQ(f.messages.shown.size(), static_cast<size_t>(f.host.refusals));
    for (auto& message : f.messages.shown) EXPECT_EQ(message.text, "Model files missing");
}

// The title is empty although the displayName hook would supply "Pixelmend", unlike the message
// from checkLocalModels.
TEST(ModelServices, MissingModelMessage) {
    Fixture f;
    f.services->showAiModeNoExitsMessage();
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_TRUE(f.messages.shown[0].title.isEmpty());
    EXPECT_EQ(f.messages.shown[0].text, "Model files missing");
    EXPECT_EQ(f.messages.shown[0].info, "Fix this issue by using the \"Download All Models\" feature");
    EXPECT_EQ(f.messages.shown[0].buttons, QStringList{"Close"});
}

#include "src/app/hardware/AdapterQueries.h"
#include "src/app/hardware/BackendDetection.h"
#include "src/app/hardware/DeviceListing.h"
#include "src/platform/adapters/NoAdapterSource.h"

TEST(ModelServices, DetectionListingAndEnginesOnTheRealProgramFolder) {
    Fixture f;
    // Clears the fixture's preset CPU name and ONNX flag, so what follows has to come from
    // detection. It assigns into the same object because the services work on that one.
    f.environment = InferenceEnvironment();
    mmtest::LogCapture log;
    BackendDetection::Options options;
    options.programFolder = PM_TEST_BIN_DIR;
    BackendDetection(options).detectBackendSupport(f.environment);
    AdapterQueries adapters(std::make_shared<NoAdapterSource>());
    DeviceListing(f.env.store, adapters).listD3D12Devices(f.environment);
    EXPECT_EQ(f.environment.hardwareName(), "CPU");
    EXPECT_EQ(f.env.store->GetString("AI_DEVICE_NAME", ""), "CPU");
    f.services->installModelApplication(PM_TEST_BIN_DIR);
    f.services->loadModelManagers();
    EXPECT_TRUE(log.Contains("Using Hardware: CPU"));
    EXPECT_TRUE(log.Contains("TensorRT support: No / No"));
    EXPECT_TRUE(log.Contains("OnnxRuntime support: Yes(CPU) / No(GPU)"));
    // OpenVINO depends on what the build folder offers, so the expected log line and ids follow
    // the detected flag: {0, 2} with it and {0} without.
    const bool openVino = f.environment.openVinoCpuSupported;
    EXPECT_TRUE(log.Contains(openVino ? "Load image runtime libraries, ONNXRUNTIME\tOpenVINO"
                                      : "Load image runtime libraries, ONNXRUNTIME"));
    ASSERT_EQ(f.host.loaded.size(), 1u);
    EXPECT_EQ(f.host.loaded[0], openVino ? (std::vector<int>{0, 2}) : std::vector<int>{0});
    EXPECT_TRUE(f.services->hasEssentialFiles());
}
