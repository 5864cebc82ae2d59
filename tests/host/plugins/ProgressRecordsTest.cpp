/*
 * Exercises the progress records on their own, with no plug-in loaded: the state of a fresh
 * record, the callback behind Notify, and the effect the setters have on one another. The order of
 * the setter calls matters, because SetStatus and SetProgress both empty the message, while
 * SetMessage leaves status and counts alone. The last test sets a writer thread against a reading
 * loop to check that the two counts are read as one pair.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "src/model/pluginitems/ApplicationInitProgress.h"
#include "src/model/pluginitems/PluginLoadingProgress.h"
#include "src/model/pluginitems/ProgressBase.h"

TEST(ProgressRecords, FreshRecordIsEmptyAndNotifiesTrueWithoutCallback) {
    ApplicationInitProgress progress(nullptr, nullptr);
    // Starting from 7 shows that the zeros expected below were written by GetProgress and are not
    // left over.
    int32_t current = 7, total = 7;
    progress.GetProgress(&current, &total);
    EXPECT_EQ(progress.GetStatus(), ProgressBase::UNDEFINED);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(progress.GetMessage(), "");
    EXPECT_FALSE(progress.HasMessage());
    EXPECT_TRUE(progress.environmentReady);
    EXPECT_EQ(progress.GetSubProgress(), nullptr);
    EXPECT_TRUE(progress.Notify());
}

TEST(ProgressRecords, NotifyHandsRecordAndUserValueAndReturnsTheAnswer) {
    int user = 0;
    const ProgressBase* seenRecord = nullptr;
    void* seenUser = nullptr;
    int calls = 0;
    // The callback answers false, the opposite of what Notify gives without a callback, so the
    // result can only come from the lambda.
    ProgressBase progress(
        [&](const ProgressBase* record, void* value) {
            seenRecord = record;
            seenUser = value;
            ++calls;
            return false;
        },
        &user);
    EXPECT_FALSE(progress.Notify());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenRecord, &progress);
    EXPECT_EQ(seenUser, &user);
}

TEST(ProgressRecords, StatusAndCountsEmptyTheMessageButTheMessageKeepsThem) {
    ProgressBase progress(nullptr, nullptr);
    progress.SetMessage("disk full");
    progress.SetStatus(ProgressBase::EXCEPTION);
    EXPECT_EQ(progress.GetMessage(), "");

    progress.SetMessage("second");
    // These counts outlive the later SetStatus and SetMessage and are read back as 3 and 9 at the
    // end.
    progress.SetProgress(3, 9);
    EXPECT_FALSE(progress.HasMessage());

    // The reporting order: status first, message last.
    progress.SetStatus(ProgressBase::EXCEPTION);
    progress.SetMessage("reason");
    EXPECT_EQ(progress.GetStatus(), ProgressBase::EXCEPTION);
    EXPECT_EQ(progress.GetMessage(), "reason");
    int32_t current = 0, total = 0;
    progress.GetProgress(&current, &total);
    EXPECT_EQ(current, 3);
    EXPECT_EQ(total, 9);
}

TEST(ProgressRecords, PluginLoadingProgressFillsOnlyTheLibrary) {
    PluginLoadingProgress progress(nullptr, nullptr);
    progress.SetLibrary("/opt/pixelmend/a.so");
    EXPECT_EQ(progress.GetLibrary(), "/opt/pixelmend/a.so");
    EXPECT_EQ(progress.GetPluginType(), "");
    EXPECT_EQ(progress.GetPluginName(), "");
}

// Under a concurrent writer the reader always gets a pair written together (the writer keeps
// total == -current); the ThreadSanitizer build runs this too.
TEST(ProgressRecords, GetProgressReadsBothCountsFromOneMoment) {
    ApplicationInitProgress progress(nullptr, nullptr);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int32_t i = 1; !stop.load(); ++i) {
            progress.SetProgress(i, -i);
            progress.SetMessage("step");
            progress.SetSubProgress(&progress);
        }
    });
    int mismatches = 0;
    for (int i = 0; i < 200000; ++i) {
        // A read before the writer's first SetProgress gives 0 and 0, which also satisfies total
        // == -current and is no mismatch.
        int32_t current = 0, total = 0;
        progress.GetProgress(&current, &total);
        if (total != -current) ++mismatches;
        (void)progress.GetMessage();
        (void)progress.GetSubProgress();
    }
    stop = true;
    // The writer uses progress and stop by reference, so it has to end before they go out of
    // scope.
    writer.join();
    EXPECT_EQ(mismatches, 0);
}
