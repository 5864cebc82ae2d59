#pragma once
// The settings object: it makes the objects that keep the user's settings, one per concern
// (export, model choices, network, storage, view, promotion, fonts), initialises their option
// tables and hands them out, to the windows as the interfaces of AppSettings and to the
// application's own code as the objects themselves. It holds no setting of its own, so a setting
// is always reached through the object of its concern. Process-wide.

#include <QObject>

#include "src/app/services/AppSettings.h"
#include "src/app/settings/ExportSettings.h"
#include "src/app/settings/ModelSettings.h"
#include "src/app/settings/NetworkSettings.h"
#include "src/app/settings/PromotionSettings.h"
#include "src/app/settings/StorageSettings.h"
#include "src/app/settings/UiFonts.h"
#include "src/app/settings/ViewSettings.h"
#include "src/foundation/utils/CSingleton.h"

class CGlobal : public QObject, public CSingleton<CGlobal> {
    Q_OBJECT
public:
    // The concern objects, each reference valid as long as the settings object.
    AppSettings settings();
    ExportSettings& exportSettings() { return mExport; }
    ModelSettings& modelSettings() { return mModels; }
    NetworkSettings& networkSettings() { return mNetwork; }
    StorageSettings& storageSettings() { return mStorage; }
    ViewSettings& viewSettings() { return mView; }
    PromotionSettings& promotionSettings() { return mPromotion; }
    UiFonts& fonts() { return mFonts; }

    // Translates the option tables (resolution rows, name parts, tile sizes) into the current
    // language and reads the stored output-name parts.
    void initOptionTables();

private:
    ExportSettings mExport;
    ModelSettings mModels;
    NetworkSettings mNetwork;
    StorageSettings mStorage;
    ViewSettings mView;
    PromotionSettings mPromotion;
    UiFonts mFonts;
};
