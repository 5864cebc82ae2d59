/*
 * Drives two utilities through small fakes: the host service channel, with C functions that
 * answer, refuse or throw, and the command base class, with a command that renames a text.
 * QueryHost takes no handle, so the channel is state shared by the whole process. Both channel
 * cases therefore install their own tables and end by setting null, and the first one has to find
 * the channel still empty. The command cases go from execute and undo through the base to saving,
 * loading into another command and malformed input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include <rapidjson/document.h>

#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/CBaseCommand.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

// Copies the int behind host into the int behind param, so an answer of 42 or 5 proves that both
// pointers came through the channel unchanged. For the known name both must point to an int.
int32_t ServiceA(const char* name, void* param, void* host) {
    if (std::strcmp(name, "GetAnswer") != 0) return -1;
    *static_cast<int*>(param) = *static_cast<int*>(host);
    return 0;
}

// 7 is a code that neither ServiceA nor a failed query gives, so the result shows which table is
// installed.
int32_t ServiceB(const char*, void*, void*) {
    return 7;
}

int32_t ServiceThrows(const char*, void*, void*) {
    throw std::runtime_error("service failed");
}

TEST(HostServices, ChannelLifecycle) {
    int answer = 0;
    EXPECT_EQ(QueryHost("GetAnswer", &answer), -1);  // before any plug-in initialisation

    int hostValue = 42;
    PluginHostInterface first;
    first.host = &hostValue;
    first.major = 1;
    first.InvokeService = ServiceA;
    SetHostCallbacks(&first);
    EXPECT_EQ(QueryHost("GetAnswer", &answer), 0);
    EXPECT_EQ(answer, 42);
    // Here -1 is ServiceA's own refusal of the name; the later -1 results come from the channel
    // itself.
    EXPECT_EQ(QueryHost("Unknown", &answer), -1);

    // The copy keeps host and major, so the two tables differ in the function alone.
    PluginHostInterface second = first;
    second.InvokeService = ServiceB;
    SetHostCallbacks(&second);  // the last call wins
    EXPECT_EQ(QueryHost("GetAnswer", &answer), 7);

    // The exception has to end inside QueryHost and come out as -1. The table is handed over again
    // after the change, so the case does not depend on whether the channel keeps a pointer or a
    // copy.
    second.InvokeService = ServiceThrows;
    SetHostCallbacks(&second);
    EXPECT_EQ(QueryHost("GetAnswer", &answer), -1);

    SetHostCallbacks(nullptr);
    EXPECT_EQ(QueryHost("GetAnswer", &answer), -1);
}

// A host that goes away takes itself out of the channel, and only itself.
TEST(HostServices, ForgettingAHostClearsTheChannelOnlyWhenItHoldsThatHost) {
    int hostValue = 5;
    int otherHost = 6;
    PluginHostInterface table;
    table.host = &hostValue;
    table.InvokeService = ServiceA;
    SetHostCallbacks(&table);
    int answer = 0;
    // The host pointer is what gets compared: another address leaves ServiceA in place, and 5 is
    // still read.
    ForgetHostCallbacks(&otherHost);
    EXPECT_EQ(QueryHost("GetAnswer", &answer), 0);
    EXPECT_EQ(answer, 5);
    ForgetHostCallbacks(&hostValue);
    EXPECT_EQ(QueryHost("GetAnswer", &answer), -1);
    SetHostCallbacks(nullptr);
}

// Sets a text to "after" and back; its JSON form {"before": text, "after": text} is enough to
// undo and redo it after a reload.
class RenameCommand : public CBaseCommand {
public:
    // The target is held by reference and must outlive the command. Its text at this moment is
    // what Undo returns to, so the command has to be built before the change is made.
    explicit RenameCommand(std::string& target) : target(target), before(target) {}
    bool Execute(bool alreadyApplied) override {
        if (!alreadyApplied) target = after;
        return true;
    }
    bool Undo() override {
        target = before;
        return true;
    }
    std::string GetName() override { return "RenameCmd"; }
    std::string GetDescription() override { return GetName(); }

    rapidjson::Value Serialize(rapidjson::Document& document) override {
        rapidjson::Value value(rapidjson::kObjectType);
        value.AddMember("before", rapidjson::Value(before.c_str(), document.GetAllocator()),
                        document.GetAllocator());
        value.AddMember("after", rapidjson::Value(after.c_str(), document.GetAllocator()),
                        document.GetAllocator());
        return value;
    }
    bool Unserialize(const rapidjson::Value& value) override {
        // Both members are checked before either is assigned, so a refused value leaves the former
        // state whole.
        if (!value.IsObject() || !value.HasMember("before") || !value["before"].IsString() ||
            !value.HasMember("after") || !value["after"].IsString()) {
            throw SerializationException("value lost key information",
                                         BV_ORIGIN("RenameCommand::Unserialize"));
        }
        before = value["before"].GetString();
        after = value["after"].GetString();
        return true;
    }

private:
    std::string& target;
    std::string before;
    std::string after = "after";
};

TEST(CBaseCommand, ExecuteUndoRedoThroughTheBase) {
    std::string text = "before";
    std::unique_ptr<CBaseCommand> command = std::make_unique<RenameCommand>(text);
    text = "after";  // the control made the change itself
    EXPECT_TRUE(command->Execute(true));
    EXPECT_EQ(text, "after");
    EXPECT_TRUE(command->Undo());
    EXPECT_EQ(text, "before");
    EXPECT_TRUE(command->Execute(false));
    EXPECT_EQ(text, "after");
    EXPECT_EQ(command->GetDescription(), "RenameCmd");
}

TEST(CBaseCommand, SavedCommandUndoesAndRedoesAfterALoad) {
    testsupport::TempFolder temp;
    const std::string path = temp / "command.json";
    std::string text = "before";
    std::unique_ptr<CBaseCommand> command = std::make_unique<RenameCommand>(text);
    EXPECT_EQ(command->ToJsonString(), R"({"before":"before","after":"after"})");
    command->Save(path);

    // Another command over another text takes its whole state from the file.
    std::string other = "unrelated";
    std::unique_ptr<CBaseCommand> loaded = std::make_unique<RenameCommand>(other);
    loaded->Load(path);
    // Undo then gives "before" and not "unrelated", which shows that the load replaced the text
    // captured at construction.
    EXPECT_TRUE(loaded->Execute(false));
    EXPECT_EQ(other, "after");
    EXPECT_TRUE(loaded->Undo());
    EXPECT_EQ(other, "before");

    // A held command is persisted through the base alone.
    SerializationBase& base = *loaded;
    EXPECT_EQ(base.ToJsonString(), command->ToJsonString());
}

TEST(CBaseCommand, MalformedJsonLeavesTheCommandAsItWas) {
    std::string text = "before";
    RenameCommand command(text);
    // The first two are well-formed JSON that Unserialize refuses; the last two, cut off and
    // empty, are not JSON at all.
    const char* inputs[] = {R"({"before":3,"after":"x"})", R"(["before","after"])", "{", ""};
    for (const char* input : inputs) {
        EXPECT_THROW(command.Parse(input), SerializationException) << input;
    }
    EXPECT_EQ(command.ToJsonString(), R"({"before":"before","after":"after"})");
}

}  // namespace
