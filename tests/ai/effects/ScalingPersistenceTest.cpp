/*
 * Checks how a scaling pipeline is saved, restored, copied and reset. Serialize writes the request
 * and the passes as JSON, and Unserialize applies such an object to an existing pipeline or throws
 * SerializationException and leaves it as it was. The input size is not part of the JSON, so a
 * test that wants a restored plan to take effect calls Init first. Most comparisons go through one
 * text form of the whole state, which makes an unwanted change in any of its fields visible. Plan
 * tables and the shared resource that creates pipelines are covered at the end.
 */
#include <gtest/gtest.h>

#include <random>

#include "src/model/effectmodel/Effect.h"
#include "src/ai/effects/SRScalingPipeline.h"
#include "src/ai/effects/SuperResolutionAIZELQResource.h"
#include "src/ai/effects/SuperResolutionZELQAI.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/ai/effects/ScalingTestSupport.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

using scaletest::PlanText;
using scaletest::ScalingHost;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a syntax
// error the document is still returned, and the test goes on with the failure recorded.
rapidjson::Document Parse(const std::string& text) {
    rapidjson::Document document;
    EXPECT_TRUE(ParseJson(text.c_str(), document)) << text;
    return document;
}

// A rapidjson value built with a document's allocator is valid only as long as that document, so
// the document is a local that outlives the conversion to text.
std::string Text(SRScalingPipeline& pipeline) {
    rapidjson::Document document;
    return JsonToString(pipeline.Serialize(document));
}

// Everything a pipeline holds, as text: the request, the input size and both plans.
std::string State(SRScalingPipeline& pipeline) {
    // The fields are style, two-pass style, target label, resolution index, input size, pending
    // plan and committed plan, divided by bars. Sizes show six decimals because std::to_string
    // prints doubles that way. The last two fields differ when a plan was read but could not be
    // committed.
    std::string style, twoPass;
    SRSScale target;
    pipeline.GetParameters(style, target, twoPass);
    const PairF input = pipeline.GetInputSize();
    return style + "|" + twoPass + "|" + target.GetLabel() + "|" + std::to_string(target.GetResolution()) +
           "|" + std::to_string(input.x.value) + "x" + std::to_string(input.y.value) + "|" +
           PlanText(pipeline.GetPendingOperations()) + "|" + PlanText(pipeline.GetOperations());
}

// Compared character by character with the written text, so member order and the form 2.0 count.
// "Resolution" 0 means that "ModelScale" holds the ratio.
const char* const kExample =
    R"({"Category":"super_resolution","ScalingStyle":"smooth","Resolution":0,"ModelScale":2.0,)"
    R"("mScalingOperations":[{"ScalingStyle":"smooth","ScalingScale":"x2"}],"StyleFor2Pass":""})";

// The host is declared before the pipeline because the pipeline's initialiser uses it; members are
// also destroyed in reverse order, so the host outlives the fixture's own reference to the
// pipeline.
class ScalingPersistence : public ::testing::Test {
protected:
    ScalingHost kit{scaletest::kKit};
    std::shared_ptr<SRScalingPipeline> pipeline = scaletest::MakePipeline(kit.host);
};

TEST_F(ScalingPersistence, WritesThePlanAndReadsItBack) {
    ASSERT_TRUE(pipeline->Init(PairF(1000, 750), "smooth", SRSScale::FromRatio(2), ""));
    EXPECT_EQ(Text(*pipeline), kExample);

    // Into a pipeline that already has the input size: style, target, two-pass style and passes.
    auto restored = scaletest::MakePipeline(kit.host);
    // Starts with another style and two-pass style, so that finding "smooth" and an empty two-pass
    // style afterwards proves they came from the JSON.
    ASSERT_TRUE(restored->Init(PairF(1000, 750), "sharp", SRSScale::FromRatio(2), "photo"));
    restored->Unserialize(Parse(kExample));
    EXPECT_EQ(State(*restored), "smooth||x2|0|1000.000000x750.000000|smooth x2|smooth x2");
    EXPECT_EQ(Text(*restored), kExample);

    // Its own output of each mode round-trips.
    SRSScale custom;
    custom.SetCustomSize(PairF(3000, 3000));
    // The custom target has to stay last: the pipeline keeps the plan of the final round, and the
    // check after the loop looks for the custom size in its text.
    const std::vector<std::pair<SRSScale, const char*>> targets = {
        {SRSScale::FromRatio(8), "photo"}, {SRSScale::FromResolution(3), ""}, {custom, "photo"}};
    for (const auto& [target, twoPass] : targets) {
        ASSERT_TRUE(pipeline->Init(PairF(1000, 750), "smooth", target, twoPass));
        const std::string text = Text(*pipeline);
        auto copy = scaletest::MakePipeline(kit.host);
        ASSERT_TRUE(copy->Init(PairF(1000, 750), "sharp", SRSScale::FromRatio(1), ""));
        copy->Unserialize(Parse(text));
        // The state is compared as well as the text, because the text holds neither the input size
        // nor the pending plan.
        EXPECT_EQ(State(*copy), State(*pipeline)) << text;
        EXPECT_EQ(Text(*copy), text);
    }
    // The custom size is written as such.
    EXPECT_NE(Text(*pipeline).find(R"("CustomSizeX":3000,"CustomSizeY":3000,"mScalingOperations")"),
              std::string::npos);

    // Older writers' "styleIndex"/"scaleIndex" are accepted.
    auto older = scaletest::MakePipeline(kit.host);
    // Ratio 1 is only a starting point; the x4 pass found below can come only from the JSON.
    ASSERT_TRUE(older->Init(PairF(100, 100), "smooth", SRSScale::FromRatio(1), ""));
    older->Unserialize(Parse(
        R"({"Category":"super_resolution","ScalingStyle":"smooth","Resolution":0,"ModelScale":4,)"
        R"("mScalingOperations":[{"ScalingStyle":"smooth","ScalingScale":"x4","styleIndex":0,"scaleIndex":2}]})"));
    EXPECT_EQ(PlanText(older->GetOperations()), "smooth x4");
}

// From the second Init on, the steps build on each other: each object is applied to the state the
// one before it left, so reordering them changes the expected texts.
TEST_F(ScalingPersistence, ReadsWhatThePlanObjectAllows) {
    // Without an input size the target is cleared and an incomplete plan is not committed.
    pipeline->Unserialize(Parse(kExample));
    // The pass read from the JSON stays in the pending field while the committed field is empty.
    // The label x1 is that of a cleared target, not the ratio 2 that was read.
    EXPECT_EQ(State(*pipeline), "smooth||x1|0|0.000000x0.000000|smooth x2|");

    // "Resolution": 0 with "ModelScale": 2.0 sets ratio 2.
    ASSERT_TRUE(pipeline->Init(PairF(100, 100), "smooth", SRSScale::FromRatio(1), ""));
    pipeline->Unserialize(
        Parse(R"({"Category":"super_resolution","ScalingStyle":"smooth","Resolution":0,"ModelScale":2.0})"));
    EXPECT_EQ(State(*pipeline), "smooth||x2|0|100.000000x100.000000||");
    // The old plan no longer realises the request: the next binding plans anew.
    EXPECT_EQ(pipeline->CurrentOperations(-1, scaletest::RoomyHost(), PairF(100, 100)).size(), 1u);
    EXPECT_EQ(State(*pipeline), "smooth||x2|0|100.000000x100.000000|smooth x2|smooth x2");
    // A resolution index.
    pipeline->Unserialize(
        Parse(R"({"Category":"super_resolution","ScalingStyle":"smooth","Resolution":3,"ModelScale":4.0})"));
    // With a resolution index other than 0 the "ModelScale" of 4.0 is not taken as a ratio: the
    // label is 4k, not x4.
    EXPECT_EQ(State(*pipeline), "smooth||4k|3|100.000000x100.000000||");
    // "CustomSizeX" alone falls back to "Resolution"/"ModelScale".
    pipeline->Unserialize(Parse(
        R"({"Category":"super_resolution","ScalingStyle":"photo","CustomSizeX":500,"Resolution":0,"ModelScale":4.0})"));
    // The width of 500 has no effect without its height, and ratio 4 is used.
    EXPECT_EQ(State(*pipeline), "photo||x4|0|100.000000x100.000000||");
    // Without a target, style is still taken; without "Category" nothing is.
    pipeline->Unserialize(
        Parse(R"({"Category":"super_resolution","ScalingStyle":"sharp","StyleFor2Pass":"photo"})"));
    // The target x4 is the one left by the previous object, since this one names none.
    EXPECT_EQ(State(*pipeline), "sharp|photo|x4|0|100.000000x100.000000||");
    pipeline->Unserialize(Parse(R"({"ScalingStyle":"smooth"})"));
    EXPECT_EQ(State(*pipeline), "sharp|photo|x4|0|100.000000x100.000000||");
    // A pass element without its members keeps the pass list as it was.
    pipeline->Unserialize(Parse(R"({"Category":"super_resolution","ScalingStyle":"smooth","Resolution":0,)"
                                R"("ModelScale":2,"mScalingOperations":[{"ScalingStyle":"smooth"}]})"));
    // Unlike the malformed values in the next test, a missing member is no error here: style and
    // ratio are taken and only the passes are skipped. The two-pass style "photo" survives because
    // the object does not mention it.
    EXPECT_EQ(State(*pipeline), "smooth|photo|x2|0|100.000000x100.000000||");
}

TEST_F(ScalingPersistence, RefusesMalformedObjectsAndChangesNothing) {
    // Ratio 8 differs from the ratio 2 in many of the cases below, so a target applied before the
    // bad member was noticed would show up as x2.
    ASSERT_TRUE(pipeline->Init(PairF(1000, 750), "smooth", SRSScale::FromRatio(8), "photo"));
    const std::string before = State(*pipeline);
    // A valid beginning shared by most cases, so that the refusal must come from the member added
    // after it.
    const std::string head = R"("Category":"super_resolution","ScalingStyle":"smooth")";
    struct Case {
        std::string json;
        const char* member;
    };
    // Each case pairs an object with the member its message must name. The numbers fail in
    // different ways: 3 is not among the ratios 1, 2, 4 and 8 that this host's scales allow, 2.5
    // is not whole, and 1e300 does not fit an integer.
    const std::vector<Case> cases = {
        {"[]", "pipeline"},
        {R"({"Category":5,"ScalingStyle":"smooth"})", "Category"},
        {R"({"Category":"super_resolution","ScalingStyle":null})", "ScalingStyle"},
        {"{" + head + R"(,"Resolution":0,"ModelScale":3})", "ModelScale"},
        {"{" + head + R"(,"Resolution":0,"ModelScale":1e300})", "ModelScale"},
        {"{" + head + R"(,"Resolution":0,"ModelScale":2.5})", "ModelScale"},
        {"{" + head + R"(,"Resolution":0,"ModelScale":"2"})", "ModelScale"},
        {"{" + head + R"(,"Resolution":"0","ModelScale":2})", "Resolution"},
        {"{" + head + R"(,"Resolution":1e300,"ModelScale":2})", "Resolution"},
        {"{" + head + R"(,"CustomSizeX":-4,"CustomSizeY":100})", "CustomSizeX"},
        {"{" + head + R"(,"CustomSizeX":100,"CustomSizeY":1e300})", "CustomSizeY"},
        {"{" + head + R"(,"CustomSizeX":100,"CustomSizeY":true})", "CustomSizeY"},
        {"{" + head + R"(,"Resolution":0,"ModelScale":2,"mScalingOperations":{}})", "mScalingOperations"},
        {"{" + head +
             R"(,"Resolution":0,"ModelScale":2,"mScalingOperations":[{"ScalingStyle":"smooth","ScalingScale":2}]})",
         "ScalingScale"},
        {"{" + head +
             R"(,"Resolution":0,"ModelScale":2,"mScalingOperations":[{"ScalingStyle":"smooth","ScalingScale":"x99999"}]})",
         "ScalingScale"},
        {"{" + head +
             R"(,"Resolution":0,"ModelScale":2,"mScalingOperations":[{"ScalingStyle":"smooth","ScalingScale":"x2","styleIndex":"a"}]})",
         "styleIndex"},
        {"{" + head + R"(,"Resolution":0,"ModelScale":2,"StyleFor2Pass":1})", "StyleFor2Pass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            pipeline->Unserialize(Parse(c.json));
            // This only records a failure and throws nothing, so the state is still compared and
            // the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const SerializationException& error) {
            // The quotes are part of the search, so a longer name that merely contains the
            // member's name does not match.
            EXPECT_NE(std::string(error.what()).find(std::string("\"") + c.member + "\""), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(State(*pipeline), before);
    }
}

// Members of a saved pipeline replaced by values of every kind, from a fixed seed: each object is
// accepted or refused with SerializationException (nothing else escapes), and a refused one
// changes nothing.
TEST_F(ScalingPersistence, MutatedObjectsAreAcceptedOrRefusedCleanly) {
    const std::vector<std::string> names = {"Category",      "ScalingStyle",      "CustomSizeX",
                                            "CustomSizeY",   "Resolution",        "ModelScale",
                                            "StyleFor2Pass", "mScalingOperations"};
    // Ready-made JSON fragments, placed in the object unchanged, which is why the strings carry
    // their own quotes. Among the numbers, 5 is one past the last resolution index, 16 is above
    // the largest ratio, and 4294967296 is 2^32, one more than 32 bits can hold.
    const std::vector<std::string> values = {
        "null",
        "true",
        "0",
        "-1",
        "1",
        "2",
        "3",
        "4",
        "5",
        "8",
        "16",
        "2.5",
        "1e300",
        "-1e300",
        "4294967296",
        "\"\"",
        "\"smooth\"",
        "\"x2\"",
        "[]",
        "{}",
        "[{}]",
        "[1]",
        R"([{"ScalingStyle":"smooth","ScalingScale":"x2"}])",
        R"([{"ScalingStyle":"","ScalingScale":""}])",
        R"([{"ScalingStyle":"smooth","ScalingScale":"x4","styleIndex":1,"scaleIndex":2}])"};
    // The C++ standard fixes the output of mt19937 for a given seed but not that of the
    // distribution classes. Taking remainders directly therefore keeps the sequence of numbers the
    // same across standard libraries.
    std::mt19937 random(20261214);
    for (int round = 0; round < 300; ++round) {
        // Every round starts from the same state, so an object accepted earlier cannot influence
        // the next one.
        ASSERT_TRUE(pipeline->Init(PairF(640, 480), "smooth", SRSScale::FromRatio(2), "photo"));
        std::string text = "{";
        for (const std::string& name : names) {
            // Leaves out about a third of the members, so that missing ones are tried along with
            // wrong ones.
            if (random() % 3 == 0) continue;
            // The text is longer than the opening brace only once a member has been written, so no
            // comma comes before the first one.
            if (text.size() > 1) text += ",";
            text += "\"" + name + "\":" + values[random() % values.size()];
        }
        text += "}";
        SCOPED_TRACE(text);
        const std::string before = State(*pipeline);
        try {
            pipeline->Unserialize(Parse(text));
            // Whatever was accepted writes back.
            (void)Text(*pipeline);
        } catch (const SerializationException&) {
            // Only this exception type is caught; any other would leave the test body and fail the
            // test.
            EXPECT_EQ(State(*pipeline), before);
        }
    }
}

TEST_F(ScalingPersistence, PlanTablesKeepTheFirstEntryOfAKey) {
    // The comparator is given the address of the host, so the host has to outlive the table.
    SRScalingPipeline::DefaultQueueMap table(SRScalingPipeline::DefaultQueueLess{&kit.host});
    // The third entry has the key of the first, photo at ratio 2, but an empty pass list. Three
    // entries thus give a table of two, and the lookup below must find the first entry's two
    // passes.
    const std::string text =
        R"([{"Category":"super_resolution","ScalingStyle":"photo","Resolution":0,"ModelScale":2,)"
        R"("mScalingOperations":[{"ScalingStyle":"photo","ScalingScale":"x1"},{"ScalingStyle":"smooth","ScalingScale":"x2"}]},)"
        R"({"Category":"super_resolution","ScalingStyle":"smooth","Resolution":0,"ModelScale":2,)"
        R"("mScalingOperations":[{"ScalingStyle":"smooth","ScalingScale":"x2"}]},)"
        R"({"Category":"super_resolution","ScalingStyle":"photo","Resolution":0,"ModelScale":2,"mScalingOperations":[]}])";
    SRScalingPipeline::UnserializePlanTable(Parse(text), table);
    ASSERT_EQ(table.size(), 2u);
    // Key order follows the style list: smooth before photo.
    EXPECT_EQ(table.begin()->first.style, "smooth");
    const auto photo = table.find({"super_resolution", "photo", SRSScale::FromRatio(2)});
    // Must be an ASSERT, because the next line would otherwise dereference the end iterator.
    ASSERT_NE(photo, table.end());
    EXPECT_EQ(PlanText(photo->second), "photo x1, smooth x2");
    rapidjson::Document document;
    // The entries come out in key order and not in the order they were read, and the ratio read as
    // 2 is written as 2.0.
    EXPECT_EQ(
        JsonToString(SRScalingPipeline::SerializePlanTable(document, table)),
        R"([{"Category":"super_resolution","ScalingStyle":"smooth","Resolution":0,"ModelScale":2.0,)"
        R"("mScalingOperations":[{"ScalingStyle":"smooth","ScalingScale":"x2"}]},)"
        R"({"Category":"super_resolution","ScalingStyle":"photo","Resolution":0,"ModelScale":2.0,)"
        R"("mScalingOperations":[{"ScalingStyle":"photo","ScalingScale":"x1"},{"ScalingStyle":"smooth","ScalingScale":"x2"}]}])");

    // Refused tables leave the table as it was.
    for (const char* bad : {R"({})", R"([1])", R"([{"ScalingStyle":"smooth"}])",
                            R"([{"Category":"a","ScalingStyle":"s"},{"Category":"b","ScalingStyle":"s"}])"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(SRScalingPipeline::UnserializePlanTable(Parse(bad), table), SerializationException);
        // The table still holds the two entries from above, so a refused text neither clears it
        // nor adds to it.
        EXPECT_EQ(table.size(), 2u);
    }
}

TEST_F(ScalingPersistence, ResetCopyAndClone) {
    // Reset returns whether there was anything to clear: false on an empty pipeline, and false
    // again on the second of two calls further down.
    EXPECT_FALSE(pipeline->Reset(nullptr));
    ASSERT_TRUE(pipeline->Init(PairF(100, 80), "smooth", SRSScale::FromRatio(8), "photo"));
    // Models are attached before cloning, since the checks below ask whether the clone gets them
    // too.
    scaletest::Bind(*pipeline, kit.host, PairF(100, 80));

    auto clone = std::dynamic_pointer_cast<SRScalingPipeline>(pipeline->Clone(nullptr));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(State(*clone), State(*pipeline));
    // The inner effect is the clone's own object, while the models and the resource are the same
    // objects in both.
    EXPECT_NE(clone->GetSuperResolutionEffect(), pipeline->GetSuperResolutionEffect());
    EXPECT_TRUE(clone->IsModelsReady());  // models are shared
    EXPECT_EQ(clone->GetOperations()[1].model, pipeline->GetOperations()[1].model);
    EXPECT_EQ(clone->GetResource(), pipeline->GetResource());

    // Another effect class: nothing copied.
    auto other = std::make_shared<SuperResolutionZELQAI>(std::make_shared<SuperResolutionAIZELQResource>(),
                                                         nullptr, kit.host);
    auto fresh = scaletest::MakePipeline(kit.host);
    // CopyFrom takes state only from another scaling pipeline; for a different effect it returns
    // false and the target stays empty.
    EXPECT_FALSE(fresh->CopyFrom(other));
    EXPECT_EQ(State(*fresh), "||x1|0|0.000000x0.000000||");
    EXPECT_TRUE(fresh->CopyFrom(pipeline));
    EXPECT_EQ(State(*fresh), State(*pipeline));

    EXPECT_TRUE(pipeline->Reset(nullptr));
    EXPECT_EQ(State(*pipeline), "||x1|0|0.000000x0.000000||");
    EXPECT_FALSE(pipeline->IsModelsReady());
    EXPECT_FALSE(pipeline->Reset(nullptr));
    EXPECT_EQ(State(*clone), State(*fresh));  // the copies keep their own state

    // This pipeline lives on the stack with no shared_ptr owning it, so Clone throws. A pipeline
    // that is to be cloned has to be created through a shared_ptr.
    SRScalingPipeline loose(pipeline->GetResource(), nullptr, kit.host);
    EXPECT_THROW(loose.Clone(nullptr), std::bad_weak_ptr);
}

TEST(ScalingPipelineResource, MakesPipelinesOnOneSharedResource) {
    auto first = SRScalingPipeline::Create();
    auto second = SRScalingPipeline::Create();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    // Separate calls give separate pipelines, but both point to one resource.
    EXPECT_EQ(first->GetResource(), second->GetResource());
    EXPECT_EQ(first->GetId(), "SRScalingPipeline");
    auto resource = std::dynamic_pointer_cast<SRScalingPipelineResource>(first->GetResource());
    ASSERT_NE(resource, nullptr);
    // The resource stands for no media: it loads nothing and offers neither a stream nor a
    // decoder. Its use here is to create pipelines.
    EXPECT_FALSE(resource->IsMediaSource());
    EXPECT_FALSE(resource->Load("/tmp/anything.png"));
    EXPECT_EQ(resource->GetVideoStream(), nullptr);
    EXPECT_EQ(resource->CreateDecoder(), nullptr);
    auto made = std::dynamic_pointer_cast<SRScalingPipeline>(resource->CreateEffect(nullptr));
    ASSERT_NE(made, nullptr);
    // The new pipeline refers back to the resource that made it, which requires that resource to
    // be owned by a shared_ptr; the unowned one below throws for lack of it.
    EXPECT_EQ(made->GetResource(), resource);
    SRScalingPipelineResource unowned;
    EXPECT_THROW(unowned.CreateEffect(nullptr), std::bad_weak_ptr);
}

}  // namespace
