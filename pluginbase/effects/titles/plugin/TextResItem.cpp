/*
 * Defines the item's destructor out of line, with the default member cleanup.
 */
#include "text/plugin/TextResItem.h"

TextResItem::~TextResItem() = default;
