#pragma once
// The export choices over the settings store (one declaration of SettingsSchema each), the option
// tables of the export page (formats, writers, resolution rows) and the parts of the output name
// with their JSON form. Owned by CGlobal, which hands it to the windows as IExportSettings.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "src/app/services/IExportSettings.h"
#include "src/app/settings/DpiOption.h"

class ExportSettings : public IExportSettings {
public:
    ExportSettings();

    // Translates the tables into the current language and reads the stored name parts (the
    // defaults, stored, when there are none).
    void initTables();

    QString getExpPath() override;
    void setExpPath(const QString& path) override;
    // The export folder used when none is stored or the stored one is unusable.
    static QString defaultExpPath();
    QString getExpFormat() override;
    void setExpFormat(const QString& format) override;
    QStringList getExportFormatTexts() const override { return mExportFormats; }
    QString getExportFormatTitle(const QString& format) const override;
    QString getWriterName(int format) const { return mWriterNames.value(format); }
    int getExpQuality() override;
    void setExpQuality(int value) override;
    int getExpLeven() override;
    void setExpLeven(int value) override;
    bool getExpExif() override;
    void setExpExif(bool value) override;
    QStringList getDpiTexts() const override;
    QString getOutPixDpi() override;
    void setOutPixDpi(const QString& text) override;
    int getOutPixDpiValue() override;
    bool getExpOpenFolder() override;
    void setExpOpenFolder(bool value) override;
    bool getExpShutdown() override;
    void setExpShutdown(bool value) override;
    bool getFastExportImg() override;
    void setFastExportImg(bool value) override;

    QList<OutPixItem> getOutPixItems() const override { return mOutPixItems; }
    void setOutPixName(const QList<OutPixItem>& items) override;
    std::vector<int> getUsedOutPixItems() const override;
    QByteArray getCustomNameText() const override;
    QString outPixNameToJson(const QList<OutPixItem>& items) const;
    // ok (optional) tells a text that is no item list apart from an empty one.
    QList<OutPixItem> outPixNameFromJson(const QString& text, bool* ok = nullptr) const;
    QList<OutPixItem> defaultOutPixItems() const;
    // <folder>/<baseName>.png, or the first free <baseName>_<n>.png.
    static QString getPicturePath(const QString& folder, const QString& baseName);

private:
    QStringList mExportFormats;
    QMap<int, QString> mWriterNames;
    QList<DpiOption> mDpiOptions;
    QMap<int, QString> mItemNames;
    QList<OutPixItem> mOutPixItems;
};
