/*
 * Drives the model's loading state through its whole life with a private fake for each test. The
 * statuses seen are 0 before loading, 1 while the thread runs, 2 loaded, 3 failed and -1
 * unsupported. Load() hands the work to a thread, so a test waits for the status to leave 1 before
 * it judges the outcome. The back-off after a failure is measured on a clock the tests move by
 * hand, which checks waits of up to a minute without sleeping.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

#include "FakeNcnnInstance.h"
#include "LogLines.h"
#include "src/gl/frames/NCNN/GlobalINcnnInstance.h"
#include "src/effects/memc/MemcModelInstance.h"

using namespace std::chrono_literals;

namespace {

// Waits until the status leaves `from` (bounded, so a fault fails instead of hanging); answers the status.
int WaitWhile(MemcModelInstance& model, int from) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (model.GetStatus() == from && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    return model.GetStatus();
}

VkDeviceInfo Device(const char* name, bool supported) {
    VkDeviceInfo device;
    device.name = name;
    device.supported = supported;
    return device;
}

// Time that stands still until a test moves it. The function it hands out refers to this object,
// so the clock must outlive the model's use of it; the tests declare it before the model.
struct ManualClock {
    std::chrono::steady_clock::time_point now{};
    MemcModelInstance::Clock Function() {
        return [this] { return now; };
    }
};

}  // namespace

TEST(MemcModelInstance, StatusesThroughALoading) {
    auto fake = std::make_shared<FakeNcnnInstance>();
    // Holding the loader keeps status 1 in place; otherwise the thread could finish before the
    // checks below.
    fake->Hold();
    auto model = std::make_shared<MemcModelInstance>(fake);
    EXPECT_EQ(model->GetStatus(), 0);
    EXPECT_TRUE(model->Load());
    EXPECT_EQ(model->GetStatus(), 1);
    // While the thread runs, another Load starts nothing.
    EXPECT_FALSE(model->Load());
    fake->Open();
    EXPECT_EQ(WaitWhile(*model, 1), 2);
    // On a loaded model Load() answers true without new work, so the log still has one entry.
    EXPECT_TRUE(model->Load());
    EXPECT_EQ(fake->LoadCalls().size(), 1u);
    EXPECT_EQ(fake->libraryLoads, 1);
    EXPECT_EQ(fake->vulkanInits, 1);
    // The fake lists no devices here, which leaves the processor as the one target.
    EXPECT_EQ(fake->LoadCalls().front().second, -1);
    EXPECT_NE(fake->LoadCalls().front().first.find("/model/film"), std::string::npos);

    EXPECT_TRUE(model->Release());
    EXPECT_EQ(model->GetStatus(), 0);
    EXPECT_TRUE(model->Load());
    EXPECT_EQ(WaitWhile(*model, 1), 2);
    EXPECT_EQ(fake->libraryLoads, 1) << "the library is loaded once";
}

TEST(MemcModelInstance, UnsupportedNeverLoads) {
    auto fake = std::make_shared<FakeNcnnInstance>();
    fake->checkDevice = false;
    MemcModelInstance model(fake);
    EXPECT_EQ(model.GetStatus(), -1);
    EXPECT_FALSE(model.Load());
    EXPECT_EQ(model.GetStatus(), -1);
    // A missing binding gives the same status as an unsupported machine.
    MemcModelInstance unbound(nullptr);
    EXPECT_EQ(unbound.GetStatus(), -1);
}

TEST(MemcModelInstance, OldSecondDeviceSkipped) {
    LogLines log;
    auto fake = std::make_shared<FakeNcnnInstance>();
    fake->devices = {Device("lavapipe", true), Device("old card", false)};
    fake->loadSucceedsOn = {-1};
    auto model = std::make_shared<MemcModelInstance>(fake);
    ASSERT_TRUE(model->Load());
    EXPECT_EQ(WaitWhile(*model, 1), 2) << "the processor alone is enough";
    const auto calls = fake->LoadCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].second, -1);
    // Device 0 is tried and refused by the fake, while device 1 is never asked: it is ruled out by
    // its `supported` flag and only leaves a warning.
    EXPECT_EQ(calls[1].second, 0);
    EXPECT_EQ(log.Count(LOGLEVEL_WARN, "Version too low"), 1);
    EXPECT_EQ(log.Count(LOGLEVEL_WARN, ", 1) failed, Because"), 1);
}

TEST(MemcModelInstance, ReleaseOnlyWhenLoaded) {
    LogLines log;
    auto fake = std::make_shared<FakeNcnnInstance>();
    fake->loadSucceedsOn = {};
    ManualClock clock;
    auto model = std::make_shared<MemcModelInstance>(fake, clock.Function());
    ASSERT_TRUE(model->Load());
    EXPECT_EQ(WaitWhile(*model, 1), 3);
    EXPECT_FALSE(model->Release());
    EXPECT_EQ(model->GetStatus(), 3);
    EXPECT_EQ(log.Count(LOGLEVEL_WARN, "ReleaseMEMC() failed"), 1);

    fake->Hold();
    // Steps past the one second wait after the first failure; without it the next Load() would be
    // refused.
    clock.now += 1s;
    ASSERT_TRUE(model->Load());
    EXPECT_FALSE(model->Release());
    EXPECT_EQ(model->GetStatus(), 1);
    EXPECT_EQ(log.Count(LOGLEVEL_WARN, "ReleaseMEMC() failed"), 2);
    fake->Open();
    // Lets the held thread finish before the test's objects go away.
    WaitWhile(*model, 1);
}

TEST(MemcModelInstance, FailedLoadingBacksOffDoubling) {
    auto fake = std::make_shared<FakeNcnnInstance>();
    fake->loadSucceedsOn = {};
    ManualClock clock;
    auto model = std::make_shared<MemcModelInstance>(fake, clock.Function());
    // Waits after each failure: 1, 2, 4, ... seconds, never more than 60.
    const int waits[] = {1, 2, 4, 8, 16, 32, 60, 60};
    // The first failure happens here, and each round below ends with the next one, so each wait is
    // checked against the failure just before it.
    ASSERT_TRUE(model->Load());
    ASSERT_EQ(WaitWhile(*model, 1), 3);
    for (int wait : waits) {
        const size_t calls = fake->LoadCalls().size();
        // Tests both sides of the limit: for a wait of 1 s, Load() is refused at 999 ms and
        // accepted at exactly 1000 ms. The cap shows after 32, where doubling would give 64.
        clock.now += std::chrono::seconds(wait) - 1ms;
        EXPECT_FALSE(model->Load()) << "before " << wait << " s";
        EXPECT_EQ(fake->LoadCalls().size(), calls);
        clock.now += 1ms;
        ASSERT_TRUE(model->Load()) << "after " << wait << " s";
        ASSERT_EQ(WaitWhile(*model, 1), 3);
    }
    // A success resets the back-off.
    fake->loadSucceedsOn = {-1};
    clock.now += 60s;
    ASSERT_TRUE(model->Load());
    EXPECT_EQ(WaitWhile(*model, 1), 2);
}

TEST(MemcModelInstance, ThreadThatCannotStart) {
    LogLines log;
    auto fake = std::make_shared<FakeNcnnInstance>();
    ManualClock clock;
    int starts = 0;
    auto model =
        std::make_shared<MemcModelInstance>(fake, clock.Function(), [&starts](std::function<void()>) {
            // Takes the place of the thread start and fails with the error a system out of threads
            // reports.
            ++starts;
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        });
    // The inner check is on the answer, the outer one on no exception leaving Load().
    EXPECT_NO_THROW(EXPECT_FALSE(model->Load()));
    EXPECT_EQ(model->GetStatus(), 3);
    EXPECT_EQ(log.Count(LOGLEVEL_ERROR, "could not start"), 1);
    EXPECT_FALSE(model->Load()) << "within the back-off";
    EXPECT_EQ(starts, 1);
    clock.now += 1s;
    EXPECT_FALSE(model->Load());
    EXPECT_EQ(starts, 2);
}

TEST(GlobalINcnnInstance, InstalledBindingIsShared) {
    auto fake = std::make_shared<FakeNcnnInstance>();
    SetGlobalINcnnInstance(fake);
    EXPECT_EQ(GlobalINcnnInstance().get(), static_cast<INcnnInstance*>(fake.get()));
    // Takes the fake out again, so that it does not stay installed for tests that follow.
    SetGlobalINcnnInstance(nullptr);
    EXPECT_FALSE(GlobalINcnnInstance());
}
