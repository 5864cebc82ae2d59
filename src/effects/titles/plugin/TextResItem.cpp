/*
 * Anchors the text style item's destructor outside its header.
 */
#include "src/effects/titles/plugin/TextResItem.h"

TextResItem::~TextResItem() = default;
