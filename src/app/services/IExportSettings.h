#pragma once
// The export choices as the windows read and change them: the output folder, format, JPEG
// quality, PNG level, EXIF and resolution rows, what happens after an export, the fast road and
// the parts of the output file's name. Every value lives in the settings store.
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "src/app/services/OutPixItem.h"

class IExportSettings {
public:
    virtual ~IExportSettings() = default;
    virtual QString getExpPath() = 0;
    virtual void setExpPath(const QString& path) = 0;
    virtual QString getExpFormat() = 0;
    virtual void setExpFormat(const QString& format) = 0;
    virtual QStringList getExportFormatTexts() const = 0;
    // A stored format name (one of getExportFormatTexts) as the interface language writes it.
    virtual QString getExportFormatTitle(const QString& format) const = 0;
    virtual int getExpQuality() = 0;
    virtual void setExpQuality(int value) = 0;
    virtual int getExpLeven() = 0;
    virtual void setExpLeven(int value) = 0;
    virtual bool getExpExif() = 0;
    virtual void setExpExif(bool value) = 0;
    // The current language's texts of the resolution rows, and the stored row in that language.
    virtual QStringList getDpiTexts() const = 0;
    virtual QString getOutPixDpi() = 0;
    // Stores the row's untranslated text, so the choice survives a language change.
    virtual void setOutPixDpi(const QString& text) = 0;
    virtual int getOutPixDpiValue() = 0;
    virtual bool getExpOpenFolder() = 0;
    virtual void setExpOpenFolder(bool value) = 0;
    virtual bool getExpShutdown() = 0;
    virtual void setExpShutdown(bool value) = 0;
    virtual bool getFastExportImg() = 0;
    virtual void setFastExportImg(bool value) = 0;
    // The output name's parts in order; a change is stored at once.
    virtual QList<OutPixItem> getOutPixItems() const = 0;
    virtual void setOutPixName(const QList<OutPixItem>& items) = 0;
    virtual std::vector<int> getUsedOutPixItems() const = 0;
    virtual QByteArray getCustomNameText() const = 0;
};
