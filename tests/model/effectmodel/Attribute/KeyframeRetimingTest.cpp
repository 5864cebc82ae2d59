/*
 * Checks what happens to keyframes when the time under them changes: cutting, shifting,
 * stretching, freezing, releasing and copying between settings. Keyed builds a setting from a list
 * of keys, an operation is applied, and Keys turns the stored result into short strings to
 * compare. Where an owner is given, a Block supplies the duration model that maps setting time to
 * block time, which decides whether times move and which keyframes survive a copy. The last test
 * runs copies from two threads at once.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "src/foundation/log/CLog.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "tests/model/effectmodel/Attribute/TestDoubles.h"
#include "src/foundation/utils/Serialization.h"

namespace {

using testdoubles::FakeBlockAttribute;
using testdoubles::FakeBlockDuration;
using testdoubles::FakeEffect;
using LinearInt = LinearDynamicSetting<int>;
using SimpleInt = SimpleDynamicSetting<int>;

// An effect on a block whose duration model the test shapes.
struct Block {
    // Kept as a member so a test can change the duration model after construction; the attribute
    // holds the same object and sees the change.
    std::shared_ptr<FakeBlockDuration> duration = std::make_shared<FakeBlockDuration>();
    std::shared_ptr<FakeEffect> effect = std::make_shared<FakeEffect>();
    // Links effect to attribute to duration, the path by which a setting can reach the model from
    // its owner. Settings get the effect as a raw pointer, so a Block is declared before the
    // settings that use it and outlives them.
    Block() {
        auto attribute = std::make_shared<FakeBlockAttribute>();
        attribute->duration = duration;
        effect->attribute = attribute;
    }
};

// On the linear level the default interpolation 240 gives straight-line values, which the expected
// numbers below rely on.
struct Key {
    double time;
    int value;
    int intp = 240;
};

template <typename Setting = LinearInt>
std::shared_ptr<Setting> Keyed(const std::vector<Key>& keys, double duration = 10.0,
                               Effect* owner = nullptr) {
    auto setting = std::make_shared<Setting>(0, TimeKey(duration), 0, nullptr, nullptr, nullptr, owner);
    for (const Key& key : keys) {
        // The first key sets the constant value, and the keyframe then added picks it up. Once a
        // keyframe exists, SetValue at a new time creates the next one itself, so the two branches
        // cannot be swapped.
        if (!setting->HasKeyframes()) {
            setting->SetValue(TimeKey(0.0), key.value);
            setting->AddKeyframe(TimeKey(key.time));
        } else {
            setting->SetValue(TimeKey(key.time), key.value);
        }
        setting->SetKeyframeInterpolation(TimeKey(key.time), key.intp);
    }
    return setting;
}

// "time:value" of every keyframe as stored, frozen ones marked with "*".
std::vector<std::string> Keys(const std::shared_ptr<SimpleInt>& setting) {
    std::vector<std::string> out;
    // Walks a snapshot, so the iterators do not depend on the live setting.
    const auto store = setting->SnapshotKeyframes();
    for (auto it = store.begin(); it != store.end(); ++it) {
        char text[64];
        // ExactTime gives the unrounded time, which is how results such as -0.0005 show up. %g
        // keeps six significant digits, so tiny floating-point errors do not reach the compared
        // text.
        std::snprintf(text, sizeof text, "%g:%d%s", store.ExactTime(it).value, it->second.value,
                      it->second.frozen ? "*" : "");
        out.emplace_back(text);
    }
    return out;
}

// The whole serialized state as one string, for checking that nothing at all changed.
std::string Json(EffectSettingBase& setting) {
    rapidjson::Document document;
    return JsonToString(setting.Serialize(document));
}

CutInfo Cut(double start, double end, bool rebase = false) {
    CutInfo cut;
    cut.start = start;
    cut.end = end;
    cut.rebase = rebase;
    return cut;
}

TEST(KeyframeRetiming, CuttingKeepsTheWindowAndItsEdges) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
        double start, end;
        std::vector<std::string> expected;
        int value;
    };
    // In the first case the window starts at 2, halfway from 0 to 100, so an edge keyframe of 50
    // is added at new time 0 and the key at 3 moves to 1. No edge is added at the end, as no
    // keyframe follows. If the keyframes all lie on one side of the window, none remain and the
    // nearest one's value becomes the constant: 7 from the first key, 10 from the last.
    const Case cases[] = {
        {"edge inside a span", {{1, 0}, {3, 100}}, 2, 5, {"0:50", "1:100"}, 0},
        {"both edges inside", {{1, 0}, {3, 100}}, 1.5, 2.5, {"0:25", "1:75"}, 0},
        {"all after the window", {{2, 7}, {3, 9}}, 0, 1, {}, 7},
        {"all before the window", {{1, 0}, {3, 10}}, 5, 6, {}, 10},
        {"half a microsecond outside counts as inside",
         {{1.9995, 4}, {5.0005, 6}},
         2,
         5,
         {"-0.0005:4", "3.0005:6"},
         4},
    };
    for (const Case& c : cases) {
        auto setting = Keyed(c.keys);
        EXPECT_TRUE(setting->ApplyCut(Cut(c.start, c.end)));
        EXPECT_EQ(Keys(setting), c.expected) << c.name;
        // The value column counts only for cases that end without keyframes.
        if (c.expected.empty()) {
            EXPECT_EQ(setting->GetValue(TimeKey(0.0)), c.value) << c.name;
        }
        EXPECT_DOUBLE_EQ(setting->GetDuration().value, c.end - c.start) << c.name;
        EXPECT_DOUBLE_EQ(setting->GetValidEnd().value, c.end - c.start) << c.name;
    }
    // The simple level's edges copy the held record.
    auto simple = Keyed<SimpleInt>({{1, 0}, {3, 100}});
    simple->ApplyCut(Cut(1.5, 2.5));
    // Both edges, 1.5 and 2.5, lie in the span held at 0, so they store 0 where the linear level
    // stored 25 and 75.
    EXPECT_EQ(Keys(simple), (std::vector<std::string>{"0:0", "1:0"}));
    // Without keyframes nothing but the time range changes.
    auto constant = Keyed({});
    constant->ApplyCut(Cut(2, 5));
    EXPECT_FALSE(constant->HasKeyframes());
}

TEST(KeyframeRetiming, CuttingABlockWithASpeedCurveKeepsTimes) {
    Block block;
    block.duration->curveSpeed = true;
    auto setting = Keyed({{1, 0}, {3, 100}, {6, 100}}, 10.0, block.effect.get());
    setting->ApplyCut(Cut(2, 5));
    // The window still trims and adds edges, with 50 at time 2 and the key at 6 replaced by one at
    // 5, but times are not moved back by the start. The window shows in the valid start, and the
    // duration stays 10.
    EXPECT_EQ(Keys(setting), (std::vector<std::string>{"2:50", "3:100", "5:100"}));
    EXPECT_DOUBLE_EQ(setting->GetValidStart().value, 2.0);
    EXPECT_DOUBLE_EQ(setting->GetDuration().value, 10.0);

    auto rebased = Keyed({{1, 0}, {5, 10}}, 10.0, block.effect.get());
    rebased->ApplyCut(Cut(2, 4, true));
    // With a speed curve a rebased cut leaves the keyframes untouched.
    EXPECT_EQ(Keys(rebased), (std::vector<std::string>{"1:0", "5:10"}));
}

TEST(KeyframeRetiming, RebasedCutMovesEveryKeyframe) {
    auto setting = Keyed({{1, 0}, {5, 10}});
    // Rebasing only subtracts the start of 2. Both keyframes lie outside the window, yet neither
    // is dropped and no edges are added; the first ends up at a negative time.
    setting->ApplyCut(Cut(2, 4, true));
    EXPECT_EQ(setting->GetKeyframeTimes().size(), 2u);
    EXPECT_DOUBLE_EQ(setting->GetKeyframeTimes()[0].value, -1.0);
    EXPECT_DOUBLE_EQ(setting->GetKeyframeTimes()[1].value, 3.0);
}

TEST(KeyframeRetiming, Shifting) {
    auto setting = Keyed({{1, 1}, {2, 2}, {9.5, 3}});
    // A shift as small as 0.0005 is ignored and reported as no change.
    EXPECT_FALSE(setting->ShiftKeyframes(TimeKey(0.0005)));
    EXPECT_EQ(Keys(setting), (std::vector<std::string>{"1:1", "2:2", "9.5:3"}));
    // 9.5 + 0.5 lands exactly on the valid end of 10 and is kept; the next shift takes it past the
    // end and drops it.
    EXPECT_TRUE(setting->ShiftKeyframes(TimeKey(0.5)));
    EXPECT_EQ(Keys(setting), (std::vector<std::string>{"1.5:1", "2.5:2", "10:3"}));
    EXPECT_TRUE(setting->ShiftKeyframes(TimeKey(0.002)));  // 10.002 is past the valid end
    EXPECT_EQ(Keys(setting), (std::vector<std::string>{"1.502:1", "2.502:2"}));
    EXPECT_TRUE(Keyed({})->ShiftKeyframes(TimeKey(1.0)));

    // Through a block that maps setting time to block time - 1.
    Block block;
    block.duration->offset = 1.0;
    auto owned = Keyed({{3, 1}}, 10.0, block.effect.get());
    // Setting time 3 is block time 2; shifted by 2 it is block time 4, which maps back to setting
    // time 5. The offset cancels out.
    owned->ShiftKeyframes(TimeKey(2.0));
    EXPECT_EQ(Keys(owned), (std::vector<std::string>{"5:1"}));
}

TEST(KeyframeRetiming, StretchingSpans) {
    auto setting = Keyed({{1, 10}, {3, 30}}, 4.0);
    StretchedInfoVec info;
    // The span from 0 to 2 becomes 4 long. The key at 1 is inside and scales to 2; the key at 3 is
    // behind it and moves by the 2 gained, to 5.
    info.infos = {{TimeKey(0.0), TimeKey(2.0), TimeKey(4.0), false}};
    info.validEnd = 6.0;
    info.duration = 6.0;
    EXPECT_TRUE(setting->ApplyStretch(info));
    EXPECT_EQ(Keys(setting), (std::vector<std::string>{"2:10", "5:30"}));
    EXPECT_DOUBLE_EQ(setting->GetDuration().value, 6.0);

    // Spans that keep their lengths change nothing, the duration included.
    StretchedInfoVec same;
    same.infos = {{TimeKey(1.0), TimeKey(2.0), TimeKey(1.0), false}};
    same.duration = 99.0;
    setting->Stretch(same);
    EXPECT_DOUBLE_EQ(setting->GetDuration().value, 6.0);
    EXPECT_EQ(Keys(setting), (std::vector<std::string>{"2:10", "5:30"}));
}

// A freeze is an empty span at one time that grows to the given length. The new duration has to be
// the old one plus that length, here 10 + 2 = 12.
StretchedInfoVec Freeze(double at, double length, double newDuration) {
    StretchedInfoVec info;
    info.infos = {{TimeKey(at), TimeKey(at), TimeKey(length), true}};
    info.validEnd = newDuration;
    info.duration = newDuration;
    return info;
}

// The reverse of Freeze: the span that was held shrinks to nothing, so the new duration is smaller
// by its length.
StretchedInfoVec Release(double at, double length, double newDuration) {
    StretchedInfoVec info;
    info.infos = {{TimeKey(at), TimeKey(at + length), TimeKey(0.0), false}};
    info.validEnd = newDuration;
    info.duration = newDuration;
    return info;
}

TEST(KeyframeRetiming, FrozenFramesHoldTheValueAndRelease) {
    auto setting = Keyed({{3, 0}, {8, 100}});
    setting->ApplyStretch(Freeze(5, 2, 12));
    // At time 5 the line from 0 at 3 to 100 at 8 has reached 40. Two frozen keyframes hold that
    // value from 5 to 7, and the key at 8 moves to 10. The release below removes both holds and
    // moves it back.
    EXPECT_EQ(Keys(setting), (std::vector<std::string>{"3:0", "5:40*", "7:40*", "10:100"}));
    EXPECT_EQ(setting->GetInterpolationAt(TimeKey(5.0)), 240);
    EXPECT_EQ(setting->GetValue(TimeKey(6.0)), 40);
    EXPECT_DOUBLE_EQ(setting->GetDuration().value, 12.0);
    setting->ApplyStretch(Release(5, 2, 10));
    EXPECT_EQ(Keys(setting), (std::vector<std::string>{"3:0", "8:100"}));

    // A freeze before the first keyframe adds no holds.
    auto later = Keyed({{6, 0}, {8, 100}});
    later->ApplyStretch(Freeze(5, 2, 12));
    EXPECT_EQ(Keys(later), (std::vector<std::string>{"8:0", "10:100"}));

    // A freeze on a keyframe keeps it and adds only the closing hold; releasing keeps it too.
    auto onKey = Keyed({{3, 0}, {5, 50}, {8, 100}});
    onKey->ApplyStretch(Freeze(5, 2, 12));
    EXPECT_EQ(Keys(onKey), (std::vector<std::string>{"3:0", "5:50", "7:50*", "10:100"}));
    onKey->ApplyStretch(Release(5, 2, 10));
    // Only the frozen keyframe at 7 goes. The one at 5 was there before the freeze and is not
    // marked, so it stays.
    EXPECT_EQ(Keys(onKey), (std::vector<std::string>{"3:0", "5:50", "8:100"}));
}

// Where a freeze meets the animation's ends: on the first keyframe only the closing hold is
// added (the keyframe itself opens the hold); on the last, or past it, no hold at all.
TEST(KeyframeRetiming, FreezeBoundaries) {
    struct Case {
        const char* label;
        double at;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"on the first keyframe", 3, {"3:0", "5:0*", "10:100"}},
        {"on the last keyframe", 8, {"3:0", "8:100"}},
        {"after the last keyframe", 9, {"3:0", "8:100"}},
        {"before the first keyframe", 2, {"5:0", "10:100"}},
    };
    for (const Case& c : cases) {
        auto setting = Keyed({{3, 0}, {8, 100}});
        setting->ApplyStretch(Freeze(c.at, 2, 12));
        EXPECT_EQ(Keys(setting), c.keys) << c.label;
        // The duration grows even where no hold is added.
        EXPECT_DOUBLE_EQ(setting->GetDuration().value, 12.0) << c.label;
    }
}

TEST(KeyframeRetiming, AStretchThatDoesNotAddUpLeavesTheSettingAsItWas) {
    std::vector<CLogRecord> lines;
    // The log function is global and the lambda refers to a local vector, so it has to be taken
    // out again before the vector goes away.
    CLogSetLogFunc([&lines](const CLogRecord& record) { lines.push_back(record); });
    auto setting = Keyed({{3, 0}, {8, 100}});
    const std::string before = Json(*setting);
    try {
        // 10 + 2 gives 12, and 12.002 is too far off; the 12.0005 further down is close enough.
        setting->ApplyStretch(Freeze(5, 2, 12.002));
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CHECK_FATAL");
    }
    // Within the tolerance it passes.
    auto close = Keyed({{3, 0}, {8, 100}});
    close->ApplyStretch(Freeze(5, 2, 12.0005));
    CLogSetLogFunc(nullptr);
    // The failed check must come before any keyframe is moved, or the two texts would differ.
    EXPECT_EQ(Json(*setting), before);
    // Both stretches ran with the log captured, so one line also shows that the accepted one
    // logged nothing.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LOGLEVEL_ERROR);
    EXPECT_EQ(lines[0].message, "Dynmiac Stretch Duartion Error.");
    EXPECT_EQ(close->GetKeyframeTimes().size(), 4u);
}

TEST(KeyframeRetiming, CopyingCarriesKeyframesThroughBlockTime) {
    Block source;
    source.duration->offset = 1.0;  // block time = setting time - 1, plays 5
    Block target;
    target.duration->playDuration = 3.0;
    auto from = Keyed({{0, 0}, {5, 100}}, 10.0, source.effect.get());
    auto to = Keyed({{7, 7}}, 10.0, target.effect.get());
    EXPECT_TRUE(to->CopyValueFrom(from, nullptr));
    // Block time 0 is setting time 1 in the source, where the value is 20. The target plays only
    // 3, and block time 3 is source time 4, with value 80. The target's own key at 7 is replaced.
    EXPECT_EQ(Keys(to), (std::vector<std::string>{"0:20", "3:80"}));

    // A target without a block plays nothing: only block time 0 survives.
    auto orphan = Keyed({});
    orphan->CopyValueFrom(from, nullptr);
    EXPECT_EQ(Keys(orphan), (std::vector<std::string>{"0:20"}));

    // Levels and value types.
    auto constant = std::make_shared<EffectSetting<int>>(0, TimeKey(10.0), 5);
    auto kept = Keyed({{1, 1}});
    EXPECT_FALSE(kept->CopyValueFrom(constant, nullptr));
    EXPECT_EQ(Keys(kept), std::vector<std::string>{"1:1"});
    // The refused copy kept the keyframes but did take over the constant value: with the keyframes
    // cleared, 5 comes out. A false result here does not mean that nothing changed.
    kept->ClearKeyframes();
    EXPECT_EQ(kept->GetValue(TimeKey(0.0)), 5);
    auto otherType = std::make_shared<LinearDynamicSetting<ValueKey>>(0, TimeKey(10.0), ValueKey(1.0));
    EXPECT_FALSE(kept->CopyValueFrom(otherType, nullptr));
    // The levels are not symmetric: a linear setting refuses keyframes from a simple one, while a
    // simple setting accepts them from a linear one.
    EXPECT_FALSE(Keyed({})->CopyValueFrom(Keyed<SimpleInt>({{0, 1}}), nullptr));
    EXPECT_TRUE(Keyed<SimpleInt>({})->CopyValueFrom(Keyed({{0, 1}}), nullptr));
}

// Only what both blocks play is carried over, whichever of the two is the shorter: keyframes
// past it are dropped and the source's value at its end becomes the last keyframe.
TEST(KeyframeRetiming, CopyingKeepsWhatBothBlocksPlay) {
    struct Case {
        double sourcePlay, targetPlay;
        std::vector<std::string> keys;
    };
    // The shorter play length sets the end. The source rises by 20 per unit of time, so an end at
    // 3 gives 60 and an end at 2 gives 40.
    const Case cases[] = {
        {5, 5, {"0:0", "5:100"}},
        {5, 3, {"0:0", "3:60"}},  // the target plays shorter
        {3, 5, {"0:0", "3:60"}},  // the source plays shorter
        {2, 4, {"0:0", "2:40"}},
    };
    for (const Case& c : cases) {
        Block source;
        source.duration->playDuration = c.sourcePlay;
        Block target;
        target.duration->playDuration = c.targetPlay;
        auto from = Keyed({{0, 0}, {5, 100}}, 10.0, source.effect.get());
        auto to = Keyed({}, 10.0, target.effect.get());
        EXPECT_TRUE(to->CopyValueFrom(from, nullptr));
        EXPECT_EQ(Keys(to), c.keys) << c.sourcePlay << " into " << c.targetPlay;
    }
}

TEST(KeyframeRetiming, CopyingBetweenOppositeDirectionsReversesEasings) {
    Block reversed;
    reversed.duration->curveSpeed = true;
    reversed.duration->reversed = true;
    Block forward;
    Block alsoReversed;
    alsoReversed.duration->curveSpeed = true;
    alsoReversed.duration->reversed = true;
    auto from =
        Keyed({{0, 0, 241}, {1, 1, 0}, {2, 2, 999}, {3, 3, 243}, {4, 4, 240}}, 10.0, reversed.effect.get());
    auto to = Keyed({}, 10.0, forward.effect.get());
    auto same = Keyed({}, 10.0, alsoReversed.effect.get());
    to->CopyValueFrom(from, nullptr);
    same->CopyValueFrom(from, nullptr);
    // Between opposite directions 241 turns into 242, while the other four codes stay as they are.
    // Blocks running the same way copy every code unchanged.
    const int expected[] = {242, 0, 999, 243, 240};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(to->GetInterpolationAt(TimeKey(i)), expected[i]) << i;
        EXPECT_EQ(same->GetInterpolationAt(TimeKey(i)), from->GetInterpolationAt(TimeKey(i))) << i;
    }
}

TEST(KeyframeRetiming, CopiesInOppositeDirectionsDoNotDeadlock) {
    auto a = Keyed({{0, 0}, {1, 10}});
    auto b = Keyed({{0, 5}, {2, 20}});
    // Each copy involves both settings, and the threads name them in opposite order. If locks were
    // taken in argument order, each thread could hold one and wait for the other. That would show
    // up as a hang in join rather than a failed check, and the repeats make the overlap likely.
    std::thread forward([&] {
        for (int i = 0; i < 300; ++i) a->CopyValueFrom(b, nullptr);
    });
    std::thread backward([&] {
        for (int i = 0; i < 300; ++i) b->CopyValueFrom(a, nullptr);
    });
    forward.join();
    backward.join();
    // The result depends on how the threads interleave, so only the presence of keyframes is
    // checked. Both settings start with a key at time 0, which survives a copy between settings
    // without a block.
    EXPECT_TRUE(a->HasKeyframes());
}

}  // namespace
