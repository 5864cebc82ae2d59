/*
 * Logs each requested operation by name in mCalls and acts on three of them: a refresh announces
 * the current resource through the application object, an export hands it the current cell, and a
 * zoom refresh redraws the player. The cell, resource and size they work with arrive together
 * through setCurrentImage.
 */
#include "ui/MainWindow/NuvrelPlayerWidget.h"

#include <vector>

#include "app/CNuvrelApp.h"
#include "player/IPlayerZELQ.h"

NuvrelPlayerWidget::NuvrelPlayerWidget(QWidget* parent)
    : UpdateInterfaceWidget(parent), mBlocks(std::make_shared<std::vector<std::shared_ptr<BlockAttribute>>>()) {}

NuvrelPlayerWidget::~NuvrelPlayerWidget() = default;

void NuvrelPlayerWidget::playerTryRefresh(bool autoLoad) {
    mAutoLoad = autoLoad;
    mCalls << QStringLiteral("playerTryRefresh(%1)").arg(autoLoad ? "true" : "false");
    // Emitted even when no resource is set, so receivers must expect a null pointer.
    if (CNuvrelApp* app = CNuvrelApp::instance()) emit app->sendPlayerRefrushFinish(mResource);
}

void NuvrelPlayerWidget::updateScalingPipeline() {
    mCalls << QStringLiteral("updateScalingPipeline");
}

void NuvrelPlayerWidget::checkCustomScale() {
    mCalls << QStringLiteral("checkCustomScale");
}

void NuvrelPlayerWidget::applyFaceEnhanceSettings() {
    mCalls << QStringLiteral("applyFaceEnhanceSettings");
}

bool NuvrelPlayerWidget::hasResource() const {
    // Either pointer is enough, so a true result does not promise a cell; exportCurrent checks
    // mCell itself.
    return mResource != nullptr || mCell != nullptr;
}

PairF NuvrelPlayerWidget::getImageSize() const {
    // A size given along with two null pointers is stored but not reported.
    return hasResource() ? mImageSize : PairF();
}

void NuvrelPlayerWidget::exportCurrent() {
    mCalls << QStringLiteral("exportCurrent");
    if (!mCell) return;
    if (CNuvrelApp* app = CNuvrelApp::instance()) app->startExport({mCell}, true);
}

void NuvrelPlayerWidget::refreshViewZoom() {
    mCalls << QStringLiteral("refreshViewZoom");
    if (mPlayer) mPlayer->RefreshScreen();
}

void NuvrelPlayerWidget::setCurrentImage(std::shared_ptr<Cell> cell, std::shared_ptr<Resource> resource,
                                         const PairF& size) {
    mCell = std::move(cell);
    mResource = std::move(resource);
    mImageSize = size;
}
