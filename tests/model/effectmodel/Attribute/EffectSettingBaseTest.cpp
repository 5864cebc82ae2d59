/*
 * Exercises the behaviour effect settings inherit from their base: identity texts and flags, the
 * JSON form, the valid time window, conversion between setting time and block time, and locking
 * around edits. Tests build a ProbeSetting, drive the base class through it and read back what the
 * probe recorded, such as the calls it received and whether the lock was held. Block queries
 * travel from the setting to its owner effect, then to the effect's attribute and its duration
 * model, so OwnedSetting wires that chain together. Failing reads, stretches and presets are
 * covered too, to show that the setting stays as it was.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "src/foundation/log/CLog.h"
#include "src/model/effectmodel/Attribute/AttributePreset.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/model/effectmodel/Attribute/EffectSettingBase.h"
#include "tests/model/effectmodel/Attribute/TestDoubles.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

using testdoubles::FakeBlockAttribute;
using testdoubles::FakeBlockDuration;
using testdoubles::FakeEffect;
using testdoubles::ProbeSetting;

// The setting must live in a shared_ptr, because time conversion through a block needs a shared
// pointer to the setting itself and throws std::bad_weak_ptr without one. The owner is a raw
// pointer, so the caller has to keep the effect alive for as long as the setting is used.
std::shared_ptr<ProbeSetting> MakeSetting(double duration = 10.0, int timeMode = 0, Effect* owner = nullptr) {
    return std::make_shared<ProbeSetting>(timeMode, TimeKey(duration), owner);
}

// EXPECT_TRUE records a failure but does not stop the test, so a document is returned even when
// the text does not parse. The text is streamed into the failure to show which input was at fault.
rapidjson::Document Parse(const char* text) {
    rapidjson::Document document;
    EXPECT_TRUE(ParseJson(text, document)) << text;
    return document;
}

// A setting owned by an effect whose block has a duration model.
struct OwnedSetting {
    // Members are destroyed in reverse order of declaration, so the setting goes first and its raw
    // owner pointer never outlives the effect. Keep the setting declared last.
    std::shared_ptr<FakeEffect> effect = std::make_shared<FakeEffect>();
    std::shared_ptr<FakeBlockAttribute> attribute = std::make_shared<FakeBlockAttribute>();
    std::shared_ptr<FakeBlockDuration> block = std::make_shared<FakeBlockDuration>();
    std::shared_ptr<ProbeSetting> setting;

    // The effect reaches the block through the attribute. Tests keep their own handle on each
    // link, so they can change the fake block or swap the attribute's duration after the setting
    // exists.
    explicit OwnedSetting(int timeMode = 1) {
        attribute->duration = block;
        effect->attribute = attribute;
        setting = MakeSetting(10.0, timeMode, effect.get());
    }
};

TEST(EffectSettingBase, NewSettingHasDefaults) {
    auto setting = MakeSetting(4.0, 1);
    EXPECT_TRUE(setting->IsVisible());
    EXPECT_FALSE(setting->IsEffectEnableSetting());
    EXPECT_FALSE(setting->IsAffectDataOrgnization());
    EXPECT_FALSE(setting->IsAffectTimelineBlock());
    EXPECT_FALSE(setting->IsAffectGLCtrlGraph());
    EXPECT_DOUBLE_EQ(setting->GetValidStart().value, 0.0);
    EXPECT_DOUBLE_EQ(setting->GetValidEnd().value, 4.0);
    EXPECT_DOUBLE_EQ(setting->GetDuration().value, 4.0);
    EXPECT_EQ(setting->GetTimeMode(), 1);
    EXPECT_EQ(setting->GetId(), "");
}

// The fallbacks chain: an empty name takes the id, then an empty description takes the resulting
// name. With id "blur" and name "Blur" the description becomes "Blur", not "blur"; with the name
// empty as well, both become "blur".
TEST(EffectSettingBase, SetInfoFillsEmptyTexts) {
    struct Case {
        const char* id;
        const char* name;
        const char* describe;
        const char* wantName;
        const char* wantDescribe;
    };
    const Case cases[] = {
        {"blur", "", "", "blur", "blur"},
        {"blur", "Blur", "", "Blur", "Blur"},
        {"blur", "Blur", "Softens", "Blur", "Softens"},
        {"blur", "", "Softens", "blur", "Softens"},
    };
    for (const Case& c : cases) {
        auto setting = MakeSetting();
        setting->SetInfo(c.id, c.name, c.describe);
        EXPECT_EQ(setting->GetId(), c.id);
        EXPECT_EQ(setting->GetName(), c.wantName);
        EXPECT_EQ(setting->GetDescribe(), c.wantDescribe);
    }
}

// The whole text is compared, so renaming or reordering a member fails here. The member names,
// including the spelling mAffectDataOrgnization, are the keys Unserialize looks for. Time mode and
// owner are not written.
TEST(EffectSettingBase, SerializeWritesMembersInOrder) {
    auto setting = MakeSetting(4.0);
    setting->SetInfo("blur", "Blur", "Softens");
    setting->SetUniformName("uBlur");
    setting->SetVisible(false);
    setting->SetAffectTimelineBlock(true);
    rapidjson::Document document;
    rapidjson::Value value = setting->Serialize(document);
    EXPECT_EQ(JsonToString(value),
              "{\"id\":\"blur\",\"name\":\"Blur\",\"describe\":\"Softens\",\"uniformName\":\"uBlur\","
              "\"visible\":false,\"effectEnableSetting\":false,\"mAffectDataOrgnization\":false,"
              "\"mAffectTimelineBlock\":true,\"mAffectGLCtrlGraph\":false,\"duration\":4.0,"
              "\"validStart\":0.0,\"validEnd\":4.0}");
}

// The target starts with another time mode, owner and duration, so the test separates what JSON
// restores from what the receiving setting keeps for itself.
TEST(EffectSettingBase, RoundTripKeepsTimeModeAndOwner) {
    FakeEffect owner;
    auto source = MakeSetting(7.5, 0);
    source->SetInfo("gain", "Gain", "Volume");
    source->SetUniformName("uGain");
    source->SetEffectEnableSetting(true);
    source->SetAffectDataOrgnization(true);
    source->SetAffectGLCtrlGraph(true);
    // No block with a speed curve is attached, so the cut shortens the setting itself: 6.0 - 1.5
    // gives a duration of 4.5 in place of 7.5.
    source->ApplyCut(CutInfo{0.0, 0.0, 1.5, 6.0, false});  // valid window [0, 4.5]

    rapidjson::Document document;
    rapidjson::Value value = source->Serialize(document);
    auto target = MakeSetting(1.0, 3, &owner);
    ASSERT_TRUE(target->Unserialize(value));

    EXPECT_EQ(target->GetTimeMode(), 3);
    EXPECT_EQ(target->GetOwner(), &owner);
    EXPECT_EQ(target->GetId(), "gain");
    EXPECT_EQ(target->GetName(), "Gain");
    EXPECT_EQ(target->GetDescribe(), "Volume");
    EXPECT_EQ(target->GetUniformName(), "uGain");
    EXPECT_TRUE(target->IsVisible());
    EXPECT_TRUE(target->IsEffectEnableSetting());
    EXPECT_TRUE(target->IsAffectDataOrgnization());
    EXPECT_FALSE(target->IsAffectTimelineBlock());
    EXPECT_TRUE(target->IsAffectGLCtrlGraph());
    EXPECT_DOUBLE_EQ(target->GetDuration().value, 4.5);
    EXPECT_DOUBLE_EQ(target->GetValidStart().value, 0.0);
    EXPECT_DOUBLE_EQ(target->GetValidEnd().value, 4.5);
    // JSON holds a time as a bare number, so the tolerance cannot come from the file and is the
    // standard one after reading.
    EXPECT_DOUBLE_EQ(target->GetDuration().tolerance, TimeKey::kTimeTolerance);
}

// Reading is all or nothing: every member has to be checked before the first one is assigned. A
// bad validEnd, the last member, shows this best, because the id before it is valid and must still
// not be taken over.
TEST(EffectSettingBase, UnserializeRefusesBadObjectsWithoutChangingAnything) {
    const char* full =
        "{\"id\":\"new\",\"name\":\"N\",\"describe\":\"D\",\"uniformName\":\"u\",\"visible\":false,"
        "\"effectEnableSetting\":true,\"mAffectDataOrgnization\":true,\"mAffectTimelineBlock\":true,"
        "\"mAffectGLCtrlGraph\":true,\"duration\":9,\"validStart\":1,\"validEnd\":2}";
    struct Case {
        std::string json;
        std::string message;
    };
    // Cuts one member out of the text, from its quoted key up to the next comma or closing brace.
    // That works because no value in the full text contains either character. The opening quote in
    // the search keeps "name" from matching inside "uniformName". Removing the last member,
    // validEnd, leaves a comma before the closing brace, which the final erase drops so that the
    // text still parses.
    auto without = [&](const std::string& key) {
        std::string text = full;
        const std::string member = "\"" + key + "\":";
        size_t at = text.find(member);
        size_t end = text.find_first_of(",}", at);
        if (text[end] == ',') ++end;
        text.erase(at, end - at);
        if (text[text.size() - 2] == ',') text.erase(text.size() - 2, 1);
        return text;
    };
    // The searched text has to occur in the full object; otherwise find returns npos and replace
    // throws std::out_of_range, ending the test.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = full;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The cases follow three kinds of refusal: not an object, a missing member, a member of the
    // wrong type. For a non-object the message carries the setting's present id, "old", since
    // there is no id to read.
    const std::vector<Case> cases = {
        {"[1,2]", "value is not object, id: old"},
        {"\"text\"", "value is not object, id: old"},
        {without("validEnd"), "value lost key information"},
        {without("id"), "value lost key information"},
        {without("mAffectGLCtrlGraph"), "value lost key information"},
        {replaced("\"id\":\"new\"", "\"id\":5"), "member is not a string: id"},
        {replaced("\"uniformName\":\"u\"", "\"uniformName\":null"), "member is not a string: uniformName"},
        {replaced("\"duration\":9", "\"duration\":\"9\""), "member is not a number: duration"},
        {replaced("\"validEnd\":2", "\"validEnd\":[2]"), "member is not a number: validEnd"},
    };
    for (const Case& c : cases) {
        auto setting = MakeSetting(4.0);
        setting->SetInfo("old", "Old", "Older");
        rapidjson::Document document = Parse(c.json.c_str());
        try {
            // Reaching the line after this call means the bad input was accepted. An exception of
            // another type is not caught here and fails the test by itself.
            setting->Unserialize(document);
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const SerializationException& e) {
            EXPECT_EQ(e.Message(), c.message) << c.json;
            EXPECT_EQ(e.Function(), "EffectSettingBase::Unserialize");
        }
        EXPECT_EQ(setting->GetId(), "old") << c.json;
        EXPECT_EQ(setting->GetName(), "Old");
        EXPECT_TRUE(setting->IsVisible());
        EXPECT_FALSE(setting->IsEffectEnableSetting());
        EXPECT_DOUBLE_EQ(setting->GetDuration().value, 4.0);
        EXPECT_DOUBLE_EQ(setting->GetValidEnd().value, 4.0);
    }
}

// Flags are lenient where texts and numbers are strict: any value other than a literal true reads
// as false and nothing is thrown. The setting starts out visible, so a false afterwards proves
// that the member was read and not skipped.
TEST(EffectSettingBase, FlagsAreTrueOnlyForLiteralTrue) {
    const char* texts[] = {"1", "\"true\"", "null", "false", "{}"};
    for (const char* flag : texts) {
        std::string json =
            std::string("{\"id\":\"a\",\"name\":\"\",\"describe\":\"\",\"uniformName\":\"\",\"visible\":") +
            flag +
            ",\"effectEnableSetting\":true,\"mAffectDataOrgnization\":false,"
            "\"mAffectTimelineBlock\":false,\"mAffectGLCtrlGraph\":false,\"duration\":4,"
            "\"validStart\":0,\"validEnd\":4}";
        auto setting = MakeSetting();
        rapidjson::Document document = Parse(json.c_str());
        ASSERT_TRUE(setting->Unserialize(document));
        EXPECT_FALSE(setting->IsVisible()) << flag;
        EXPECT_TRUE(setting->IsEffectEnableSetting());
        EXPECT_DOUBLE_EQ(setting->GetDuration().value, 4.0);  // an integer reads as a time
    }
}

TEST(EffectSettingBase, ClampToValidRangeUsesTheTimeTolerance) {
    auto setting = MakeSetting(5.0);
    // A stretch without segments is a short way to set the window: here 1.0 to 3.0 within a
    // duration of 5.0.
    setting->ApplyStretch(StretchedInfoVec{{}, 1.0, 3.0, 5.0});
    struct Case {
        double time;
        double clamped;
        bool inRange;
    };
    const Case cases[] = {
        {0.5, 1.0, false}, {0.9995, 1.0, true}, {1.0, 1.0, true},   {2.0, 2.0, true},
        {3.0, 3.0, true},  {3.0005, 3.0, true}, {3.01, 3.0, false}, {-7.0, 1.0, false},
    };
    // The range test allows for the tolerance but clamping is exact. So 0.9995 counts as inside
    // the window and is still moved to 1.0, while 3.01 is too far out and is moved to 3.0.
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(setting->ClampToValidRange(TimeKey(c.time)).value, c.clamped) << c.time;
        EXPECT_EQ(setting->IsInValidRange(TimeKey(c.time)), c.inRange) << c.time;
    }
    EXPECT_DOUBLE_EQ(setting->GetValidDuration().value, 2.0);
}

// With no block to ask, setting time and block time are taken as the same and the play duration is
// zero. A setting without an owner and one whose owner has no block must behave alike.
TEST(EffectSettingBase, BlockQueriesWithoutABlock) {
    auto setting = MakeSetting();  // no owner
    EXPECT_DOUBLE_EQ(setting->SettingTimeToBlockTime(TimeKey(2.5)).value, 2.5);
    EXPECT_DOUBLE_EQ(setting->BlockTimeToSettingTime(TimeKey(2.5)).value, 2.5);
    EXPECT_DOUBLE_EQ(setting->GetBlockPlayDuration().value, 0.0);
    EXPECT_FALSE(setting->HasBlockCurveSpeed());
    EXPECT_FALSE(setting->IsBlockCurveReversed());

    FakeEffect detached;  // an owner that plays in no block
    auto owned = MakeSetting(10.0, 0, &detached);
    EXPECT_DOUBLE_EQ(owned->SettingTimeToBlockTime(TimeKey(1.0)).value, 1.0);
    EXPECT_DOUBLE_EQ(owned->GetBlockPlayDuration().value, 0.0);
}

TEST(EffectSettingBase, BlockQueriesGoThroughTheOwnersBlock) {
    OwnedSetting owned(1);
    owned.block->offset = 2.0;
    owned.block->playDuration = 6.0;
    owned.block->curveSpeed = true;
    owned.block->reversed = true;
    // The fake block subtracts its offset on the way in and adds it on the way back: 5 - 2 = 3 and
    // 3 + 2 = 5. The setting also hands over its own time mode, which the block records.
    EXPECT_DOUBLE_EQ(owned.setting->SettingTimeToBlockTime(TimeKey(5.0)).value, 3.0);
    EXPECT_EQ(owned.block->lastTimeMode, 1);
    EXPECT_DOUBLE_EQ(owned.setting->BlockTimeToSettingTime(TimeKey(3.0)).value, 5.0);
    EXPECT_DOUBLE_EQ(owned.setting->GetBlockPlayDuration().value, 6.0);
    EXPECT_TRUE(owned.setting->HasBlockCurveSpeed());
    EXPECT_TRUE(owned.setting->IsBlockCurveReversed());

    // A block given by the caller is used instead of the owner's.
    auto other = std::make_shared<FakeBlockDuration>();
    // A negative offset tells the two blocks apart: 5 - (-1) = 6, where the owner's block would
    // give 3. The speed curve flag differs as well, since only the owner's block has it set.
    other->offset = -1.0;
    other->playDuration = 2.0;
    EXPECT_DOUBLE_EQ(owned.setting->SettingTimeToBlockTime(TimeKey(5.0), other).value, 6.0);
    EXPECT_DOUBLE_EQ(owned.setting->GetBlockPlayDuration(other).value, 2.0);
    EXPECT_FALSE(owned.setting->HasBlockCurveSpeed(other));
}

TEST(EffectSettingBase, ARealTrimmedBlockShiftsSettingTimes) {
    // A static block playing its own time 2..8 and a timed one playing file time 2..8 backwards.
    const char* trimmed =
        "{\"fileDuration\":0,\"validFileStart\":0,\"validFileDuration\":0,\"sourceBlockDuration\":10,"
        "\"validSourceBlockStart\":2,\"validSourceBlockDuration\":6,\"reversePlay\":false}";
    // Both curve points have speed 1 and a curve time equal to their file time, so the curve
    // itself shifts nothing. The differences from the static block come from playing the range
    // backwards.
    const char* reversed =
        "{\"curveSpeed\":{\"framedur\":100,\"duration\":10,\"baseSpeed\":1,\"points\":["
        "{\"sourceFileTime\":0,\"weight\":0.3333333333333333,\"stuck\":false,\"speedL\":1,\"speedR\":1,"
        "\"curveTime\":0},{\"sourceFileTime\":10,\"weight\":0.3333333333333333,\"stuck\":false,\"speedL\":1,"
        "\"speedR\":1,\"curveTime\":10}]},\"fileDuration\":10,\"validFileStart\":2,\"validFileDuration\":6,"
        "\"sourceBlockDuration\":10,\"validSourceBlockStart\":2,\"validSourceBlockDuration\":6,"
        "\"reversePlay\":true}";
    struct Case {
        const char* json;
        bool timed;
        double blockTimeOf5;
    };
    for (const Case& c : {Case{trimmed, false, 3.0}, Case{reversed, true, 3.0}}) {
        for (int timeMode : {0, 1}) {
            OwnedSetting owned(timeMode);
            auto block = BlockDuration::Create(TimeKey(10.0), c.timed, nullptr);
            block->Unserialize(Parse(c.json));
            // Replaces the fake block after the setting was built. This takes effect because the
            // setting looks the block up through its owner at the time of the query.
            owned.attribute->duration = block;
            // Forwards, block time is 5 - 2 = 3; backwards from 8 it is 8 - 5 = 3. Since 5 is the
            // middle of 2..8 both agree, so the next lines use other times: 4 gives 2 or 4, and
            // block time 1 maps back to 3 or 7.
            EXPECT_DOUBLE_EQ(owned.setting->SettingTimeToBlockTime(TimeKey(5.0)).value, c.blockTimeOf5);
            EXPECT_DOUBLE_EQ(owned.setting->SettingTimeToBlockTime(TimeKey(4.0)).value, c.timed ? 4.0 : 2.0);
            EXPECT_DOUBLE_EQ(owned.setting->BlockTimeToSettingTime(TimeKey(1.0)).value, c.timed ? 7.0 : 3.0);
            EXPECT_DOUBLE_EQ(owned.setting->GetBlockPlayDuration().value, 6.0);
            EXPECT_EQ(owned.setting->HasBlockCurveSpeed(), c.timed);
            EXPECT_EQ(owned.setting->IsBlockCurveReversed(), c.timed);
        }
    }
}

TEST(EffectSettingBase, BlockWithoutDurationModelIsLogged) {
    OwnedSetting owned;
    owned.attribute->duration = nullptr;
    std::vector<CLogRecord> lines;
    // The log function captures a local vector by reference, so it has to be removed before the
    // vector goes out of scope. That happens before the assertions, because a failing ASSERT_EQ
    // returns from the test at once.
    CLogSetLogFunc([&lines](const CLogRecord& record) { lines.push_back(record); });
    const TimeKey play = owned.setting->GetBlockPlayDuration();
    const TimeKey same = owned.setting->SettingTimeToBlockTime(TimeKey(4.0));
    CLogSetLogFunc(nullptr);
    EXPECT_DOUBLE_EQ(play.value, 0.0);
    EXPECT_DOUBLE_EQ(same.value, 4.0);
    // Two queries ran but one line is expected in total. ASSERT_EQ also guards the indexing below
    // against an empty vector.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LOGLEVEL_ERROR);
    EXPECT_EQ(lines[0].message, "Fount none BlockDuration");
}

TEST(EffectSettingBase, ConversionOfASettingOutsideASharedPointerFails) {
    FakeBlockDuration block;
    ProbeSetting plain(0, TimeKey(5.0), nullptr);
    // The aliasing constructor with an empty shared_ptr yields a pointer to the block that owns
    // nothing and never deletes it, so a stack object can be passed. It is valid only while the
    // block is in scope.
    auto given = std::shared_ptr<BlockDuration>(std::shared_ptr<BlockDuration>(), &block);  // non-owning
    EXPECT_THROW(plain.SettingTimeToBlockTime(TimeKey(1.0), given), std::bad_weak_ptr);
    EXPECT_DOUBLE_EQ(plain.SettingTimeToBlockTime(TimeKey(1.0)).value, 1.0);  // no block: nothing to pass
}

TEST(EffectSettingBase, ApplyCutFollowsTheBlockKind) {
    struct Case {
        bool curveSpeed;
        bool rebase;
        std::vector<std::string> calls;
        double duration;
        double validStart;
        double validEnd;
    };
    // Without a speed curve the cut part becomes the whole setting: duration 5 - 2 = 3, window 0
    // to 3. With a curve the duration stays 10 and only the window narrows to 2..5. The rebase
    // flag selects which hook runs, and with a curve and rebase together none does, though
    // ApplyCut still returns true.
    const Case cases[] = {
        {false, false, {"cut 2.000000 5.000000"}, 3.0, 0.0, 3.0},
        {false, true, {"rebased 2.000000 5.000000"}, 3.0, 0.0, 3.0},
        {true, false, {"cut 2.000000 5.000000"}, 10.0, 2.0, 5.0},
        {true, true, {}, 10.0, 2.0, 5.0},
    };
    for (const Case& c : cases) {
        OwnedSetting owned;
        owned.block->curveSpeed = c.curveSpeed;
        EXPECT_TRUE(owned.setting->ApplyCut(CutInfo{0.0, 0.0, 2.0, 5.0, c.rebase}));
        EXPECT_EQ(owned.setting->calls, c.calls);
        EXPECT_DOUBLE_EQ(owned.setting->GetDuration().value, c.duration);
        EXPECT_DOUBLE_EQ(owned.setting->GetValidStart().value, c.validStart);
        EXPECT_DOUBLE_EQ(owned.setting->GetValidEnd().value, c.validEnd);
    }
}

TEST(EffectSettingBase, ApplyStretchTakesTheNewRange) {
    auto setting = MakeSetting(10.0);
    // After the segment list come the new valid start, valid end and duration, which replace the
    // old range as they stand.
    StretchedInfoVec info{{StretchedInfo{1.0, 1.0, 2.0, true}}, 0.5, 11.5, 12.0};
    EXPECT_TRUE(setting->ApplyStretch(info));
    EXPECT_EQ(setting->calls, std::vector<std::string>{"stretch 1"});
    EXPECT_TRUE(setting->lockHeldInCall);
    EXPECT_DOUBLE_EQ(setting->GetDuration().value, 12.0);
    EXPECT_DOUBLE_EQ(setting->GetValidStart().value, 0.5);
    EXPECT_DOUBLE_EQ(setting->GetValidEnd().value, 11.5);
}

// The hook runs before the new range is stored, so an exception from it leaves 10.0 and the window
// 0..10 in place. The lock has to be released during unwinding, or the next edit from another
// thread would block.
TEST(EffectSettingBase, FailedStretchKeepsTheRangeAndFreesTheLock) {
    auto setting = MakeSetting(10.0);
    setting->stretchThrows = true;
    EXPECT_THROW(setting->ApplyStretch(StretchedInfoVec{{}, 1.0, 2.0, 3.0}), std::runtime_error);
    EXPECT_DOUBLE_EQ(setting->GetDuration().value, 10.0);
    EXPECT_DOUBLE_EQ(setting->GetValidStart().value, 0.0);
    EXPECT_DOUBLE_EQ(setting->GetValidEnd().value, 10.0);
    EXPECT_FALSE(setting->LockedByOtherThreadCheck());
}

TEST(EffectSettingBase, ResetRestoresTheDefaultAndTheWindow) {
    auto setting = MakeSetting(4.0);
    setting->level = 3;
    // Moves the window away from its starting state first, so the checks below can tell a real
    // reset from one that does nothing. The new duration is the one passed to Reset, not the 4.0
    // used at construction.
    setting->ApplyStretch(StretchedInfoVec{{}, 1.0, 2.0, 3.0});
    setting->Reset(TimeKey(10.0));
    EXPECT_EQ(setting->level, 0);
    EXPECT_EQ(setting->resets, 1);
    EXPECT_DOUBLE_EQ(setting->GetDuration().value, 10.0);
    EXPECT_DOUBLE_EQ(setting->GetValidStart().value, 0.0);
    EXPECT_DOUBLE_EQ(setting->GetValidEnd().value, 10.0);
}

// Time mode and owner describe where a setting sits, so the target keeps its own while texts,
// flags and times come from the source. A null source is refused with false.
TEST(EffectSettingBase, CopyFromCopiesIdentityFlagsAndTimes) {
    FakeEffect ownerA, ownerB;
    auto source = MakeSetting(6.0, 0, &ownerA);
    source->SetInfo("a", "A", "About A");
    source->SetUniformName("uA");
    source->SetVisible(false);
    source->SetAffectGLCtrlGraph(true);
    source->ApplyStretch(StretchedInfoVec{{}, 1.0, 5.0, 6.0});
    auto target = MakeSetting(2.0, 1, &ownerB);
    EXPECT_TRUE(target->CopyFrom(source));
    EXPECT_EQ(target->GetId(), "a");
    EXPECT_EQ(target->GetDescribe(), "About A");
    EXPECT_EQ(target->GetUniformName(), "uA");
    EXPECT_FALSE(target->IsVisible());
    EXPECT_TRUE(target->IsAffectGLCtrlGraph());
    EXPECT_DOUBLE_EQ(target->GetDuration().value, 6.0);
    EXPECT_DOUBLE_EQ(target->GetValidStart().value, 1.0);
    EXPECT_DOUBLE_EQ(target->GetValidEnd().value, 5.0);
    EXPECT_EQ(target->GetTimeMode(), 1);
    EXPECT_EQ(target->GetOwner(), &ownerB);

    EXPECT_TRUE(source->CopyFrom(source));  // onto itself: texts kept
    EXPECT_EQ(source->GetName(), "A");
    EXPECT_FALSE(target->CopyFrom(nullptr));
}

TEST(EffectSettingBase, ApplyPresetRunsUnderTheLockAndSwallowsFailures) {
    auto setting = MakeSetting();
    setting->SetInfo("level", "", "");
    EXPECT_FALSE(setting->ApplyPreset(nullptr, TimeKey(0.0), TimeKey(-1.0)));

    AttributePreset good;
    rapidjson::Document json = Parse("{\"uuid\":\"{1}\",\"name\":\"level\",\"value\":{\"level\":4}}");
    ASSERT_TRUE(good.Unserialize("en", json));
    EXPECT_TRUE(setting->ApplyPreset(&good, TimeKey(0.0), TimeKey(-1.0)));
    EXPECT_EQ(setting->level, 4);
    EXPECT_TRUE(setting->lockHeldInCall);

    // The preset itself loads, because its value is not checked against any setting at that point.
    // The text "high" is refused only on applying, where the failure becomes a false result, the
    // level stays 4 and the lock is free again.
    AttributePreset bad;
    rapidjson::Document badJson = Parse("{\"uuid\":\"{2}\",\"value\":{\"level\":\"high\"}}");
    ASSERT_TRUE(bad.Unserialize("en", badJson));
    EXPECT_FALSE(setting->ApplyPreset(&bad, TimeKey(0.0), TimeKey(-1.0)));
    EXPECT_EQ(setting->level, 4);
    EXPECT_FALSE(setting->LockedByOtherThreadCheck());
}

// These are the answers a setting gives when its class adds nothing of its own. The two value
// copies report success, while the keyframe and curve edits report that nothing was changed.
TEST(EffectSettingBase, ConstantBodiesOfTheBase) {
    auto setting = MakeSetting();
    auto other = MakeSetting();
    EXPECT_TRUE(setting->CopyValueFrom(other, nullptr));
    EXPECT_TRUE(setting->SetValueFromSettingAt(other, TimeKey(1.0)));
    EXPECT_FALSE(setting->AddKeyframe(TimeKey(1.0)));
    EXPECT_FALSE(setting->MoveKeyframe(TimeKey(1.0), TimeKey(2.0)));
    EXPECT_FALSE(setting->RemoveKeyframe(TimeKey(1.0)));
    EXPECT_FALSE(setting->ClearKeyframes());
    EXPECT_FALSE(setting->SetCurve(nullptr));
    EXPECT_FALSE(setting->SetCurvePointType(TimeKey(1.0), 2));
    EXPECT_FALSE(setting->SetKeyframeInterpolation(TimeKey(1.0), 240));
    EXPECT_FALSE(setting->ShiftKeyframes(TimeKey(1.0)));
}

TEST(EffectSettingBase, ToStringWritesDecimal) {
    EXPECT_EQ(ToString(0), "0");
    // This is the largest unsigned 64-bit number, 2^64 - 1; passing through a signed type on the
    // way would print -1.
    EXPECT_EQ(ToString(18446744073709551615ull), "18446744073709551615");
}

}  // namespace
