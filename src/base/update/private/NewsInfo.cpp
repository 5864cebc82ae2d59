/*
 * Copies a news record while leaving the target's language as it was.
 */
#include "src/base/update/private/NewsInfo.h"

NewsInfo& NewsInfo::operator=(const NewsInfo& other) {
    if (this == &other) return *this;
    valid = other.valid;
    rate = other.rate;
    items = other.items;
    return *this;
}
