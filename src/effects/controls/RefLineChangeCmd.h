#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "src/model/effectmodel/AttributeCommand.h"
#include "src/effects/controls/RefLineSet.h"

class GLRefLineCtrl;

// One finished edit of the reference lines: undo and redo exchange the controller's set with the one
// saved here. The command reaches its controller through a link the controller clears when it goes,
// so a command outliving its controller does nothing and answers false.
class RefLineChangeCmd : public AttributeCommand {
public:
    // What the controller and its commands share; `control` is null once the controller is gone.
    struct Link {
        std::recursive_mutex mutex;
        GLRefLineCtrl* control = nullptr;
    };

    RefLineChangeCmd(std::weak_ptr<Link> link, RefLineSet saved);
    ~RefLineChangeCmd() override;

    bool Unserialize(const rapidjson::Value& value) override;
    bool Execute(bool alreadyApplied) override;
    bool Undo() override;
    std::string GetName() override { return "RefLine Changed"; }
    std::string GetDescription() override;

    const RefLineSet& GetSaved() const { return saved; }

private:
    bool Swap();

    std::weak_ptr<Link> link;
    RefLineSet saved;
};
