#pragma once
// What the settings page and the prompt information dialog ask of the preview player: the
// selected image and two refresh requests. The main window's player implements it and hands
// itself to the application; tests give a recording double.

#include <memory>

class Resource;

class IPreviewPlayer {
public:
    virtual ~IPreviewPlayer() = default;
    // The resource of the selected image; empty when nothing is selected. Called on the GUI thread.
    virtual std::shared_ptr<Resource> getCurResource() = 0;
    virtual bool hasResource() = 0;
    // The scaling steps follow the current model settings.
    virtual void updateScalingPipeline() = 0;
    // Renders the preview again; `force` renders even when nothing seems to have changed.
    virtual void playerTryRefresh(bool force) = 0;
};
