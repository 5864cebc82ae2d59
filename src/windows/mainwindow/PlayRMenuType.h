#pragma once
// The preview's right-click actions the player panel carries out.

#include <QMetaType>

enum PlayRMenuType : int {
    ExportCurrentImage = 0,
    RemoveText = 1,
    ClearAllText = 2,
};

Q_DECLARE_METATYPE(PlayRMenuType)
