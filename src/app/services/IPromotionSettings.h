#pragma once
// The news popup's and the daily server fetch's state: when the popup showed and how often, the
// user's "later" answer, the date, language and version of the last fetch, and the log and
// promotion addresses it brought.
#include <QString>
#include <QStringList>

class IPromotionSettings {
public:
    virtual ~IPromotionSettings() = default;
    virtual QString getPopShowDate() = 0;
    virtual void setPopShowDate(const QString& value) = 0;
    virtual QString getPopZeroDate() = 0;
    virtual void setPopZeroDate(const QString& value) = 0;
    virtual int getPopShowCount() = 0;
    virtual void setPopShowCount(int value) = 0;
    virtual bool getPopNextRate() = 0;
    virtual void setPopNextRate(bool value) = 0;
    virtual QString getFetchDate() = 0;
    virtual void setFetchDate(const QString& value) = 0;
    virtual QString getFetchLang() = 0;
    virtual void setFetchLang(const QString& value) = 0;
    virtual QString getFetchVersion() = 0;
    virtual void setFetchVersion(const QString& value) = 0;
    virtual QStringList getLogUrls() = 0;
    virtual void setLogUrls(const QStringList& value) = 0;
    virtual QStringList getPromotionUrls() = 0;
    virtual void setPromotionUrls(const QStringList& value) = 0;
};
