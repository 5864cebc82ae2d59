/*
 * Answers the update engine by looking up the running application on each call instead of keeping
 * a pointer. Without an application the answers are an empty list, index 0 or an empty string; the
 * language comes from the settings file and needs no application.
 */
#include "src/app/app/AppUpdateApplication.h"

#include <QDir>

#include "src/app/app/AppUpdates.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/app/settings/ConfigWin.h"

std::vector<std::string> AppUpdateApplication::GetUpdateLogUrls() {
    CNuvrelApp* app = CNuvrelApp::instance();
    return app ? app->updates().getUpdateLogUrls() : std::vector<std::string>();
}

int AppUpdateApplication::GetUpdateServerIndex() {
    CNuvrelApp* app = CNuvrelApp::instance();
    return app ? app->updates().getUpdateServerIndex() : 0;
}

std::string AppUpdateApplication::GetLanguage() {
    // Asked without a default, so an unset language stays unset in the settings.
    ConfigWin* config = ConfigWin::getInstance();
    return config->containsKey("lang") ? config->readString("lang", QString()).toStdString() : std::string();
}

std::string AppUpdateApplication::GetDataFolder() {
    CNuvrelApp* app = CNuvrelApp::instance();
    // Native separators become forward slashes, and the result is UTF-8.
    return app ? QDir::fromNativeSeparators(app->getDataFolder()).toStdString() : std::string();
}
