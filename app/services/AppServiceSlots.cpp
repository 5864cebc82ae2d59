/*
 * Passes requests from the user interface to the settings store, the model services and the
 * application's panels. A setter first hands over the new value, saves it if it belongs to the
 * store, and only then tells the panels to refresh, so a panel that reads the value back finds the
 * new one. The store, the models and the panels may each be absent: getters then return fixed
 * defaults, and the other steps are skipped one by one. The remaining methods open links, drive
 * the taskbar icon and report whether there is anything to run.
 */
#include "app/services/AppServiceSlots.h"

#include <QCoreApplication>
#include <QUrl>

#include "app/services/AppModelServices.h"
#include "app/services/IAppPanels.h"
#include "app/services/TrackingLink.h"
#include "platform/desktop/DesktopServices.h"
#include "resources/Cell.h"
#include "resources/LocalResourceFolder.h"
#include "resources/LocalResourceManager.h"
#include "utils/Configurations.h"

// The interface only declares its destructor, so classes derived from it need this one definition
// to link.
IAppPanels::~IAppPanels() = default;

AppServiceSlots::AppServiceSlots(StoreLink store, AppModelServices* models, QObject* parent)
    : QObject(parent), store(std::move(store)), models(models) {}

void AppServiceSlots::save() {
    if (store) store->Save();
}

int AppServiceSlots::getUpScale() const {
    const auto settings = store.get();
    // The default appears twice, for a missing store and for a missing value; keep both the same
    // so callers cannot see a difference.
    return settings ? settings->GetInt("useScale", 2) : 2;
}

bool AppServiceSlots::getUseTwoPass() const {
    const auto settings = store.get();
    return settings ? settings->GetBool("useTwoPass", false) : false;
}

void AppServiceSlots::getCustomScale(int& width, int& height) const {
    const auto settings = store.get();
    // A width or height of -1 means that no custom value is set.
    width = settings ? settings->GetInt("customScaleW", -1) : -1;
    height = settings ? settings->GetInt("customScaleH", -1) : -1;
}

bool AppServiceSlots::getFaceEnhanEnabled() const {
    const auto settings = store.get();
    return settings ? settings->GetBool("FaceEnhanEnabled", false) : false;
}

int AppServiceSlots::getFaceEnhanBlend() const {
    const auto settings = store.get();
    return settings ? settings->GetInt("FaceEnhanBlend", 1) : 1;
}

void AppServiceSlots::setUpScale(int factor) {
    // Without a store the value is dropped, yet the panels are still told to refresh.
    if (store) store->SetInt("useScale", factor);
    save();
    if (panels) panels->updateScalingPipeline();
}

void AppServiceSlots::setUseTwoPass(bool on) {
    if (store) store->SetBool("useTwoPass", on);
    save();
    if (panels) panels->updateScalingPipeline();
}

void AppServiceSlots::setCurrentStyle(const QByteArray& style) {
    // The style goes to the model services rather than the store, so there is no save here.
    if (models) models->setCurrentStyleValue(style);
    if (panels) panels->updateScalingPipeline();
}

void AppServiceSlots::setTwoPassStyle(const QByteArray& style) {
    if (models) models->setTwoPassStyleValue(style);
    if (panels) panels->updateScalingPipeline();
}

// Both values are set before the single save, so a new width is not saved with an old height. No
// panel is told here; startLoadModel has the panels check the custom scale before a load.
void AppServiceSlots::setCustomScale(int width, int height) {
    if (store) {
        store->SetInt("customScaleW", width);
        store->SetInt("customScaleH", height);
    }
    save();
}

void AppServiceSlots::setFaceEnhanEnabled(bool on) {
    if (store) store->SetBool("FaceEnhanEnabled", on);
    save();
    if (panels) panels->applyFaceEnhanceSettings();
}

void AppServiceSlots::setFaceEnhanBlend(int level) {
    if (store) store->SetInt("FaceEnhanBlend", level);
    save();
    if (panels) panels->applyFaceEnhanceSettings();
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
    // Going through translate lets a translation supply its own address for a language; without
    // one the text comes back as it stands. The context name must match the one in the translation
    // files.
    return QCoreApplication::translate("CNuvrelApp", "https://www.pixelmend.invalid/guide/quick-start.html");
}

QString AppServiceSlots::supportMailLink() {
    return QCoreApplication::translate("CNuvrelApp", "mailto:support@pixelmend.invalid");
}

void AppServiceSlots::openGuide() {
    openWebLink("Guide", guideAddress(), QString(), "licl");
}

void AppServiceSlots::openSupportMail() {
    DesktopServices::Current()->openUrl(QUrl(supportMailLink()));
}

void AppServiceSlots::emitLoadResAddFinish() {
    // The signal carries the state from before this call: false the first time, true from then on.
    // The flag is set before the emit, so a directly connected slot that calls back in already
    // gets true.
    const bool once = resourcesAddedOnce;
    resourcesAddedOnce = true;
    emit loadResAddFinish(once);
}

void AppServiceSlots::setTaskbarProgress(int value, int maximum) {
    // Progress is passed on only while the window is minimized; values that arrive at other times
    // are dropped, not kept for later.
    if (panels && panels->isMinimized()) panels->setWindowIcoProcess(value, maximum);
}

void AppServiceSlots::setTaskbarState(int state) {
    if (!panels || !panels->isMinimized()) return;
    // State 2 clears the icon state and brings the window back, while other values pass through
    // unchanged. The icon is cleared first, because once the window is no longer minimized this
    // method returns at its guard.
    if (state == 2) {
        panels->setWindowIcoState(0);
        panels->showNormal();
    } else {
        panels->setWindowIcoState(state);
    }
}

bool AppServiceSlots::hasRunnableImages(LocalResourceManager* resources) {
    if (!resources) return false;
    auto root = resources->GetRootFolder();
    if (!root) return false;
    // Only the root's direct children are examined. A folder counts as soon as it holds one cell
    // of whatever type, so a root with a single empty folder gives false, and the same folder with
    // one cell in it gives true.
    for (const auto& child : root->GetCells()) {
        if (!child) continue;
        const std::string type = child->GetType();
        if (type == "LocalResource") return true;
        if (type == "LocalResourceFolder" && !child->GetCells().empty()) return true;
    }
    return false;
}

void AppServiceSlots::updateRunEnabled(LocalResourceManager* resources) {
    // Without a manager no signal goes out and receivers keep their last state; a manager without
    // a root folder does send false.
    if (!resources) return;
    emit sendRunEnabled(hasRunnableImages(resources));
}

void AppServiceSlots::startLoadModel() {
    // The panel's existence is tested before it is asked about its image, and without a shown
    // image nothing is loaded.
    if (!panels || !panels->hasPlayerPanel() || !panels->playerShowsImage()) return;
    // The custom scale and the local-model setting are brought up to date before the load is
    // requested. Missing model services skip only their own step, and the request still goes out.
    panels->checkCustomScale();
    if (models) models->updateUseLocalModelOnly();
    panels->requestSuperLoad();
}

void AppServiceSlots::startDownCurDeviceModel() {
    if (models) models->startDownCurDeviceModel();
}
