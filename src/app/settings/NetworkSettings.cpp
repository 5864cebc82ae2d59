/*
 * Passes the proxy values straight through to the ConfigWin singleton and keeps no copy, so a
 * getter returns what the store holds at that moment. The setters first make the application
 * context forget the proxy it has applied and then save the new value. The type setter is the
 * exception: it asks the schema whether the number is acceptable before it resets anything.
 */
#include "src/app/settings/NetworkSettings.h"

#include "src/app/context/IAppContext.h"
#include "src/app/settings/ConfigWin.h"
#include "src/foundation/utils/SettingsSchema.h"

namespace {

ConfigWin& cfg() {
    return *ConfigWin::getInstance();
}

void resetProxyApplied() {
    // Without a current context there is no applied proxy to forget, and the setters still save
    // their value.
    if (IAppContext* app = IAppContext::current()) app->resetNetworkProxy();
}

}  // namespace

bool NetworkSettings::getUserProxy() {
    return cfg().readBool(SettingsSchema::UserProxy());
}

void NetworkSettings::setUserProxy(bool value) {
    // The new value is not compared with the stored one, so saving the same choice again also
    // resets.
    resetProxyApplied();
    cfg().saveBool(SettingsSchema::UserProxy(), value);
}

int NetworkSettings::getProxyType() {
    // The log lines keep the context they have always had.
    return cfg().readInt(SettingsSchema::ProxyType(), "CGlobal::getProxyType");
}

void NetworkSettings::setProxyType(int type) {
    // A refused type is not written (the write logs it), so the applied proxy stays valid.
    if (SettingsSchema::ProxyType().acceptsInt(type)) resetProxyApplied();
    cfg().saveInt(SettingsSchema::ProxyType(), type, "CGlobal::setProxyType");
}

QString NetworkSettings::getProxyAddress() {
    return cfg().readString(SettingsSchema::ProxyAddress());
}

void NetworkSettings::setProxyAddress(const QString& value) {
    resetProxyApplied();
    cfg().saveString(SettingsSchema::ProxyAddress(), value);
}

int NetworkSettings::getProxyPort() {
    return cfg().readInt(SettingsSchema::ProxyPort());
}

void NetworkSettings::setProxyPort(int value) {
    resetProxyApplied();
    cfg().saveInt(SettingsSchema::ProxyPort(), value);
}

QString NetworkSettings::getProxyUsername() {
    return cfg().readString(SettingsSchema::ProxyUsername());
}

void NetworkSettings::setProxyUsername(const QString& value) {
    resetProxyApplied();
    cfg().saveString(SettingsSchema::ProxyUsername(), value);
}

QString NetworkSettings::getProxyPassword() {
    return cfg().readString(SettingsSchema::ProxyPassword());
}

void NetworkSettings::setProxyPassword(const QString& value) {
    resetProxyApplied();
    cfg().saveString(SettingsSchema::ProxyPassword(), value);
}
