/*
 * Hands out the settings objects it owns and forwards small helper calls to the code that does the
 * work; only the size text and the clamping are worked out here.
 */
#include "interface/CGlobal.h"

#include <QCoreApplication>

#include "app/services/SystemHelpers.h"
#include "platform/component/ComponentFunctions.h"

AppSettings CGlobal::settings() {
    // The objects are matched by position, so their order must follow that of AppSettings.
    return AppSettings{mExport, mModels, mNetwork, mStorage, mView, mPromotion, mFonts};
}

void CGlobal::initOptionTables() {
    mExport.initTables();
    mModels.initTables();
}

bool CGlobal::isFolderWritable(const QString& folder) {
    return SystemHelpers::isFolderWritable(folder);
}

QString CGlobal::getFontFamily() {
    return getInstance()->mFonts.getFontFamily();
}

QString CGlobal::getScrollBarStyleSheet(int width, int minHandleHeight, const QString& background) {
    return scrollBarStyleSheet(width, minHandleHeight, background);
}

// The leading :: selects the free function; without it the name would find this member, which
// would call itself without end.
void CGlobal::setDefaultButtonColors(CBaseButton* button) {
    ::setDefaultButtonColors(button);
}

QString CGlobal::formatFileSize(uint64_t size, int decimals) {
    const QString unknown = QCoreApplication::translate("CGlobal", "Unknown");
    if (size == 0) return unknown;
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(size);
    int index = 0;
    // A size of 1536 with one decimal gives "1.5KB"; exactly 1024 is not divided and stays in B.
    while (value > 1024.0) {
        if (index == 5) return unknown;
        value /= 1024.0;
        ++index;
    }
    if (index == 5) return unknown;
    return QString::number(value, 'f', decimals) + units[index];
}

int CGlobal::clampInt(int value, int minimum, int maximum) {
    // The maximum is tested first, so it wins for a value above it even if the limits are crossed.
    if (value > maximum) return maximum;
    if (value < minimum) return minimum;
    return value;
}

int CGlobal::compareVersion(const QString& version, QString& current) {
    return SystemHelpers::compareVersion(version, current);
}
