#pragma once
// The change event that effects and their commands post to a block's event manager: which media
// attribute and effect changed and what the change may touch (the timeline block, the data
// organisation, the on-canvas controls).

#include <memory>
#include <string>

#include "src/foundation/utils/EventParams.h"

class Effect;

class AttributeEvent : public EventParams {
public:
    AttributeEvent() = default;
    ~AttributeEvent() override;

    // Sets the three affect flags; the block flag is left alone.
    void SetAllAffected();
    // The effect's media attribute id and id, and every affect flag one of its settings has.
    void CollectFromEffect(const std::shared_ptr<Effect>& effect);

    std::string attributeId;
    std::string effectId;
    std::string extra;
    bool affectTimelineBlock = false;
    bool affectDataOrgnization = false;
    bool affectGLCtrlGraph = false;
    // Set by the block duration's commands.
    bool affectBlockDuration = false;
};
