#pragma once
// Reads update documents into the update-check manager's records and keeps the news cache
// (data folder + "/promote/NewsInfo.json"). Each document replaces the version record whole; a
// banner keeps its fetched picture only while the document names the same address. Addresses
// other than http and https are dropped.

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include "src/base/update/private/NewsInfo.h"

class UpdateError;
class VersionInfo;

class JsonAnalyser : public QObject {
    Q_OBJECT
public:
    // Keeps the three records (not owned), reads the news cache and hands its news to `news`.
    JsonAnalyser(UpdateError* error, VersionInfo* version, NewsInfo* news);

    // Reads a fetched document; false (and the error record's text set) when it is unusable.
    // `upgradeMode` reads the update and forced-upgrade parts only.
    bool Analyse(const QByteArray& data, bool upgradeMode);
    // Copies the manager's news into the cache record and writes the cache file atomically.
    void SaveNewsCache();

    // The cache file; empty when the application has no data folder.
    static QString NewsCachePath();
    // The news as last read from or written to the cache.
    const NewsInfo& CachedNews() const { return mCachedNews; }

private:
    bool ParseUpdate(const QJsonObject& root);
    void ParseNews(const QJsonObject& root, NewsInfo* target);
    void MergeNews();
    void LoadNewsCache();
    QString AbnormalText() const;

    UpdateError* mError;
    VersionInfo* mVersion;
    NewsInfo* mNews;
    NewsInfo mCachedNews;
};
