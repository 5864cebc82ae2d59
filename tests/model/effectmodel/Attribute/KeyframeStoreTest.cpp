/*
 * Checks the keyframe store, which files a record in `keyframes` and its unrounded time in
 * `keyTimes` under one shared integer key. Insertion goes through TryEmplace, exact times are read
 * back from an iterator, and Erase has to keep both maps in step. The tests pin how a time becomes
 * a key, what happens when two times share one, and how empty or inconsistent stores report
 * errors. The last test covers what a record keeps when it is copied.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "src/model/effectmodel/Attribute/KeyframeData.h"
#include "src/model/effectmodel/Attribute/KeyframeMap.h"
#include "src/foundation/utils/ValueKey.h"

namespace {

using Store = KeyframeMap<KeyframeData<int>>;

// Takes a plain function pointer, so the lambdas passed in cannot capture and must build their own
// store. An exception of another type escapes and fails the test.
std::string ErrorOf(void (*action)()) {
    try {
        action();
    } catch (const std::out_of_range& e) {
        return e.what();
    }
    return "<none>";
}

TEST(KeyframeStore, TimesAreFiledUnderWholeMicroseconds) {
    struct Case {
        double time;
        int64_t key;
    };
    // The key is the time times 1000, cut toward zero: 1.0006 gives 1000.6 and so 1000, and
    // -0.0015 gives -1.5 and so -1. A product a hair below a whole number counts as that number:
    // 0.0009999995 gives 0.9999995, filed under 1.
    const Case cases[] = {{1.0, 1000},       {1.0004, 1000}, {1.0006, 1000}, {0.99999, 999},
                          {0.0009999995, 1}, {-0.5, -500},   {-0.0015, -1},  {2.5, 2500}};
    for (const Case& c : cases) {
        Store store;
        store.TryEmplace(TimeKey(c.time), KeyframeData<int>(0, 1));
        ASSERT_EQ(store.keyframes.size(), 1u);
        EXPECT_EQ(store.keyframes.begin()->first, c.key) << c.time;
        EXPECT_EQ(store.keyTimes.begin()->first, c.key) << c.time;
        EXPECT_DOUBLE_EQ(store.keyTimes.begin()->second.value, c.time);
    }
}

TEST(KeyframeStore, FirstKeyframeInAKeyStays) {
    Store store;
    store.TryEmplace(TimeKey(1.0004), KeyframeData<int>(240, 7));
    // 1.0006 shares key 1000 with 1.0004, so the returned iterator points at the record already
    // there, and its exact time stays 1.0004 too.
    auto position = store.TryEmplace(TimeKey(1.0006), KeyframeData<int>(0, 9));
    EXPECT_EQ(store.size(), 1u);
    EXPECT_EQ(position->second.value, 7);
    EXPECT_EQ(position->second.intp, 240);
    EXPECT_DOUBLE_EQ(store.ExactTime(position).value, 1.0004);

    // A negative time sorts before zero.
    store.TryEmplace(TimeKey(-0.0015), KeyframeData<int>(0, 1));
    store.TryEmplace(TimeKey(0.0), KeyframeData<int>(0, 2));
    EXPECT_EQ(store.begin()->first, -1);
    EXPECT_EQ(store.begin()->second.value, 1);
}

TEST(KeyframeStore, ExactTimesOfFirstAndLast) {
    Store store;
    store.TryEmplace(TimeKey(2.0), KeyframeData<int>(0, 2));
    store.TryEmplace(TimeKey(0.5), KeyframeData<int>(0, 1));
    EXPECT_DOUBLE_EQ(store.ExactTime(store.begin()).value, 0.5);
    // ExactTimeBefore steps back one entry, so passing end() yields the last time.
    EXPECT_DOUBLE_EQ(store.ExactTimeBefore(store.end()).value, 2.0);
    EXPECT_DOUBLE_EQ(store.ExactTimeBefore(std::next(store.begin())).value, 0.5);
    EXPECT_DOUBLE_EQ(store.ExactTime(store.begin()).Tolerance(), TimeKey::kTimeTolerance);

    store.Erase(store.begin());
    store.Erase(store.begin());
    EXPECT_TRUE(store.keyframes.empty());
    EXPECT_TRUE(store.keyTimes.empty());
}

TEST(KeyframeStore, EmptyStoreHasNoFirstOrLastTime) {
    EXPECT_EQ(ErrorOf([] {
                  Store store;
                  store.ExactTime(store.begin());
              }),
              "invalid map<K, T> key");
    EXPECT_EQ(ErrorOf([] {
                  Store store;
                  store.ExactTimeBefore(store.end());
              }),
              "invalid map<K, T> key");
    EXPECT_EQ(ErrorOf([] {
                  Store store;
                  store.Erase(store.end());
              }),
              "invalid map<K, T> key");
    // A broken store (a key without its exact time) reports the same and changes nothing.
    EXPECT_EQ(ErrorOf([] {
                  Store store;
                  // Writing to the map directly bypasses TryEmplace and leaves key 5 without an
                  // exact time.
                  store.keyframes.emplace(5, KeyframeData<int>());
                  try {
                      store.Erase(store.begin());
                  } catch (...) {
                      // Checked before rethrowing: Erase must notice the absent time before it
                      // removes the record.
                      EXPECT_EQ(store.keyframes.size(), 1u);
                      throw;
                  }
              }),
              "invalid map<K, T> key");
}

TEST(KeyframeStore, CopiesAreIndependent) {
    Store original;
    original.TryEmplace(TimeKey(1.0), KeyframeData<int>(0, 1));
    Store copy = original;
    copy.TryEmplace(TimeKey(2.0), KeyframeData<int>(0, 2));
    copy.begin()->second.value = 5;
    EXPECT_EQ(original.size(), 1u);
    EXPECT_EQ(original.begin()->second.value, 1);
    copy = copy;
    EXPECT_EQ(copy.size(), 2u);
}

TEST(KeyframeStore, RecordsCopyEveryFieldAndTakeTheDefaultTolerance) {
    KeyframeData<int> made(240, 3);
    EXPECT_FALSE(made.frozen);
    made.frozen = true;
    KeyframeData<int> copy(made);
    EXPECT_TRUE(copy.frozen);
    EXPECT_EQ(copy.intp, 240);
    EXPECT_EQ(copy.value, 3);

    KeyframeData<ValueKey> tolerant(0, ValueKey(1.0, 0.5));
    EXPECT_DOUBLE_EQ(tolerant.value.Tolerance(), ValueKey::kDefaultTolerance);
    KeyframeData<ValueKey> source;
    // The constructor resets the tolerance to the default, so 0.5 has to be set on the field to
    // give the copy something to drop.
    source.value.tolerance = 0.5;
    KeyframeData<ValueKey> copied(source);
    EXPECT_DOUBLE_EQ(copied.value.Tolerance(), ValueKey::kDefaultTolerance);
}

}  // namespace
