#include "src/windows/mainwindow/NuvrelProInfo.h"

#include "src/model/effectmodel/Attribute/EffectSettingBase.h"
#include "src/model/effectmodel/Effect.h"
#include "src/model/effectmodel/MediaAttribute.h"
#include "src/windows/mainwindow/EffectUi.h"

namespace {

// The first child effect (of an enabled top-level effect) holding a setting of that id.
std::pair<std::shared_ptr<Effect>, std::shared_ptr<EffectSettingBase>> walk(const ProEffectData& data,
                                                                            const QString& settingId) {
    if (!data.attribute) return {};
    const std::string wanted = settingId.toStdString();
    for (const auto& effect : data.attribute->GetEnabledEffects()) {
        if (!effect) continue;
        for (const auto& child : effect->GetChildEffects()) {
            if (!child) continue;
            for (const auto& setting : child->GetSettings()) {
                if (setting && setting->GetId() == wanted) return {child, setting};
            }
        }
    }
    return {};
}

}  // namespace

NuvrelProInfo::NuvrelProInfo() = default;

// The entries are deleted here, not later: they are made on the start-up loading thread, which has
// ended (and never ran an event loop) by the time the register goes, so a deferred delete would
// never come, and the entries with that thread's Qt data would stay.
NuvrelProInfo::~NuvrelProInfo() = default;

void NuvrelProInfo::addEffectUi(const QByteArray& id, const QString& name) {
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& entry : mEffects) {
        if (entry->id == id) return;
    }
    mEffects.push_back(std::make_unique<EffectUi>(id, name));
}

QString NuvrelProInfo::getEffectName(const QByteArray& id, const QString& defaultName) const {
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& entry : mEffects) {
        if (entry->id == id) return entry->name;
    }
    return defaultName;
}

QList<QPair<QString, QString>> NuvrelProInfo::getEffectUis() const {
    std::lock_guard<std::mutex> lock(mMutex);
    QList<QPair<QString, QString>> list;
    for (const auto& entry : mEffects) list.append({QString::fromUtf8(entry->id), entry->name});
    return list;
}

std::shared_ptr<Effect> NuvrelProInfo::findSetting(ProEffectData data, const QString& settingId) const {
    return walk(data, settingId).first;
}

std::shared_ptr<EffectSettingBase> NuvrelProInfo::getSetting(ProEffectData data,
                                                             const QString& settingId) const {
    return walk(data, settingId).second;
}
