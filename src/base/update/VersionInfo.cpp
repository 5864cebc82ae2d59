/*
 * Keeps each record's banner pointers on its own two pictures; copy construction and ResetDocument
 * both go through the assignment operator.
 */
#include "src/base/update/VersionInfo.h"

VersionInfo::VersionInfo() {
    banners = {&banner, &forceBanner};
}

VersionInfo::VersionInfo(const VersionInfo& other) : VersionInfo() {
    *this = other;
}

VersionInfo& VersionInfo::operator=(const VersionInfo& other) {
    if (this == &other) return *this;
    valid = other.valid;
    sent = other.sent;
    version = other.version;
    date = other.date;
    title = other.title;
    banner = other.banner;
    log = other.log;
    url = other.url;
    hasForce = other.hasForce;
    forceVersion = other.forceVersion;
    forceTitle = other.forceTitle;
    forceBanner = other.forceBanner;
    forceMessage = other.forceMessage;
    forceUrl = other.forceUrl;
    // Pointers taken from `other` would dangle once it is gone, as the temporary assigned in
    // ResetDocument is right after its statement.
    banners = {&banner, &forceBanner};
    return *this;
}

void VersionInfo::ResetDocument() {
    const bool wasSent = sent;
    *this = VersionInfo();
    sent = wasSent;
}
