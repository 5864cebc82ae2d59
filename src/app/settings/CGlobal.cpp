/*
 * Hands out the settings groups as one AppSettings and initialises two groups' tables.
 */
#include "src/app/settings/CGlobal.h"

AppSettings CGlobal::settings() {
    return AppSettings{mExport, mModels, mNetwork, mStorage, mView, mPromotion, mFonts};
}

void CGlobal::initOptionTables() {
    mExport.initTables();
    mModels.initTables();
}
