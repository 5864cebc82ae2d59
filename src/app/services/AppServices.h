#pragma once
// The application's services a window or panel receives at construction, one interface per
// concern, the object carrying the panels' signals and the user's stored settings. The
// application object fills it (it implements the interfaces, owns the events object and takes the
// settings from the settings object) and hands it to the windows it makes; they pass it on to
// their panels. Every reference outlives the windows.
#include "src/app/services/AppEvents.h"
#include "src/app/services/AppSettings.h"
#include "src/app/services/IAppChoices.h"
#include "src/app/services/IAppDevices.h"
#include "src/app/services/IAppDialogs.h"
#include "src/app/services/IAppExport.h"
#include "src/app/services/IAppImages.h"
#include "src/app/services/IAppModels.h"
#include "src/app/services/IAppPlayer.h"
#include "src/app/services/IAppUpdates.h"
#include "src/app/services/IAppWindowState.h"

struct AppServices {
    IAppModels& models;
    IAppChoices& choices;
    IAppDevices& devices;
    IAppImages& images;
    IAppExport& exports;
    IAppDialogs& dialogs;
    IAppWindowState& window;
    IAppPlayer& player;
    IAppUpdates& updates;
    AppEvents& events;
    // The stored settings, one interface per concern.
    AppSettings settings;
};
