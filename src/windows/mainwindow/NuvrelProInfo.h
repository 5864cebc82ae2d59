#pragma once
// The process-wide register of the property panels: effect id to title (first registration of an
// id wins), and the lookup of the settings a panel edits among the child effects of its record's
// attribute. Filled on the start-up loading thread before any panel exists, read on the GUI thread.

#include <memory>
#include <mutex>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include "src/windows/mainwindow/ProEffectData.h"
#include "src/foundation/utils/CSingleton.h"

class Effect;
class EffectSettingBase;
class EffectUi;

class NuvrelProInfo : public QObject, public CSingleton<NuvrelProInfo> {
    Q_OBJECT
public:
    NuvrelProInfo();
    ~NuvrelProInfo() override;

    void addEffectUi(const QByteArray& id, const QString& name);
    void addEffectUi(const QString& id, const QString& name) { addEffectUi(id.toUtf8(), name); }
    QString getEffectName(const QByteArray& id, const QString& defaultName = QString()) const;
    // (id, title) of every registered entry, in registration order.
    QList<QPair<QString, QString>> getEffectUis() const;

    // The child effect that owns a setting of that id (searched only among the children of the
    // attribute's enabled top-level effects), or null; getSetting gives the setting itself.
    std::shared_ptr<Effect> findSetting(ProEffectData data, const QString& settingId) const;
    std::shared_ptr<EffectSettingBase> getSetting(ProEffectData data, const QString& settingId) const;

private:
    mutable std::mutex mMutex;
    std::vector<std::unique_ptr<EffectUi>> mEffects;
};
