// The application's text block services: adding a block to the current image and removing one.

#include <algorithm>

#include "app/CNuvrelApp.h"
#include "player/IPlayerZELQ.h"
#include "ui/MainWindow/NuvrelPlayerWidget.h"
#include "utils/Logging.h"

// Adds a text block to the player's image and takes one out. Both methods reach the block list
// through the player widget and return quietly without it. After the change they refresh the
// player and emit the new block, or the first one left after a removal.
void CNuvrelApp::refreshPlayer() {
    NuvrelPlayerWidget* panel = getPlayerWidget();
    IPlayerZELQ* player = panel ? panel->getPlayer() : nullptr;
    auto blocks = panel ? panel->getBlocks() : nullptr;
    if (!player || !blocks) return;
    BlockPtr block = player->CreateTextBlock();
    if (!block) {
        LOG_WARN("The player made no text block; nothing is added");
        return;
    }
    blocks->push_back(block);
    panel->playerTryRefresh(true);
    emit sendproCreateRefrush(block);
}

void CNuvrelApp::refreshPlayerTextBlocks(BlockPtr block) {
    NuvrelPlayerWidget* panel = getPlayerWidget();
    auto blocks = panel ? panel->getBlocks() : nullptr;
    if (!blocks) return;
    // std::remove only moves the kept blocks forward; erase then cuts off the tail.
    blocks->erase(std::remove(blocks->begin(), blocks->end(), block), blocks->end());
    // An emptied list emits a null block.
    emit sendproCreateRefrush(blocks->empty() ? BlockPtr() : blocks->front());
    panel->playerTryRefresh(true);
}
