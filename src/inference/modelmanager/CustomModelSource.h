#pragma once
// What a catalogue that lists the user's own models tells beyond ModelInfo: the facts of a custom
// key (scale, conventions, fixed size, reach) and why the last custom request gave nothing. The
// tiled pass, the scaling plan and the panels ask a catalogue for it by a cast.

#include <string>
#include <vector>

#include "src/inference/modelmanager/CustomModelEntry.h"

class CustomModelSource {
public:
    virtual ~CustomModelSource();
    // The facts of a custom key (a copy: the list may change meanwhile); false for other keys.
    virtual bool customEntry(const std::string& key, CustomModelEntry& entry) const = 0;
    virtual std::vector<CustomModelEntry> customEntries() const = 0;
    virtual std::string lastRefusal() const = 0;
};
