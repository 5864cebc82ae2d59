/*
 * Checks how a position setting changes from one constant value to keyframes, and how its
 * keyframes survive editing, JSON, presets, copying and retiming. Settings are built as constants;
 * AddKeyframe starts the animation, and from then on SetValue adds keys. Timing operations run
 * either through a setting or directly on a PositionCurve, with the resulting key times compared
 * as plain numbers. Settings that need a block get one through a fake effect, whose play duration
 * or speed flag changes the result. Tests that provoke a stretch error replace the global log
 * function and must put it back before they end.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "TestDoubles.h"
#include "src/foundation/log/CLog.h"
#include "src/model/effectmodel/Attribute/CurveDynamicPointF.h"
#include "src/model/effectmodel/Attribute/PositionCurve.h"
#include "src/model/effectmodel/Attribute/ValueKeyCurve.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

using Ptr = std::shared_ptr<BezierPoint>;

// Compares each component separately, so a failure shows which of the two is off. The default
// tolerance absorbs the rounding of interpolated values.
void ExpectPair(const PairF& actual, double x, double y, double tolerance = 1e-6) {
    EXPECT_NEAR(actual.x.value, x, tolerance);
    EXPECT_NEAR(actual.y.value, y, tolerance);
}

// The setting starts at time 0 without keyframes and without an owner effect. The default length
// of 10 is what the expected times in the tests below are worked out from.
std::shared_ptr<CurveDynamicPointF> MakeSetting(const PairF& value, double duration = 10) {
    return std::make_shared<CurveDynamicPointF>(0, duration, value);
}

// Returns the times in the curve's own order, so comparing the result with a literal vector checks
// the order and the number of keys as well as their values.
std::vector<double> Times(const AttributeCurve& curve) {
    std::vector<double> times;
    for (const TimeKey& time : curve.GetKeyTimes()) times.push_back(time.value);
    return times;
}

// Returns the point the curve hands back, which lets a test compare it later with a pasted point
// by identity.
Ptr Add(AttributeCurve& curve, double time, double x, double y) {
    PairF value(x, y);
    return curve.AddKeyPoint(time, value, 0);
}

}  // namespace

TEST(CurveSetting, ConstantThenKeyframedAlongTheCurve) {
    auto setting = MakeSetting(PairF(0.2, 0.3));
    ExpectPair(setting->GetValue(4), 0.2, 0.3);
    EXPECT_FALSE(setting->HasKeyframes());
    EXPECT_EQ(setting->GetInterpolationAt(1), 240);
    EXPECT_EQ(setting->GetCurvePointType(1), 0);
    // With no keyframes there is no key time to find, so the answer is -1 even though the value
    // itself matches the constant.
    EXPECT_EQ(setting->FindKeyTimeOfValue(PairF(0.2, 0.3), PairF(0.1, 0.1), 0).value, -1);
    // On a constant setting SetValue only changes the value.
    EXPECT_TRUE(setting->SetValue(3, PairF(0.2, 0.3)));
    EXPECT_FALSE(setting->HasKeyframes());

    // The first keyframe takes over the constant value, so the key at 1 holds (0.2, 0.3). Adding
    // it again reports success but creates no duplicate: after the key at 3 there are two keys,
    // not three.
    ASSERT_TRUE(setting->AddKeyframe(1));
    EXPECT_TRUE(setting->AddKeyframe(1));
    ASSERT_TRUE(setting->SetValue(3, PairF(0.9, 0.9)));
    EXPECT_EQ(setting->GetKeyframeTimes().size(), 2u);
    // Outside the keys the nearest one holds: time 0 gives the key at 1 and time 5 the key at 3.
    // Time 2 is halfway, so x is (0.2 + 0.9) / 2 = 0.55 and y is (0.3 + 0.9) / 2 = 0.6.
    ExpectPair(setting->GetValue(0), 0.2, 0.3);
    ExpectPair(setting->GetValue(5), 0.9, 0.9);
    ExpectPair(setting->GetValue(2), 0.55, 0.6);
    EXPECT_NEAR(setting->FindKeyTimeOfValue(PairF(0.9, 0.9), PairF(0, 0.05), 0).value, 3, 1e-9);

    // A keyframe beyond the valid end lands at the end; moving from outside the range is refused.
    ASSERT_TRUE(setting->AddKeyframe(12));
    EXPECT_TRUE(setting->IsKeyframe(10));
    EXPECT_FALSE(setting->MoveKeyframe(-1, 2));
    EXPECT_TRUE(setting->MoveKeyframe(10, 8));
    EXPECT_TRUE(setting->IsKeyframe(8));
    // Interpolation 0 on the key at 1 turns the segment after it into a hold, so time 2 now gives
    // (0.2, 0.3) instead of the earlier midpoint (0.55, 0.6).
    EXPECT_TRUE(setting->SetKeyframeInterpolation(1, 0));
    ExpectPair(setting->GetValue(2), 0.2, 0.3);
    EXPECT_TRUE(setting->SetCurvePointType(3, 1));
    EXPECT_EQ(setting->GetCurvePointType(3), 1);

    // The caller owns the curve GetCurve returns. The unique_ptr still owns it after SetCurve
    // receives the raw pointer, so SetCurve must not take ownership, or the curve would be freed
    // twice.
    std::unique_ptr<AttributeCurve> copy(setting->GetCurve());
    ValueKeyCurve other(10, 0);
    // A curve of another value type is refused with false, not with an exception.
    EXPECT_FALSE(setting->SetCurve(&other));
    EXPECT_TRUE(setting->SetCurve(copy.get()));

    // The return value tells whether anything was reset: true while there are keyframes to drop,
    // false once the setting is constant again.
    EXPECT_TRUE(setting->ResetToDefault());
    EXPECT_FALSE(setting->HasKeyframes());
    EXPECT_FALSE(setting->ResetToDefault());
}

TEST(CurveSetting, JsonFormAndRefusals) {
    auto setting = MakeSetting(PairF(0.2, 0.3));
    setting->SetInfo("pos", "", "");
    setting->AddKeyframe(1);
    setting->SetValue(3, PairF(0.9, 0.9));
    rapidjson::Document document;
    rapidjson::Value json = setting->Serialize(document);
    std::vector<std::string> keys;
    for (auto& member : json.GetObject()) keys.emplace_back(member.name.GetString());
    // The vectors are compared in order, so this fixes the order in which members are written as
    // well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"EffectSetting", "curve"}));
    keys.clear();
    for (auto& member : json["curve"].GetObject()) keys.emplace_back(member.name.GetString());
    EXPECT_EQ(keys, (std::vector<std::string>{"duration", "defaultPosX", "defaultPosY", "pointMap"}));

    auto read = MakeSetting(PairF(0, 0));
    ASSERT_TRUE(read->Unserialize(json));
    ExpectPair(read->GetValue(5), 0.9, 0.9);
    // The id was set only on the source, so finding it here shows that the base part of the
    // setting is read along with the curve.
    EXPECT_EQ(read->GetId(), "pos");

    rapidjson::Document bad;
    bad.Parse(R"({"EffectSetting":{}})");
    // A try block is used instead of EXPECT_THROW because both the message and the reported
    // function name are checked. ADD_FAILURE catches the case where nothing is thrown.
    try {
        read->Unserialize(bad);
        ADD_FAILURE();
    } catch (const SerializationException& error) {
        EXPECT_NE(std::string(error.what()).find("value lost key information"), std::string::npos);
        EXPECT_EQ(error.Function(), "CurveDynamicSetting<class PairF>::Unserialize");
    }
    // A bad curve is refused before the constant part is taken.
    rapidjson::Value broken(json, document.GetAllocator());
    // Only the deep copy is damaged; json stays intact. Replacing pointMap with an object makes
    // the curve unreadable, and the two keyframes read earlier must still be there after the
    // exception.
    broken["curve"]["pointMap"].SetObject();
    EXPECT_THROW(read->Unserialize(broken), SerializationException);
    EXPECT_EQ(read->GetKeyframeTimes().size(), 2u);

    auto clone = std::dynamic_pointer_cast<CurveDynamicPointF>(setting->Clone(nullptr));
    ASSERT_TRUE(clone);
    ExpectPair(clone->GetValue(5), 0.9, 0.9);
    auto plain = std::make_shared<EffectSetting<PairF>>(0, 10, PairF(0.4, 0.4));
    // A plain setting of the same value type has no curve to copy, so the call returns false and
    // the clone keeps its keyframes.
    EXPECT_FALSE(clone->CopyFrom(plain));
    ExpectPair(clone->GetValue(5), 0.9, 0.9);
}

TEST(CurveSetting, PresetForms) {
    auto setting = MakeSetting(PairF(0.2, 0.3));
    setting->AddKeyframe(0);
    setting->SetValue(2, PairF(0.8, 0.8));
    rapidjson::Document document;
    // The flag in the second place picks the form: true writes the key points as a Values array,
    // while false writes constantValue, even though the setting has keyframes in both calls.
    PresetRange animated{TimeKey(0), true, TimeKey(2), TimeKey(2)};
    rapidjson::Value preset = setting->PresetSerialize(document, animated);
    ASSERT_TRUE(preset.HasMember("fixed_duration"));
    ASSERT_TRUE(preset.HasMember("Values") && preset["Values"].IsArray());
    EXPECT_EQ(preset["Values"].Size(), 2u);
    PresetRange still{TimeKey(0), false, TimeKey(0), TimeKey(0)};
    EXPECT_TRUE(setting->PresetSerialize(document, still).HasMember("constantValue"));

    auto target = MakeSetting(PairF(0, 0));
    target->AddKeyframe(0);
    // The preset's points at 0 and 2 are spread over the window from 4 to 8, landing on its two
    // ends. The target's own key at 0 lies outside the window and stays, which makes three.
    target->PresetUnserialize(preset, 4, 8);
    EXPECT_EQ(target->GetKeyframeTimes().size(), 3u);
    ExpectPair(target->GetValue(8), 0.8, 0.8);
    ExpectPair(target->GetValue(4), 0.2, 0.3);

    rapidjson::Document missing;
    // A duration alone is not enough: with neither key points nor a constant value the preset is
    // refused.
    missing.Parse(R"({"fixed_duration":2})");
    try {
        target->PresetUnserialize(missing, 0, 0);
        ADD_FAILURE();
    } catch (const SerializationException& error) {
        EXPECT_NE(std::string(error.what()).find("Curve Setting PresetUnserialize failed"),
                  std::string::npos);
    }
    // The curve's own reader refuses a non-array with a framework exception.
    PositionCurve curve(10);
    rapidjson::Document notArray;
    notArray.Parse("{}");
    try {
        curve.PresetUnserialize(notArray, 0, 1);
        ADD_FAILURE();
    } catch (const SerializationException& error) {
        EXPECT_NE(std::string(error.what()).find("AttributeCurve Preset Unserialize failed"),
                  std::string::npos);
    }
}

TEST(CurveRetiming, CutShiftAndPaste) {
    auto setting = MakeSetting(PairF(0, 0));
    PositionCurve curve(10);
    Add(curve, 1, 0, 0);
    Add(curve, 4, 3, 0);
    const PairF atTwo = curve.ValueAt(2, false);
    // The cut adds a point at 2 with the interpolated value, then moves the times back by 2: 1, 2
    // and 4 become -1, 0 and 2. The new duration is 5 - 2 = 3. The point before the cut is kept at
    // its negative time.
    curve.Cut(2, 5, setting);
    EXPECT_EQ(Times(curve), (std::vector<double>{-1, 0, 2}));
    EXPECT_NEAR(curve.GetDuration().value, 3, 1e-12);
    ExpectPair(curve.GetKeyPointAt(0)->GetPos(), atTwo.x.value, atTwo.y.value);

    auto block = std::make_shared<testdoubles::FakeBlockDuration>();
    // With this flag on the owner's block, a cut trims without rebasing. The key at 1 is dropped,
    // the new one stays at 2, the old one at 4, and the duration remains 10. CutRebased then
    // changes nothing either.
    block->curveSpeed = true;
    auto attribute = std::make_shared<testdoubles::FakeBlockAttribute>();
    attribute->duration = block;
    // The setting below receives the address of this stack object, so the effect is declared first
    // and therefore destroyed after it.
    testdoubles::FakeEffect effect;
    effect.attribute = attribute;
    auto owned = std::make_shared<CurveDynamicPointF>(0, 10.0, PairF(0, 0), &effect);
    PositionCurve speed(10);
    Add(speed, 1, 0, 0);
    Add(speed, 4, 3, 0);
    speed.Cut(2, 5, owned);
    EXPECT_EQ(Times(speed), (std::vector<double>{2, 4}));
    EXPECT_NEAR(speed.GetDuration().value, 10, 1e-12);
    speed.CutRebased(2, 5, owned);
    EXPECT_EQ(Times(speed), (std::vector<double>{2, 4}));

    PositionCurve shifted(10);
    // An empty curve and a shift by 0 both return false, as nothing moves. Shifting by 1 takes 1
    // to 2 and 9.5 to 10.5; the latter is beyond the duration of 10 and is dropped.
    EXPECT_FALSE(shifted.ShiftKeyPoints(setting, 1));
    Add(shifted, 1, 0, 0);
    Add(shifted, 9.5, 1, 1);
    EXPECT_FALSE(shifted.ShiftKeyPoints(setting, 0));
    EXPECT_TRUE(shifted.ShiftKeyPoints(setting, 1));
    EXPECT_EQ(Times(shifted), (std::vector<double>{2}));

    // Pasted points are copies at their new times.
    PositionCurve source(10);
    Ptr p1 = Add(source, 0, 0, 0);
    Add(source, 1, 1, 1);
    PositionCurve target(10);
    Add(target, 3, 5, 5);
    // With 0 as the last argument the source times 0 and 1 are stretched over the window, giving 2
    // and 6. The target's key at 3 lies inside the window and is removed.
    EXPECT_TRUE(target.PasteKeyPoints(source, 2, 6, 0));
    EXPECT_EQ(Times(target), (std::vector<double>{2, 6}));
    EXPECT_NE(target.GetKeyPointAt(2), p1);
    // A point carries its own time besides the key it is stored under, so both have to change. The
    // source point must still say 0, or the paste would have altered the source.
    EXPECT_NEAR(target.GetKeyPointAt(6)->GetTime().value, 6, 1e-12);
    EXPECT_NEAR(p1->GetTime().value, 0, 1e-12);
    // With 1 as the last argument the source spacing is kept, so 0 and 1 become 2 and 3. The
    // window is still cleared up to 6, which removes the key pasted there before.
    EXPECT_TRUE(target.PasteKeyPoints(source, 2, 6, 1));
    EXPECT_EQ(Times(target), (std::vector<double>{2, 3}));
}

TEST(CurveRetiming, StretchHoldsAFrozenFrameAndPresetsLeaveTheCurve) {
    PositionCurve curve(10);
    Add(curve, 1, 0, 0);
    Add(curve, 5, 4, 0);
    const PairF atThree = curve.ValueAt(3, true);

    StretchedInfoVec same;
    // A span that keeps its length of 10 leaves the curve alone. The mismatching total of 99 is
    // neither applied nor reported.
    same.infos.push_back({TimeKey(0), TimeKey(10), TimeKey(10), false});
    same.duration = 99;
    curve.Stretch(same);
    EXPECT_NEAR(curve.GetDuration().value, 10, 1e-12);

    StretchedInfoVec freeze;
    // An empty span at 3 gets a length of 2. Marked points at 3 and 5 enclose the hold, the later
    // key moves from 5 to 7, and the duration grows from 10 to 12.
    freeze.infos.push_back({TimeKey(3), TimeKey(3), TimeKey(2), true});
    freeze.duration = 12;
    curve.Stretch(freeze);
    EXPECT_EQ(Times(curve), (std::vector<double>{1, 3, 5, 7}));
    EXPECT_TRUE(curve.GetKeyPointAt(3)->IsMarked());
    EXPECT_TRUE(curve.GetKeyPointAt(5)->IsMarked());
    ExpectPair(curve.ValueAt(4, false), atThree.x.value, atThree.y.value);
    ExpectPair(curve.ValueAt(3, false), atThree.x.value, atThree.y.value);

    StretchedInfoVec thaw;
    // Shrinking the frozen span to length 0 undoes the freeze: both marked points go, the key at 7
    // returns to 5 and the duration to 10.
    thaw.infos.push_back({TimeKey(3), TimeKey(5), TimeKey(0), true});
    thaw.duration = 10;
    curve.Stretch(thaw);
    EXPECT_EQ(Times(curve), (std::vector<double>{1, 5}));

    StretchedInfoVec wrong;
    // Halving the span of 10 gives 5, but the stated total is 6, so the stretch throws. The log
    // function is silenced meanwhile; EXPECT_THROW does not leave the test, so the reset after it
    // runs.
    wrong.infos.push_back({TimeKey(0), TimeKey(10), TimeKey(5), false});
    wrong.duration = 6;
    CLogSetLogFunc([](const CLogRecord&) {});
    EXPECT_THROW(curve.Stretch(wrong), std::runtime_error);
    CLogSetLogFunc(nullptr);

    PositionCurve kept(10);
    Add(kept, 1, 0, 0);
    Add(kept, 4, 3, 3);
    auto setting = MakeSetting(PairF(0, 0));
    // Taken before the preset is written, because writing cuts the curve at 2 and 5. Comparing the
    // point pointers afterwards shows that the curve holds the very same objects, not equal
    // replacements.
    const auto before = kept.GetKeyPoints();
    const auto segments = kept.GetCurvePoints();
    rapidjson::Document document;
    rapidjson::Value preset = kept.PresetSerialize(document, 2, 5, setting);
    // The cut adds the point at 2; the point before the cut stays, at a negative time.
    ASSERT_EQ(preset.Size(), 3u);
    EXPECT_NEAR(preset[0]["time"].GetDouble(), -1, 1e-12);
    EXPECT_EQ(kept.GetKeyPoints(), before);
    EXPECT_EQ(kept.GetCurvePoints(), segments);
    EXPECT_NEAR(kept.GetDuration().value, 10, 1e-12);
    EXPECT_FALSE(before[0]->GetNextControl()->IsValid());

    // Laid over [2, 5], the preset's points (-1, 0, 2) keep their proportions.
    PositionCurve laid(10);
    Add(laid, 3, 9, 9);
    Add(laid, 8, 1, 1);
    // The preset spans 3 units, as does the window, so -1, 0 and 2 become 2, 3 and 5. The key
    // already at 3 is replaced, while the one at 8 is outside and stays.
    laid.PresetUnserialize(preset, 2, 5);
    EXPECT_EQ(Times(laid), (std::vector<double>{2, 3, 5, 8}));
    EXPECT_NEAR(laid.GetKeyPointAt(3)->GetTime().value, 3, 1e-12);
}

namespace {

// An owner effect on a block whose play duration the test sets.
struct OwnedBlock {
    std::shared_ptr<testdoubles::FakeBlockDuration> duration =
        std::make_shared<testdoubles::FakeBlockDuration>();
    std::shared_ptr<testdoubles::FakeEffect> effect = std::make_shared<testdoubles::FakeEffect>();
    // Links effect to attribute to duration, the path by which a setting given this effect finds
    // its play duration.
    explicit OwnedBlock(double play) {
        duration->playDuration = play;
        auto attribute = std::make_shared<testdoubles::FakeBlockAttribute>();
        attribute->duration = duration;
        effect->attribute = attribute;
    }
};

// The JSON value uses memory from the local document's allocator, so it is turned into a string
// before the document goes away.
std::string Json(EffectSettingBase& setting) {
    rapidjson::Document document;
    return JsonToString(setting.Serialize(document));
}

// Start and end are equal, so the span covers no time before it is lengthened. The new duration is
// passed in rather than computed, which lets a test supply a total that does not add up.
StretchedInfoVec FreezeAt(double at, double length, double newDuration) {
    StretchedInfoVec info;
    info.infos.push_back({TimeKey(at), TimeKey(at), TimeKey(length), true});
    info.validEnd = newDuration;
    info.duration = newDuration;
    return info;
}

}  // namespace

// Copies in both directions at once, each setting the other's source: both settings are locked
// for the copy, so the two must never wait for each other. The threads own the settings, so a
// deadlock fails the test (after the bounded wait) instead of hanging it.
TEST(CurveSetting, CopiesInOppositeDirectionsDoNotDeadlock) {
    OwnedBlock blockA(10);
    OwnedBlock blockB(10);
    auto a = std::make_shared<CurveDynamicPointF>(0, 10.0, PairF(0, 0), blockA.effect.get());
    a->AddKeyframe(0);
    a->SetValue(2, PairF(1, 1));
    auto b = std::make_shared<CurveDynamicPointF>(0, 10.0, PairF(0.5, 0.5), blockB.effect.get());
    b->AddKeyframe(1);
    b->SetValue(4, PairF(0.2, 0.8));
    std::atomic<int> finished{0};
    std::thread forward([a, b, &finished] {
        // Many rounds make it likely that the two copies overlap, since a single one could finish
        // before the other thread starts.
        for (int i = 0; i < 300; ++i) a->CopyValueFrom(b, nullptr);
        ++finished;
    });
    std::thread backward([a, b, &finished] {
        for (int i = 0; i < 300; ++i) b->CopyValueFrom(a, nullptr);
        ++finished;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (finished < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (finished < 2) {
        // Destroying a thread that is still joinable terminates the program, so both are detached
        // before FAIL returns from the test.
        forward.detach();
        backward.detach();
        FAIL() << "the two copies deadlocked";
    }
    forward.join();
    backward.join();
    // Which copy ran last depends on scheduling, so the final values are not fixed; only the
    // presence of keyframes is.
    EXPECT_TRUE(a->HasKeyframes());
    EXPECT_TRUE(b->HasKeyframes());
}

TEST(CurveRetiming, ARefusedStretchLeavesTheSettingAsItWas) {
    auto setting = MakeSetting(PairF(0, 0));
    setting->AddKeyframe(1);
    setting->SetValue(5, PairF(4, 2));
    setting->SetValue(8, PairF(1, 1));
    const std::string before = Json(*setting);
    // The sample times cover both segments, 1 to 5 and 5 to 8, and the hold after the last key, so
    // a partly applied stretch would show up in one of them.
    const std::vector<PairF> values = {setting->GetValue(2), setting->GetValue(6), setting->GetValue(9)};
    std::vector<CLogRecord> lines;
    // The function writes into a local vector by reference, so it is removed before that vector
    // goes out of scope.
    CLogSetLogFunc([&lines](const CLogRecord& record) { lines.push_back(record); });
    struct Case {
        const char* label;
        StretchedInfoVec info;
    };
    StretchedInfoVec longer;
    // The first 4 units become 6, so the total should grow by 2, from 10 to 12.
    longer.infos.push_back({TimeKey(0), TimeKey(4), TimeKey(6), false});
    longer.duration = 13;  // 12 would add up
    longer.validEnd = 13;
    const Case cases[] = {{"a freeze", FreezeAt(3, 2, 12.5)}, {"a longer span", longer}};
    for (const Case& c : cases) {
        EXPECT_THROW(setting->ApplyStretch(c.info), std::runtime_error) << c.label;
        EXPECT_EQ(Json(*setting), before) << c.label;
        for (size_t i = 0; i < values.size(); ++i) {
            const double at[] = {2, 6, 9};
            ExpectPair(setting->GetValue(at[i]), values[i].x.value, values[i].y.value);
        }
    }
    CLogSetLogFunc(nullptr);
    // One line per refused case: a refusal is logged once as well as thrown.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, "Stretch Check Error.");

    // The same stretch that adds up goes through.
    setting->ApplyStretch(FreezeAt(3, 2, 12));
    // Keys 1, 5 and 8 become 1, 7 and 10, and the hold adds 3 and 5.
    EXPECT_EQ(setting->GetKeyframeTimes().size(), 5u);
    EXPECT_NEAR(setting->GetDuration().value, 12, 1e-12);
}

// A freeze on the first key point adds only the closing hold (the point itself opens it); on the
// last key point, or after it, nothing is held.
TEST(CurveRetiming, FreezeBoundaries) {
    struct Case {
        const char* label;
        double at;
        std::vector<double> times;
        std::vector<bool> marked;
    };
    // Each row starts from keys at 1 and 5 and freezes 2 units. Keys after the frozen moment move
    // by 2, so a freeze at 0.5 gives 3 and 7 with no hold. At 5 or 6 no key moves, yet the
    // duration still becomes 12.
    const Case cases[] = {
        {"on the first key point", 1, {1, 3, 7}, {false, true, false}},
        {"on the last key point", 5, {1, 5}, {false, false}},
        {"after the last key point", 6, {1, 5}, {false, false}},
        {"before the first key point", 0.5, {3, 7}, {false, false}},
        {"between the key points", 3, {1, 3, 5, 7}, {false, true, true, false}},
    };
    for (const Case& c : cases) {
        PositionCurve curve(10);
        Add(curve, 1, 0, 0);
        Add(curve, 5, 4, 2);
        // Read before the stretch, since afterwards the same time may belong to a different part
        // of the movement.
        const PairF held = curve.ValueAt(c.at, false);
        curve.Stretch(FreezeAt(c.at, 2, 12));
        EXPECT_EQ(Times(curve), c.times) << c.label;
        std::vector<bool> marked;
        for (const auto& point : curve.GetKeyPoints()) marked.push_back(point->IsMarked());
        EXPECT_EQ(marked, c.marked) << c.label;
        EXPECT_NEAR(curve.GetDuration().value, 12, 1e-12) << c.label;
        if (c.at >= 1 && c.at <= 5) {
            // The value of the frozen moment holds through the frozen time.
            ExpectPair(curve.ValueAt(c.at + 1, false), held.x.value, held.y.value);
        }
    }
}

// The preset's key points replace the window's, edges included.
TEST(CurveSetting, ThePresetWinsAtTheWindowStart) {
    auto source = MakeSetting(PairF(0, 0));
    source->AddKeyframe(0);
    source->SetValue(2, PairF(0.8, 0.6));
    rapidjson::Document document;
    PresetRange animated{TimeKey(0), true, TimeKey(2), TimeKey(2)};
    rapidjson::Value preset = source->PresetSerialize(document, animated);

    auto target = MakeSetting(PairF(0.5, 0.5));
    target->AddKeyframe(1);
    target->SetValue(4, PairF(0.9, 0.9));
    target->SetValue(9, PairF(0.1, 0.1));
    // The preset's points land on 4 and 8. The target's key at 4 is replaced, so its value changes
    // from (0.9, 0.9) to (0, 0), while 1 and 9 are outside the window and stay.
    target->PresetUnserialize(preset, 4, 8);
    EXPECT_EQ(target->GetKeyframeTimes().size(), 4u);  // 1, 4, 8, 9
    ExpectPair(target->GetValue(4), 0, 0);
    ExpectPair(target->GetValue(8), 0.8, 0.6);
    ExpectPair(target->GetValue(9), 0.1, 0.1);
}

// Only what both blocks play is carried over, whichever is the shorter.
TEST(CurveSetting, CopyingKeepsWhatBothBlocksPlay) {
    struct Case {
        double sourcePlay, targetPlay;
        std::vector<double> times;
    };
    // The source has keys at 0 and 5. When the shorter play time is 3, the key at 5 is left out
    // and a closing key at 3 takes the source's value at that moment.
    const Case cases[] = {
        {5, 5, {0, 5}},
        {5, 3, {0, 3}},  // the target plays shorter
        {3, 5, {0, 3}},  // the source plays shorter
    };
    for (const Case& c : cases) {
        OwnedBlock sourceBlock(c.sourcePlay);
        OwnedBlock targetBlock(c.targetPlay);
        auto from = std::make_shared<CurveDynamicPointF>(0, 10.0, PairF(0, 0), sourceBlock.effect.get());
        from->AddKeyframe(0);
        from->SetValue(5, PairF(5, 5));
        const PairF atEnd = from->GetValue(std::min(c.sourcePlay, c.targetPlay));
        auto to = std::make_shared<CurveDynamicPointF>(0, 10.0, PairF(0, 0), targetBlock.effect.get());
        EXPECT_TRUE(to->CopyValueFrom(from, nullptr));
        std::vector<double> times;
        for (const TimeKey& time : to->GetKeyframeTimes()) times.push_back(time.value);
        EXPECT_EQ(times, c.times) << c.sourcePlay << " into " << c.targetPlay;
        ExpectPair(to->GetValue(times.back()), atEnd.x.value, atEnd.y.value);
    }
}

TEST(CurveSetting, AFixedDurationWrittenWithAFractionIsAWholeNumber) {
    auto source = MakeSetting(PairF(0, 0));
    source->AddKeyframe(0);
    source->SetValue(2, PairF(0.8, 0.6));
    rapidjson::Document document;
    PresetRange animated{TimeKey(0), true, TimeKey(2), TimeKey(2)};
    rapidjson::Value preset = source->PresetSerialize(document, animated);
    // JSON keeps 4.0 as a floating-point number, so a reader that accepts only integer values
    // would refuse it. It has to count as 4, whereas 4.5 below is refused.
    preset["fixed_duration"].SetDouble(4.0);
    auto target = MakeSetting(PairF(0, 0));
    // With -1 as the end, the window length comes from fixed_duration: 1 + 4 = 5. The preset's
    // points at 0 and 2 land on 1 and 5, and the constant target becomes keyframed.
    target->PresetUnserialize(preset, 1, -1);
    std::vector<double> times;
    for (const TimeKey& time : target->GetKeyframeTimes()) times.push_back(time.value);
    EXPECT_EQ(times, (std::vector<double>{1, 5}));

    preset["fixed_duration"].SetDouble(4.5);
    EXPECT_THROW(target->PresetUnserialize(preset, 1, -1), SerializationException);
}
