#pragma once
// The user's stored settings a window or panel receives at construction, one interface per
// concern. The settings object (interface/CGlobal) owns the objects behind them and fills it;
// every reference outlives the windows. Stateless helpers (style sheets, button colours, file
// dialogs, the file manager) are free functions of their layers instead (ComponentFunctions,
// SystemHelpers).
#include "app/services/IExportSettings.h"
#include "app/services/IModelSettings.h"
#include "app/services/INetworkSettings.h"
#include "app/services/IPromotionSettings.h"
#include "app/services/IStorageSettings.h"
#include "app/services/IUiFonts.h"
#include "app/services/IViewSettings.h"

struct AppSettings {
    IExportSettings& exports;
    IModelSettings& models;
    INetworkSettings& network;
    IStorageSettings& storage;
    IViewSettings& view;
    IPromotionSettings& promotion;
    IUiFonts& fonts;
};
