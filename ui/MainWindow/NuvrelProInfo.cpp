/*
 * Keeps an ordered list of effect id and title pairs under a mutex; adding a known id replaces its
 * title in place.
 */
#include "ui/MainWindow/NuvrelProInfo.h"

NuvrelProInfo::NuvrelProInfo() = default;

void NuvrelProInfo::addEffectUi(const QString& effectId, const QString& title) {
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto& entry : mEffects) {
        if (entry.first == effectId) {
            entry.second = title;
            return;
        }
    }
    mEffects.append({effectId, title});
}

QList<QPair<QString, QString>> NuvrelProInfo::getEffectUis() const {
    std::lock_guard<std::mutex> lock(mMutex);
    // The copy is made under the lock, so callers can walk it while panels are still being added.
    return mEffects;
}
