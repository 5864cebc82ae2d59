#include "pluginbase/effects/titles/plugin/TextResItem.h"

TextResItem::~TextResItem() = default;
