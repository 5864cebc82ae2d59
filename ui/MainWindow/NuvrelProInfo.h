#pragma once
// The property panels known to the main window: effect id and title of each, in order.

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <mutex>

#include "utils/CSingleton.h"

class NuvrelProInfo : public QObject, public CSingleton<NuvrelProInfo> {
    Q_OBJECT
public:
    NuvrelProInfo();

    void addEffectUi(const QString& effectId, const QString& title);
    QList<QPair<QString, QString>> getEffectUis() const;

private:
    mutable std::mutex mMutex;  // filled on the loading thread, read on the GUI thread
    QList<QPair<QString, QString>> mEffects;
};
