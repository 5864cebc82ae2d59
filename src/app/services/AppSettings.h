#pragma once
// The user's stored settings a window or panel receives at construction, one interface per
// concern. The settings object (src/app/settings/CGlobal) owns the objects behind them and fills it;
// every reference outlives the windows. Stateless helpers (style sheets, button colours, file
// dialogs, the file manager) are free functions of their layers instead (ComponentFunctions,
// SystemHelpers).
#include "src/app/services/IExportSettings.h"
#include "src/app/services/IModelSettings.h"
#include "src/app/services/INetworkSettings.h"
#include "src/app/services/IPromotionSettings.h"
#include "src/app/services/IStorageSettings.h"
#include "src/app/services/IUiFonts.h"
#include "src/app/services/IViewSettings.h"

struct AppSettings {
    IExportSettings& exports;
    IModelSettings& models;
    INetworkSettings& network;
    IStorageSettings& storage;
    IViewSettings& view;
    IPromotionSettings& promotion;
    IUiFonts& fonts;
};
