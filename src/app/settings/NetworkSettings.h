#pragma once
// The network proxy over the settings store. A stored change clears the application's "proxy
// applied" flag (through its context), so its next request applies all six values again. Owned by
// CGlobal, which hands it to the windows as INetworkSettings.
#include "src/app/services/INetworkSettings.h"

class NetworkSettings : public INetworkSettings {
public:
    bool getUserProxy() override;
    void setUserProxy(bool value) override;
    int getProxyType() override;
    void setProxyType(int type) override;
    QString getProxyAddress() override;
    void setProxyAddress(const QString& value) override;
    int getProxyPort() override;
    void setProxyPort(int value) override;
    QString getProxyUsername() override;
    void setProxyUsername(const QString& value) override;
    QString getProxyPassword() override;
    void setProxyPassword(const QString& value) override;
};
