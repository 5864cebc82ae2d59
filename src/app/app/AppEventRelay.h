#pragma once
// The application object's events object (AppEvents): repeats the application's panel signals in
// the emitting thread, and emits what a window announces on the application. Owned by it.
#include "src/app/services/AppEvents.h"

class CNuvrelApp;

class AppEventRelay : public AppEvents {
    Q_OBJECT
public:
    explicit AppEventRelay(CNuvrelApp& app);

    void announcePlayerRefrushFinish(ResourcePtr res) override;
    void announcePlayerViewRefrush() override;
    void announcePlayerSelectResChanged(CellPtr cell) override;
    void announcePlayerResolutionChanged(QSize size) override;
    void announceProCreateRefrush(BlockPtr textBlock) override;
    void announceProNeedRefrush() override;
    void announceResViewSelect(CellPtr cell) override;
    void announcePlayerResSelect(CellPtr cell) override;
    void announceResPopMenuSelect(CellPtr cell) override;
    void announceResPopMenuUnExpand() override;
    void announceProSuperLoad(std::vector<VideoAIEffect::Operation> models) override;
    void announceDelResEnabeld(bool enabled) override;
    void announcePlayerTipShow(bool show) override;
    void announceUpScalingPipeline() override;

private:
    CNuvrelApp& mApp;
};
