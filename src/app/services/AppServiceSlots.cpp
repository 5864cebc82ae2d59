/*
 * Turns the panels' and menus' requests into settings writes, window commands and signals. A
 * stored choice such as the scale travels in a loop: the setter makes sure the store is being
 * listened to, writes and saves the value, and the store's change notice then reaches
 * onSettingChanged, which picks the refresh. The second-pass style has no stored key, so its
 * setter refreshes the panels itself. Panels may be absent, and requests that need them are then
 * dropped.
 */
#include "src/app/services/AppServiceSlots.h"

#include <QCoreApplication>
#include <QThread>

#include "src/app/services/AppModelServices.h"
#include "src/app/services/IAppPanels.h"
#include "src/host/resources/Cell.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/LocalResourceManager.h"
#include "src/foundation/utils/Configurations.h"
#include "src/foundation/utils/SettingsAccess.h"
#include "src/foundation/utils/SettingsSchema.h"

IAppPanels::~IAppPanels() = default;

AppServiceSlots::AppServiceSlots(StoreLink store, AppModelServices* models, QObject* parent)
    : QObject(parent), store(std::move(store)), models(models) {}

void AppServiceSlots::save() {
    if (store) store->Save();
}

void AppServiceSlots::setPanels(IAppPanels* panels) {
    this->panels = panels;
    watchStore();
}

// Cheap to call before each write: while the link gives the same store, nothing is subscribed
// twice. Holding the watched store weakly means a destroyed one locks to null, so a new store at
// the same address is still seen as different.
void AppServiceSlots::watchStore() {
    const auto settings = store.get();
    if (watched.lock() == settings) return;
    watched = settings;
    watch.reset();
    if (!settings) return;
    watch = settings->Subscribe([this](const std::string& key) {
        // Writers may be on any thread; the panels live on this object's.
        if (QThread::currentThread() == thread()) {
            onSettingChanged(key);
        } else {
            // The key is copied because the reference belongs to the writer's call, which may have
            // ended when the queued call runs. With this object as context, Qt drops the call if
            // the object is destroyed first.
            QMetaObject::invokeMethod(
                this, [this, key] { onSettingChanged(key); }, Qt::QueuedConnection);
        }
    });
}

// Keys outside the two groups, the custom size among them, refresh nothing here.
void AppServiceSlots::onSettingChanged(const std::string& key) {
    if (!panels) return;
    if (key == SettingsSchema::UseScale().name || key == SettingsSchema::UseTwoPass().name ||
        key == SettingsSchema::UseModel1().name) {
        panels->updateScalingPipeline();
    } else if (key == SettingsSchema::FaceEnhanEnabled().name ||
               key == SettingsSchema::FaceEnhanBlend().name) {
        panels->applyFaceEnhanceSettings();
    }
}

int AppServiceSlots::getUpScale() const {
    return SettingsAccess::GetInt(store.get().get(), SettingsSchema::UseScale());
}

bool AppServiceSlots::getUseTwoPass() const {
    return SettingsAccess::GetBool(store.get().get(), SettingsSchema::UseTwoPass());
}

void AppServiceSlots::getCustomScale(int& width, int& height) const {
    // One pointer serves both reads, so width and height come from the same store.
    const auto settings = store.get();
    width = SettingsAccess::GetInt(settings.get(), SettingsSchema::CustomScaleW());
    height = SettingsAccess::GetInt(settings.get(), SettingsSchema::CustomScaleH());
}

bool AppServiceSlots::getFaceEnhanEnabled() const {
    return SettingsAccess::GetBool(store.get().get(), SettingsSchema::FaceEnhanEnabled());
}

int AppServiceSlots::getFaceEnhanBlend() const {
    return SettingsAccess::GetInt(store.get().get(), SettingsSchema::FaceEnhanBlend());
}

// The setters only write: the store tells watchStore's listener, which refreshes the panels for
// this path and every other one (CGlobal's, the settings window's) alike.
void AppServiceSlots::setUpScale(int factor) {
    // Must precede the write: if the link has changed its store since the last call, the notice of
    // this write would otherwise go unheard.
    watchStore();
    SettingsAccess::SetInt(store.get().get(), SettingsSchema::UseScale(), factor);
    save();
}

void AppServiceSlots::setUseTwoPass(bool on) {
    watchStore();
    SettingsAccess::SetBool(store.get().get(), SettingsSchema::UseTwoPass(), on);
    save();
}

void AppServiceSlots::setCurrentStyle(const QByteArray& style) {
    watchStore();
    if (models) models->setCurrentStyleValue(style);
}

void AppServiceSlots::setTwoPassStyle(const QByteArray& style) {
    // Kept in memory only: no stored value tells the panels.
    if (models) models->setTwoPassStyleValue(style);
    // Runs after the value is set, so a panel reading the style back during the refresh gets the
    // new one.
    if (panels) panels->updateScalingPipeline();
}

void AppServiceSlots::setCustomScale(int width, int height) {
    const auto settings = store.get();
    SettingsAccess::SetInt(settings.get(), SettingsSchema::CustomScaleW(), width);
    SettingsAccess::SetInt(settings.get(), SettingsSchema::CustomScaleH(), height);
    save();
}

void AppServiceSlots::setFaceEnhanEnabled(bool on) {
    watchStore();
    SettingsAccess::SetBool(store.get().get(), SettingsSchema::FaceEnhanEnabled(), on);
    save();
}

void AppServiceSlots::setFaceEnhanBlend(int level) {
    watchStore();
    SettingsAccess::SetInt(store.get().get(), SettingsSchema::FaceEnhanBlend(), level);
    save();
}

void AppServiceSlots::addImages() {
    if (panels && panels->hasMainWindow()) panels->openImageFiles(panels->getCurrentFolder());
}

void AppServiceSlots::selectAllImages() {
    if (panels && panels->hasMainWindow()) panels->selectAllRes();
}

void AppServiceSlots::removeSelectedImages() {
    if (panels && panels->hasMainWindow()) panels->deleteSelectedRes();
}

void AppServiceSlots::showMinimized() {
    if (panels) panels->showMinimized();
}

QString AppServiceSlots::guideAddress() {
    return QCoreApplication::translate("CNuvrelApp", "https://www.pixelmend.invalid/guide/quick-start.html");
}

QString AppServiceSlots::supportMailLink() {
    return QCoreApplication::translate("CNuvrelApp", "mailto:support@pixelmend.invalid");
}

// Sends false the first time and true afterwards, until resetLoadResAddFinish. The flag is set
// before the signal, so a slot that resets it during the emit is not overruled.
void AppServiceSlots::emitLoadResAddFinish() {
    const bool once = resourcesAddedOnce;
    resourcesAddedOnce = true;
    emit loadResAddFinish(once);
}

void AppServiceSlots::setTaskbarProgress(int value, int maximum) {
    if (panels && panels->isMinimized()) panels->setWindowIcoProcess(value, maximum);
}

// State 2 is never passed on: it sets the icon state to 0 and restores the window. State 1, for
// example, goes through unchanged.
void AppServiceSlots::setTaskbarState(int state) {
    if (!panels || !panels->isMinimized()) return;
    if (state == 2) {
        panels->setWindowIcoState(0);
        panels->showNormal();
    } else {
        panels->setWindowIcoState(state);
    }
}

// Looks one level into folders and does not check what their children are. A root holding only an
// empty folder gives false; one child in that folder makes it true.
bool AppServiceSlots::hasRunnableImages(LocalResourceManager* resources) {
    if (!resources) return false;
    auto root = resources->GetRootFolder();
    if (!root) return false;
    for (const auto& child : root->GetCells()) {
        if (!child) continue;
        const std::string type = child->GetType();
        if (type == "LocalResource") return true;
        if (type == "LocalResourceFolder" && !child->GetCells().empty()) return true;
    }
    return false;
}

void AppServiceSlots::updateRunEnabled(LocalResourceManager* resources) {
    // Without a manager no signal goes out, so receivers keep their last state.
    if (!resources) return;
    emit sendRunEnabled(hasRunnableImages(resources));
}

void AppServiceSlots::startLoadModel() {
    if (!panels || !panels->hasPlayerPanel() || !panels->playerShowsImage()) return;
    panels->checkCustomScale();
    if (models) models->updateUseLocalModelOnly();
    // Comes last, so a load started by this call finds the custom scale checked and the
    // local-model setting updated.
    panels->requestSuperLoad();
}

void AppServiceSlots::startDownCurDeviceModel() {
    if (models) models->startDownCurDeviceModel();
}
