#pragma once
// The preview player panel as the property panels see it. This is the small form the panels are
// built against: it holds the player facade, the selected image and its size that its owner gives
// it, and records the operations it is asked for (in order) instead of driving a preview. The
// main window's full player panel takes its place with the same operations.

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/component/UpdateInterfaceWidget.h"
#include "utils/PairF.h"

class BlockAttribute;
class Cell;
class IPlayerZELQ;
class Resource;

class NuvrelPlayerWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit NuvrelPlayerWidget(QWidget* parent = nullptr);
    ~NuvrelPlayerWidget() override;

    // Asks for a refresh of the preview; autoLoad false keeps an unfinished result from loading
    // models by itself.
    void playerTryRefresh(bool autoLoad);
    // Recomputes the super-resolution output size from the upscale settings.
    void updateScalingPipeline();
    // Upscale -1 with an incomplete custom size: the plan is updated.
    void checkCustomScale();
    // Pushes the face settings of the application into the preview's face effect.
    void applyFaceEnhanceSettings();
    bool hasResource() const;
    // The selected image's displayed width and height; (0, 0) when none.
    PairF getImageSize() const;
    std::shared_ptr<Resource> getCurResource() const { return mResource; }
    std::shared_ptr<std::vector<std::shared_ptr<BlockAttribute>>> getBlocks() const { return mBlocks; }
    // Exports the image shown in the preview (when there is one).
    void exportCurrent();
    void exportCurrentImage() { exportCurrent(); }
    // Redraws the screens and shows the view scale in the zoom display.
    void refreshViewZoom();
    void updateZoomDisplay() { refreshViewZoom(); }
    IPlayerZELQ* getPlayer() const { return mPlayer; }

    // What the owner gives this form (the full panel finds them itself).
    void setPlayer(IPlayerZELQ* player) { mPlayer = player; }
    void setCurrentImage(std::shared_ptr<Cell> cell, std::shared_ptr<Resource> resource, const PairF& size);
    std::shared_ptr<Cell> getCurrentCell() const { return mCell; }
    // The operations asked for so far, by name ("playerTryRefresh(true)", "exportCurrent", ...).
    QStringList calls() const { return mCalls; }
    void clearCalls() { mCalls.clear(); }

private:
    IPlayerZELQ* mPlayer = nullptr;
    std::shared_ptr<Cell> mCell;
    std::shared_ptr<Resource> mResource;
    PairF mImageSize;
    bool mAutoLoad = true;
    std::shared_ptr<std::vector<std::shared_ptr<BlockAttribute>>> mBlocks;
    QStringList mCalls;
};
