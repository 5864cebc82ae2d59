#pragma once
// What one property panel edits: the effect id that picks the panel kind, its icon and title,
// and, for text panels, the block list, the block and the block's attribute whose child effects
// hold the settings the panel looks up.

#include <memory>
#include <vector>

#include <QByteArray>
#include <QMetaType>

class BlockAttribute;
class MediaAttribute;

struct ProEffectData {
    std::shared_ptr<std::vector<std::shared_ptr<BlockAttribute>>> blocks;
    std::shared_ptr<BlockAttribute> block;
    std::shared_ptr<MediaAttribute> attribute;
    QByteArray effectId;
};

Q_DECLARE_METATYPE(ProEffectData)
