#pragma once
// The network proxy as the settings window reads and changes it. Every setter that stores a value
// makes the application apply the proxy again before its next request.
#include <QString>

class INetworkSettings {
public:
    virtual ~INetworkSettings() = default;
    virtual bool getUserProxy() = 0;
    virtual void setUserProxy(bool value) = 0;
    virtual int getProxyType() = 0;
    // A type the settings do not take is not stored.
    virtual void setProxyType(int type) = 0;
    virtual QString getProxyAddress() = 0;
    virtual void setProxyAddress(const QString& value) = 0;
    virtual int getProxyPort() = 0;
    virtual void setProxyPort(int value) = 0;
    virtual QString getProxyUsername() = 0;
    virtual void setProxyUsername(const QString& value) = 0;
    virtual QString getProxyPassword() = 0;
    virtual void setProxyPassword(const QString& value) = 0;
};
