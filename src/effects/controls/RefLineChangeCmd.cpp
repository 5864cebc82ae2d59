/*
 * Undoes and redoes by exchange: Execute and Undo both run Swap, which leaves the replaced set in
 * the command for the opposite step.
 */
#include "src/effects/controls/RefLineChangeCmd.h"

#include "src/effects/controls/GLRefLineCtrl.h"

RefLineChangeCmd::RefLineChangeCmd(std::weak_ptr<Link> link, RefLineSet saved)
    : AttributeCommand(nullptr, nullptr, ""), link(std::move(link)), saved(std::move(saved)) {}

RefLineChangeCmd::~RefLineChangeCmd() = default;

bool RefLineChangeCmd::Unserialize(const rapidjson::Value&) {
    return true;
}

bool RefLineChangeCmd::Execute(bool alreadyApplied) {
    // The edit is already in place; swapping now would bring the old set back.
    if (alreadyApplied) return true;
    return Swap();
}

bool RefLineChangeCmd::Undo() {
    return Swap();
}

std::string RefLineChangeCmd::GetDescription() {
    return GetName() + name;
}

bool RefLineChangeCmd::Swap() {
    const std::shared_ptr<Link> shared = link.lock();
    if (!shared) return false;
    // Held across the null test and the exchange.
    std::lock_guard lock(shared->mutex);
    if (!shared->control) return false;
    shared->control->ExchangeSet(saved);
    return true;
}
