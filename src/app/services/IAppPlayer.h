#pragma once
// The preview player panel as the application knows it: the panel the other panels reach (the
// player panel registers itself and clears the entry before it goes) and its text blocks.
#include <memory>

class BlockAttribute;
class IPreviewPlayer;
class QWidget;

class IAppPlayer {
public:
    virtual ~IAppPlayer() = default;
    virtual QWidget* getPlayerWidget() const = 0;
    virtual void setPlayerWidget(QWidget* widget) = 0;
    virtual IPreviewPlayer* getPreviewPlayer() const = 0;
    virtual void setPreviewPlayer(IPreviewPlayer* player) = 0;
    // A new text block made current; the removal of one.
    virtual void refreshPlayer() = 0;
    virtual void refreshPlayerTextBlocks(std::shared_ptr<BlockAttribute> block) = 0;
};
