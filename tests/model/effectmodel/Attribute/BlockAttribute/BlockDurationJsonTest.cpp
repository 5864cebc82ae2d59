/*
 * Checks how BlockDuration is written to JSON and read back. Inputs are mostly BlockFixture values
 * turned into JSON text, sometimes damaged on purpose with Replace, then parsed and handed to
 * Unserialize. ToText turns a block back into text, and that text stands for its whole persisted
 * state: round trips compare two of them, and the refusal tests take one before the call and
 * another after it. A refused read must leave the block as it was, so those tests start from a
 * block that already holds other values.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockCurveSpeed.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "tests/model/effectmodel/Attribute/BlockAttribute/BlockTestSupport.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

using blocktest::BlockFixture;
using blocktest::LogCapture;
using blocktest::Parse;
using blocktest::Read;
using blocktest::Timed;
using blocktest::ToText;

// rapidjson keeps members in document order, so comparing this list with an expected one checks
// the order as well as the presence of the names. The value must be an object, because GetObject
// asserts on anything else.
std::vector<std::string> MemberNames(const rapidjson::Value& object) {
    std::vector<std::string> names;
    for (const auto& member : object.GetObject()) names.emplace_back(member.name.GetString());
    return names;
}

// Replaces the first occurrence of `from` in `text`.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    // Only the first match is changed, and `text` is a copy, so one good JSON string can serve
    // many cases. A missing pattern is recorded as a failure and the text comes back unchanged;
    // the guard keeps npos away from replace, which would throw std::out_of_range. ASSERT_NE is
    // not possible here because the function returns a value.
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Member order is part of the persisted form. A static block writes nine members and a timed one
// puts "curveSpeed" in front of the same nine.
TEST(BlockDurationJson, MembersComeInOrderAndStillsAscending) {
    auto still = BlockDuration::Create(TimeKey(3000.0), false, nullptr);
    rapidjson::Document staticJson = Parse(ToText(*still));
    EXPECT_EQ(MemberNames(staticJson),
              (std::vector<std::string>{"defaultDuration", "fileDuration", "validFileStart",
                                        "validFileDuration", "sourceBlockDuration", "validSourceBlockStart",
                                        "validSourceBlockDuration", "reversePlay", "frozenframes"}));
    EXPECT_EQ(staticJson["fileDuration"].GetDouble(), 0.0);
    EXPECT_EQ(staticJson["validFileDuration"].GetDouble(), 0.0);
    EXPECT_EQ(staticJson["sourceBlockDuration"].GetDouble(), 3000.0);
    EXPECT_TRUE(staticJson["frozenframes"].IsArray() && staticJson["frozenframes"].Empty());
    // The second block starts with the same length and kind, so equal text shows that the static
    // form survives a round trip.
    auto reread = BlockDuration::Create(TimeKey(3000.0), false, nullptr);
    reread->Unserialize(staticJson);
    EXPECT_EQ(ToText(*reread), ToText(*still));

    BlockFixture fixture = Timed(8000.0, 0.0, 9000.0);
    // The stills are given out of order on purpose and must be written as 2000, then 5000. The
    // values are freeze time, inserted duration, coverage start and coverage duration. Only
    // inserted time lengthens the file: 8000 + 400 + 600 = 9000, while the 100 ms of coverage adds
    // nothing to it.
    fixture.stills = {{5000.0, 400.0, 5000.0, 0.0}, {2000.0, 600.0, 2000.0, 100.0}};
    auto timed = Read(8000.0, true, fixture);
    rapidjson::Document json = Parse(ToText(*timed));
    EXPECT_EQ(MemberNames(json),
              (std::vector<std::string>{"curveSpeed", "defaultDuration", "fileDuration", "validFileStart",
                                        "validFileDuration", "sourceBlockDuration", "validSourceBlockStart",
                                        "validSourceBlockDuration", "reversePlay", "frozenframes"}));
    ASSERT_EQ(json["frozenframes"].Size(), 2u);
    EXPECT_EQ(MemberNames(json["frozenframes"][0]),
              (std::vector<std::string>{"mInsertdSourceFileTime", "mInsertedDuration",
                                        "mCoverageSourceFileTime", "mCoverageSourceFileDuration"}));
    EXPECT_EQ(json["frozenframes"][0]["mInsertdSourceFileTime"].GetDouble(), 2000.0);
    EXPECT_EQ(json["frozenframes"][0]["mCoverageSourceFileDuration"].GetDouble(), 100.0);
    EXPECT_EQ(json["frozenframes"][1]["mInsertdSourceFileTime"].GetDouble(), 5000.0);
    EXPECT_EQ(json["fileDuration"].GetDouble(), 9000.0);
    EXPECT_EQ(json["curveSpeed"]["duration"].GetDouble(), 8000.0);

    auto again = BlockDuration::Create(TimeKey(8000.0), true, nullptr);
    again->Unserialize(json);
    EXPECT_EQ(ToText(*again), ToText(*timed));
}

// Every bad input must give its exact message, name the function that refused it, and leave the
// block and its listeners untouched.
TEST(BlockDurationJson, ReaderErrorsNameTheirCauseAndChangeNothing) {
    // This base plays 1000..3000 of a 5000 ms block, and the numbers in the cases below are chosen
    // against those limits.
    const BlockFixture base = Timed(5000.0, 1000.0, 2000.0);
    const std::string good = base.Json();
    BlockFixture withStill = base;
    withStill.stills = {{2000.0, 500.0, 2000.0, 0.0}};
    const std::string still = withStill.Json();
    struct Case {
        std::string json;
        std::string message;
    };
    // The range cases break one limit each. A played duration of 4500 ends at 1000 + 4500 = 5500,
    // past 5000, and -20 would end before it starts. Coverage of 3500 from 2000 reaches 5500, past
    // the footage. An inserted duration of -500 is refused even with 900 of coverage, although the
    // two add up to a positive 400, so checking the sum alone would not be enough.
    const std::vector<Case> cases{
        {"[1]", "BlockDuration Unserialize: main is not object."},
        {Replace(good, "\"curveSpeed\":", "\"curve\":"),
         "BlockDuration Unserialize: main lost curve infomation."},
        {Replace(good, "\"validSourceBlockStart\"", "\"x\""),
         "BlockDuration Unserialize: main lost key infomation."},
        {Replace(good, "\"reversePlay\"", "\"reverse\""),
         "BlockDuration Unserialize: main lost key infomation."},
        {Replace(good, "\"frozenframes\":[]", "\"frozenframes\":[3]"),
         "BlockDuration Unserialize: frozenObj is not object."},
        {Replace(still, "\"mCoverageSourceFileDuration\"", "\"m\""),
         "BlockDuration Unserialize: frozenObj lost key infomation."},
        {Replace(good, "\"validFileStart\":1000", "\"validFileStart\":\"1000\""),
         "member \"validFileStart\" is not a number"},
        {Replace(good, "\"frozenframes\":[]", "\"frozenframes\":{}"),
         "member \"frozenframes\" is not an array"},
        {Replace(still, "\"mInsertedDuration\":500", "\"mInsertedDuration\":null"),
         "member \"mInsertedDuration\" is not a number"},
        {Replace(good, "\"framedur\":100", "\"framedur\":0"), "member \"framedur\" is not a positive number"},
        {Replace(good, "\"validFileDuration\":2000", "\"validFileDuration\":4500"),
         "BlockDuration Unserialize: played range lies outside the block."},
        {Replace(still, "\"mCoverageSourceFileDuration\":0", "\"mCoverageSourceFileDuration\":3500"),
         "BlockDuration Unserialize: frozen frame lies outside the footage."},
        {Replace(still, "\"mInsertdSourceFileTime\":2000", "\"mInsertdSourceFileTime\":-1"),
         "BlockDuration Unserialize: frozen frame lies outside the footage."},
        {Replace(
             still,
             "\"mInsertedDuration\":500,\"mCoverageSourceFileTime\":2000,\"mCoverageSourceFileDuration\":0",
             "\"mInsertedDuration\":-500,\"mCoverageSourceFileTime\":2000,\"mCoverageSourceFileDuration\":"
             "900"),
         "BlockDuration Unserialize: frozen frame lies outside the footage."},
        {Replace(good, "\"validFileDuration\":2000", "\"validFileDuration\":-20"),
         "BlockDuration Unserialize: played range lies outside the block."},
    };
    for (const Case& c : cases) {
        // The block under test differs from the input in range and stills (500..4500 and a still
        // at 1000), so a partly applied read would show up in its text.
        BlockFixture current = Timed(5000.0, 500.0, 4000.0);
        current.stills = {{1000.0, 300.0, 1000.0, 0.0}};
        auto block = Read(5000.0, true, current);
        int stretched = 0;
        // The stretch callback is set after the first read, so the counter sees only what the
        // refused read would tell.
        block->SetCallbacks(
            nullptr, [&](const StretchedInfoVec&, const StretchedInfoVec&) { ++stretched; }, nullptr);
        const std::string before = ToText(*block);
        // Only SerializationException is caught; any other exception type leaves the test body and
        // fails the test.
        try {
            block->Unserialize(Parse(c.json));
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const SerializationException& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.json;
            // The frame duration belongs to the nested curve, so that one error names the curve's
            // reader instead of the block's.
            const bool curve = c.message.find("framedur") != std::string::npos;
            EXPECT_EQ(error.Function(),
                      curve ? "BlockCurveSpeed::Unserialize" : "BlockDuration::Unserialize");
        }
        EXPECT_EQ(ToText(*block), before) << c.json;
        EXPECT_EQ(stretched, 0);
    }
}

// A still with neither inserted nor covered time would occupy nothing on the timeline.
TEST(BlockDurationJson, AStillOfNoLengthIsRefusedBeforeAnyChange) {
    auto block = Read(5000.0, true, Timed(5000.0, 1000.0, 2000.0));
    const std::string before = ToText(*block);
    // The input also reverses playback and carries a valid first still, so the checks below would
    // notice if anything was applied before the second still is refused.
    BlockFixture fixture = Timed(5000.0, 0.0, 5000.0, true);
    fixture.stills = {{1000.0, 300.0, 1000.0, 0.0}, {2000.0, 0.0, 2000.0, 0.0}};
    LogCapture log;
    EXPECT_THROW(block->Unserialize(Parse(fixture.Json())), std::runtime_error);
    EXPECT_EQ(log.Messages(LOGLEVEL_ERROR), (std::vector<std::string>{"wrong frozen frame duration"}));
    EXPECT_EQ(ToText(*block), before);
    EXPECT_FALSE(block->IsCurveSpeedReversed());
}

// Here the start or the end misses the segments altogether: -100 lies before the first one, and 0
// + -100 ends there too. Compare the -20 case above, whose end of 980 is still inside the block
// and which gets the played range message instead.
TEST(BlockDurationJson, ARangeOutsideTheSegmentsFailsItsRefreshAndChangesNothing) {
    auto block = Read(5000.0, true, Timed(5000.0, 1000.0, 2000.0));
    const std::string before = ToText(*block);
    LogCapture log;
    EXPECT_THROW(block->Unserialize(Parse(Timed(5000.0, -100.0, 2000.0).Json())), std::runtime_error);
    EXPECT_THROW(block->Unserialize(Parse(Timed(5000.0, 0.0, -100.0).Json())), std::runtime_error);
    // The two texts differ by one letter, which tells the failing start from the failing end, so
    // the spelling has to stay as it is.
    EXPECT_EQ(log.Messages(LOGLEVEL_ERROR),
              (std::vector<std::string>{"RefreshBlockDuration: Fount none valid segment.",
                                        "RefreshBlockDuration: Found none valid segment."}));
    EXPECT_EQ(ToText(*block), before);
}

// The file-time range is what counts on reading; the source-block values are worked out from it.
// The still adds 1000 to 8000, so the stored length of 1 becomes 9000.
TEST(BlockDurationJson, ReadingDerivesTheSourceBlockSideAndTellsTheSettings) {
    BlockFixture fixture = Timed(8000.0, 1000.0, 5000.0);
    fixture.validSourceBlockStart = 4321.0;  // stale: derived again from the file-time range
    fixture.sourceBlockDuration = 1.0;
    fixture.stills = {{3000.0, 1000.0, 3000.0, 0.0}};
    auto block = BlockDuration::Create(TimeKey(8000.0), true, nullptr);
    std::vector<std::pair<StretchedInfoVec, StretchedInfoVec>> received;
    block->SetCallbacks(
        nullptr,
        [&](const StretchedInfoVec& file, const StretchedInfoVec& source) {
            received.emplace_back(file, source);
        },
        nullptr);
    block->Unserialize(Parse(fixture.Json()));
    EXPECT_DOUBLE_EQ(block->GetValidSourceBlockStart().value, 1000.0);
    EXPECT_DOUBLE_EQ(block->GetPlayDuration().value, 5000.0);
    EXPECT_DOUBLE_EQ(block->GetSourceBlockDuration().value, 9000.0);
    // One read gives one notification, which carries both the file side and the source-block side.
    ASSERT_EQ(received.size(), 1u);
    const StretchedInfoVec& file = received[0].first;
    const StretchedInfoVec& source = received[0].second;
    // The single item spans the old length, 0..8000, and gives 9000 as the new one. The valid
    // range is the one just read, 1000 to 1000 + 5000 = 6000.
    ASSERT_EQ(file.infos.size(), 1u);
    EXPECT_DOUBLE_EQ(file.infos[0].start.value, 0.0);
    EXPECT_DOUBLE_EQ(file.infos[0].end.value, 8000.0);
    EXPECT_DOUBLE_EQ(file.infos[0].newDuration.value, 9000.0);
    EXPECT_FALSE(file.infos[0].frozen);
    EXPECT_DOUBLE_EQ(file.validStart.value, 1000.0);
    EXPECT_DOUBLE_EQ(file.validEnd.value, 6000.0);
    EXPECT_DOUBLE_EQ(file.duration.value, 9000.0);
    ASSERT_EQ(source.infos.size(), 1u);
    EXPECT_DOUBLE_EQ(source.infos[0].end.value, 8000.0);
    EXPECT_DOUBLE_EQ(source.infos[0].newDuration.value, 9000.0);
    EXPECT_DOUBLE_EQ(source.validStart.value, 1000.0);
    EXPECT_DOUBLE_EQ(source.validEnd.value, 6000.0);
    EXPECT_DOUBLE_EQ(source.duration.value, 9000.0);
}

TEST(BlockDurationJson, LenientMembersReadAsThePersistedFormAllows) {
    // "reversePlay" is true only as the literal true; "frozenframes" may be missing; a repeated
    // freeze time keeps the first still; integers read as numbers.
    std::string json = Timed(5000.0, 0.0, 5000.0).Json();
    json = Replace(json, "\"reversePlay\":false", "\"reversePlay\":1");
    json = Replace(json, ",\"frozenframes\":[]", "");
    auto block = BlockDuration::Create(TimeKey(5000.0), true, nullptr);
    block->Unserialize(Parse(json));
    EXPECT_FALSE(block->IsCurveSpeedReversed());
    EXPECT_TRUE(block->GetFrozenFrames().empty());

    // The second still repeats 1000 and is dropped, so the file lasts 5000 + 300 + 400 = 5700.
    // Keeping the later one would give 6300 and no longer match the played range.
    BlockFixture twice = Timed(5000.0, 0.0, 5700.0);
    twice.stills = {{1000.0, 300.0, 1000.0, 0.0}, {1000.0, 900.0, 1000.0, 0.0}, {4000.0, 400.0, 4000.0, 0.0}};
    block->Unserialize(Parse(twice.Json()));
    const std::vector<SFrozenFrame> frames = block->GetFrozenFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_DOUBLE_EQ(frames[0].duration.value, 300.0);
    EXPECT_DOUBLE_EQ(block->GetFileDuration().value, 5700.0);

    // A static block ignores "curveSpeed" and keeps stills it cannot show.
    BlockFixture staticFixture = Timed(5000.0, 0.0, 5000.0);
    // The length comes from the JSON, not from the 5000 the block is created with.
    staticFixture.sourceBlockDuration = 2500.0;
    staticFixture.validSourceBlockDuration = 2500.0;
    staticFixture.stills = {{1000.0, 300.0, 1000.0, 0.0}};
    auto still = BlockDuration::Create(TimeKey(5000.0), false, nullptr);
    still->Unserialize(Parse(staticFixture.Json()));
    EXPECT_DOUBLE_EQ(still->GetPlayDuration().value, 2500.0);
    EXPECT_DOUBLE_EQ(still->GetFileDuration().value, 0.0);
    EXPECT_EQ(still->GetFrozenFrames().size(), 1u);
    EXPECT_EQ(still->GetFileSegments().size(), 1u);
    // The played range would now end at 2000 + 2500 = 4500, past the 2500 ms source block, so the
    // read fails and the start stays at 0.
    staticFixture.validSourceBlockStart = 2000.0;
    EXPECT_THROW(still->Unserialize(Parse(staticFixture.Json())), SerializationException);
    EXPECT_DOUBLE_EQ(still->GetValidSourceBlockStart().value, 0.0);
}

}  // namespace
