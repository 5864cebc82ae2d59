/*
 * Implements the effect, resource and block that the effect tests are built from. A resource makes
 * effects and counts them, an effect sets up a fixed list of settings, and a block holds the
 * attributes and records each event sent through its manager.
 */
#include "EffectTestSupport.h"

#include <utility>

namespace effecttest {

// Level, amount and label use time modes 0, 1 and 2, so tests can tell which time record reaches
// which setting. Tests rely on the order in which they are added.
TestEffect::TestEffect(std::shared_ptr<Resource> resource, Effect* parent, const EffectOptions& options)
    : VideoBlockEffect(std::move(resource), parent), options(options) {
    auto level = std::make_shared<EffectSetting<int>>(0, TimeKey(1000.0), 0, nullptr, nullptr, nullptr, this);
    level->SetInfo("level", "", "");
    levelIndex = AddSetting(level);
    auto amount =
        std::make_shared<EffectSetting<float>>(1, TimeKey(1000.0), 0.5f, nullptr, nullptr, nullptr, this);
    amount->SetInfo("amount", "", "");
    amountIndex = AddSetting(amount);
    auto label = std::make_shared<EffectSetting<std::string>>(2, TimeKey(1000.0), std::string("plain"),
                                                              nullptr, nullptr, nullptr, this);
    label->SetInfo("label", "", "");
    labelIndex = AddSetting(label);
    if (options.withEnable) {
        auto enable =
            std::make_shared<EffectSetting<bool>>(1, TimeKey(1000.0), true, nullptr, nullptr, nullptr, this);
        enable->SetInfo("enable", "", "");
        enable->SetEffectEnableSetting(true);
        AddSetting(enable);
    }
    if (options.withGroup) {
        auto group = SettingGroup::Create(SettingGroup::kExclusive, "Pattern");
        // The empty item comes first and takes index 0, which puts level at 1, amount at 2 and
        // label at 3.
        AddEmptyItemIfExclusive(group);
        AddItemFor(group, level);
        AddItemFor(group, amount);
        AddItemFor(group, label);
        SetSettingGroup(group);
    }
}

// Constructs the copy directly instead of through Make, so the resource's created count does not
// change.
std::shared_ptr<Effect> TestEffect::Clone(Effect* parent) {
    auto copy = std::make_shared<TestEffect>(GetResource(), parent, options);
    for (const auto& child : GetChildResources()) copy->AddChildResource(child);
    copy->CopyFrom(shared_from_this());
    return copy;
}

TestEffectResource::TestEffectResource(std::string uuid, EffectOptions options) : options(options) {
    this->uuid = std::move(uuid);
}

// Uses shared_from_this, so the resource must itself be held by a shared_ptr.
std::shared_ptr<TestEffect> TestEffectResource::Make(Effect* parent) {
    auto effect = std::make_shared<TestEffect>(shared_from_this(), parent, options);
    for (const auto& child : children) effect->AddChildResource(child);
    ++created;
    return effect;
}

std::shared_ptr<Effect> TestEffectResource::CreateEffect(std::shared_ptr<BlockDuration>) {
    return Make();
}

namespace {
// The user data is the block that registered itself in its constructor.
void Record(void* userData, std::shared_ptr<EventParams> event) {
    static_cast<TestBlock*>(userData)->received.push_back(std::move(event));
}
}  // namespace

TestBlock::TestBlock(const AttributeList& attributes)
    : TestBlock(std::make_shared<EventManagerSender>(), attributes) {}

// The base class is initialized first and gets a copy of the manager; only then may it be moved
// into events.
TestBlock::TestBlock(std::shared_ptr<EventManagerSender> manager, const AttributeList& attributes)
    : BlockAttribute(manager, BlockDuration::Create(TimeKey(1000.0), false, nullptr), attributes),
      events(std::move(manager)) {
    events->Add(&Record, this, "test block");
}

TestBlock::~TestBlock() {
    // The manager is shared and can outlive the block, so the raw pointer registered with it has
    // to go first.
    events->RemoveByUserData(this);
}

}  // namespace effecttest
