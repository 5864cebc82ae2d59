/*
 * Forwards the view choices to the ConfigWin singleton, so they outlast the process, while the
 * recent colours live only in a member list and are gone when the object is. The two resolution
 * scales also have a presence test beside their getter and setter. The list of colours holds no
 * duplicates and is limited to kMaxRecentColors.
 */
#include "src/app/settings/ViewSettings.h"

#include "src/app/settings/ConfigWin.h"
#include "src/foundation/utils/SettingsSchema.h"

namespace {

ConfigWin& cfg() {
    return *ConfigWin::getInstance();
}

}  // namespace

bool ViewSettings::getDefaultPreviewKeepScale() {
    return cfg().readBool(SettingsSchema::DefaultPreviewKeepScale());
}

void ViewSettings::setDefaultPreviewKeepScale(bool value) {
    cfg().saveBool(SettingsSchema::DefaultPreviewKeepScale(), value);
}

bool ViewSettings::getNextImageAutoRand() {
    return cfg().readBool(SettingsSchema::NextImageAutoRand());
}

void ViewSettings::setNextImageAutoRand(bool value) {
    cfg().saveBool(SettingsSchema::NextImageAutoRand(), value);
}

bool ViewSettings::getPlayTwoWin() {
    return cfg().readBool(SettingsSchema::PlayTwoWin());
}

void ViewSettings::setPlayTwoWin(bool value) {
    cfg().saveBool(SettingsSchema::PlayTwoWin(), value);
}

double ViewSettings::getResHScale() {
    return cfg().readDouble(SettingsSchema::ResHScale());
}

bool ViewSettings::hasResHScale() {
    // Asks for the key itself, because the number from getResHScale does not show whether a scale
    // was ever saved.
    return cfg().containsKey(SettingsSchema::ResHScale());
}

void ViewSettings::setResHScale(double value) {
    cfg().saveDouble(SettingsSchema::ResHScale(), value);
}

double ViewSettings::getResVScale() {
    return cfg().readDouble(SettingsSchema::ResVScale());
}

bool ViewSettings::hasResVScale() {
    return cfg().containsKey(SettingsSchema::ResVScale());
}

void ViewSettings::setResVScale(double value) {
    cfg().saveDouble(SettingsSchema::ResVScale(), value);
}

bool ViewSettings::getResVerModel() {
    return cfg().readBool(SettingsSchema::ResVerModel());
}

void ViewSettings::setResVerModel(bool value) {
    cfg().saveBool(SettingsSchema::ResVerModel(), value);
}

int ViewSettings::getResWidth() {
    return cfg().readInt(SettingsSchema::ResWidth());
}

void ViewSettings::setResWidth(int value) {
    cfg().saveInt(SettingsSchema::ResWidth(), value);
}

int ViewSettings::getResMode() {
    return cfg().readInt(SettingsSchema::ResMode());
}

bool ViewSettings::getResSort() {
    return cfg().readBool(SettingsSchema::ResSort());
}

int ViewSettings::getResSortType() {
    return cfg().readInt(SettingsSchema::ResSortType());
}

void ViewSettings::addRecentColor(const QColor& color) {
    const int index = mRecentColors.indexOf(color);
    if (index >= 0) {
        // A known colour trades places with the front one and the others stay put: with A, B, C,
        // adding C gives C, B, A. The length does not change, so no colour is dropped.
        mRecentColors.swapItemsAt(0, index);
        return;
    }
    // Room is made before the insert, so the list never exceeds the limit; the colour at the end
    // is the one that goes.
    if (mRecentColors.size() >= kMaxRecentColors) mRecentColors.removeLast();
    mRecentColors.prepend(color);
}
