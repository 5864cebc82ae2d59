#pragma once
// The news popup's and the daily fetch's state over the settings store, and the upgrade notice
// the fetch leaves in the data folder. Owned by CGlobal, which hands it to the windows as
// IPromotionSettings.
#include "src/app/services/IPromotionSettings.h"
#include "src/app/settings/UpgradeVersionInfo.h"

class PromotionSettings : public IPromotionSettings {
public:
    QString getPopShowDate() override;
    void setPopShowDate(const QString& value) override;
    QString getPopZeroDate() override;
    void setPopZeroDate(const QString& value) override;
    int getPopShowCount() override;
    void setPopShowCount(int value) override;
    bool getPopNextRate() override;
    void setPopNextRate(bool value) override;
    QString getFetchDate() override;
    void setFetchDate(const QString& value) override;
    QString getFetchLang() override;
    void setFetchLang(const QString& value) override;
    QString getFetchVersion() override;
    void setFetchVersion(const QString& value) override;
    QStringList getLogUrls() override;
    void setLogUrls(const QStringList& value) override;
    QStringList getPromotionUrls() override;
    void setPromotionUrls(const QStringList& value) override;
    // Writes <data>/upgrade.json (whole, through a temporary file) with the forced and the offered
    // upgrade that are newer than this program, and their banners beside it; empty when neither is.
    void writeUpgradeNotice(const UpgradeVersionInfo& info);
};
