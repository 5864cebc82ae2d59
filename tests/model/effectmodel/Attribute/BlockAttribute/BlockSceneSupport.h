/*
 * Builds a block from effects upwards and collects the events its edits send, so a test can check
 * both the resulting values and the announcements. Scene makes the effects, puts them into
 * attributes, subscribes its recorder and creates the block last, with the same event manager.
 * Events then gather in one list that LastEvent reads, while Json and LevelOf show the present
 * state of the block. The manager knows the scene by its address, so a scene cannot be copied and
 * unsubscribes when it is destroyed.
 */
#pragma once
// Real timeline blocks for the block edit tests: a block around a video attribute and, when asked,
// a text attribute, each holding one test effect, with an event manager that records what it is
// sent.

#include <memory>
#include <string>
#include <vector>

#include "BlockTestSupport.h"
#include "src/model/effectmodel/TextAttribute.h"
#include "src/model/effectmodel/VideoAttribute.h"
#include "src/model/effectmodel/Attribute/AttributeEvent.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "tests/model/effectmodel/EffectTestSupport.h"
#include "src/foundation/utils/EventManagerSender.h"

namespace blockscene {

using effecttest::EffectOptions;
using effecttest::TestEffect;
using effecttest::TestEffectResource;

// Tests fill this by position, as in SceneOptions{false, false} for an untimed block without text,
// so the order of the fields matters.
struct SceneOptions {
    bool timed = false;
    bool withText = true;
    double duration = 5000.0;
    std::shared_ptr<Stream> videoStream{};
};

class Scene {
public:
    explicit Scene(const SceneOptions& options = {}) {
        fx->children = {childA, childB};
        videoEffect = fx->Make();
        video = std::make_shared<VideoAttribute>(nullptr, options.videoStream,
                                                 MediaAttribute::EffectList{videoEffect}, nullptr);
        BlockAttribute::AttributeList attributes{video};
        // Without text, both textEffect and text stay null, and such a test must not touch them.
        if (options.withText) {
            textEffect = fx->Make();
            text = std::make_shared<TextAttribute>(nullptr, nullptr, MediaAttribute::EffectList{textEffect},
                                                   nullptr);
            attributes.push_back(text);
        }
        // Subscribing before the block is created means that an event sent during creation would
        // be counted too.
        events->Add(&Record, this, "block scene");
        block =
            BlockAttribute::CreateWithDuration(events, TimeKey(options.duration), options.timed, attributes);
    }
    // A copy would share the manager while the callback still pointed at the first scene. Deleting
    // the copy also rules out moves.
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    // The manager is shared and can outlive the scene; a callback left behind would write into a
    // destroyed object.
    ~Scene() { events->RemoveByUserData(this); }

    std::string Json() { return blocktest::ToText(*block); }
    std::shared_ptr<AttributeEvent> LastEvent() const {
        return received.empty() ? nullptr : std::dynamic_pointer_cast<AttributeEvent>(received.back());
    }

    std::shared_ptr<TestEffectResource> fx = std::make_shared<TestEffectResource>("fx");
    std::shared_ptr<TestEffectResource> childA = std::make_shared<TestEffectResource>("childA");
    std::shared_ptr<TestEffectResource> childB = std::make_shared<TestEffectResource>("childB");
    std::shared_ptr<TestEffect> videoEffect;
    std::shared_ptr<TestEffect> textEffect;
    std::shared_ptr<VideoAttribute> video;
    std::shared_ptr<TextAttribute> text;
    std::shared_ptr<EventManagerSender> events = std::make_shared<EventManagerSender>();
    std::vector<std::shared_ptr<EventParams>> received;
    std::shared_ptr<BlockAttribute> block;

private:
    // The manager takes a plain function and a pointer, so this is static and casts back the scene
    // given to Add.
    static void Record(void* userData, std::shared_ptr<EventParams> event) {
        static_cast<Scene*>(userData)->received.push_back(std::move(event));
    }
};

// The level of the first effect of the attribute with that id (found whether attached or not).
inline int LevelOf(BlockAttribute& block, const std::string& id) {
    for (const auto& attribute : block.GetMediaAttributes()) {
        if (attribute->GetId() != id) continue;
        auto effects = attribute->GetFixedEffects();
        // The value -1, used for a missing attribute as well, cannot be confused with 0, the level
        // of an untouched or reset effect.
        if (effects.empty()) return -1;
        // The cast is unchecked, so the first effect must be a TestEffect. Time 0 is also where
        // the tests write their levels.
        return std::static_pointer_cast<TestEffect>(effects.front())->Level()->GetValue(TimeKey(0.0));
    }
    return -1;
}

}  // namespace blockscene
