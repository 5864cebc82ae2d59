/*
 * Checks two small contracts: the callback channel through which a plug-in asks its host for
 * services, and the undoable command base. The host queries share one registered callback set, so
 * their order matters: first none, then one that answers, a replacement, one that throws, and
 * finally null.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "utils/CBaseCommand.h"
#include "utils/HostServices.h"

namespace {

// Copies the number behind host into param, so a result of 42 proves that both pointers came
// through unchanged.
int32_t ServiceA(const char* name, void* param, void* host) {
    if (std::strcmp(name, "GetAnswer") != 0) return -1;
    *static_cast<int*>(param) = *static_cast<int*>(host);
    return 0;
}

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
    EXPECT_EQ(QueryHost("Unknown", &answer), -1);

    PluginHostInterface second = first;
    second.InvokeService = ServiceB;
    SetHostCallbacks(&second);  // the last call wins
    EXPECT_EQ(QueryHost("GetAnswer", &answer), 7);

    second.InvokeService = ServiceThrows;
    // Registered again after the function was changed, so the test does not depend on whether the
    // channel keeps a copy.
    SetHostCallbacks(&second);
    // The exception must not reach the caller; it turns into the same -1 as an unknown name.
    EXPECT_EQ(QueryHost("GetAnswer", &answer), -1);

    SetHostCallbacks(nullptr);
    EXPECT_EQ(QueryHost("GetAnswer", &answer), -1);
}

class RenameCommand : public CBaseCommand {
public:
    // Takes the old text at construction, so the command has to be made before the change it
    // should undo.
    explicit RenameCommand(std::string& target) : target(target), before(target) {}
    bool Execute(bool alreadyApplied) override {
        // True means the change is already in place; false is the redo path and makes it again.
        if (!alreadyApplied) target = "after";
        return true;
    }
    bool Undo() override {
        target = before;
        return true;
    }
    std::string GetName() override { return "RenameCmd"; }
    std::string GetDescription() override { return GetName(); }

private:
    std::string& target;
    std::string before;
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

}  // namespace
