/*
 * Carries panel signals in two directions between the application object and the events object
 * that the windows see. The constructor joins a list of CNuvrelApp signals to the AppEvents
 * signals of the same names. The announce methods go the other way: they emit on the application,
 * not on this object. The direct connection then repeats the signal here before the emit returns,
 * so listeners of either object hear an announcement once. For example,
 * announcePlayerTipShow(true) emits mApp.sendPlayerTipShow(true), which comes back out as
 * AppEvents::sendPlayerTipShow(true).
 */
#include "src/app/app/AppEventRelay.h"

#include "src/app/app/CNuvrelApp.h"

// The application is both the base class's constructor argument and the kept reference mApp, so
// the relay must not outlive it. A signal added to the application reaches AppEvents listeners
// only when it gets a connection here too.
AppEventRelay::AppEventRelay(CNuvrelApp& app) : AppEvents(&app), mApp(app) {
    // Direct: re-emitted in the emitting thread, so each window's own connection decides, as it
    // did when it connected to the application.
    connect(&app, &CNuvrelApp::loadResAddFinish, this, &AppEvents::loadResAddFinish, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendPlayerRefrushFinish, this, &AppEvents::sendPlayerRefrushFinish, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendplayerViewRefrush, this, &AppEvents::sendplayerViewRefrush, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendPlayerSelectResChanged, this, &AppEvents::sendPlayerSelectResChanged, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendPlayerResolutionChanged, this, &AppEvents::sendPlayerResolutionChanged, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendproCreateRefrush, this, &AppEvents::sendproCreateRefrush, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendProNeedRefrush, this, &AppEvents::sendProNeedRefrush, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendResViewSelect, this, &AppEvents::sendResViewSelect, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendPlayerResSelect, this, &AppEvents::sendPlayerResSelect, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendResPopMenuSelect, this, &AppEvents::sendResPopMenuSelect, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendResPopMenuUnExpand, this, &AppEvents::sendResPopMenuUnExpand, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendPlayerUpScale, this, &AppEvents::sendPlayerUpScale, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendExpOutPathChanged, this, &AppEvents::sendExpOutPathChanged, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendProSuperLoad, this, &AppEvents::sendProSuperLoad, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendDelResEnabeld, this, &AppEvents::sendDelResEnabeld, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendRunEnabled, this, &AppEvents::sendRunEnabled, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendPlayerTipShow, this, &AppEvents::sendPlayerTipShow, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendAiModelChanged, this, &AppEvents::sendAiModelChanged, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendAiModelProChagned, this, &AppEvents::sendAiModelProChagned, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendUpScalingPipeline, this, &AppEvents::sendUpScalingPipeline, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendUpRandFlag, this, &AppEvents::sendUpRandFlag, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendPopWebUrls, this, &AppEvents::sendPopWebUrls, Qt::DirectConnection);
    connect(&app, &CNuvrelApp::sendSetOutDpiChanged, this, &AppEvents::sendSetOutDpiChanged,
            Qt::DirectConnection);
}

// Emitting this object's own signal instead would miss whoever is connected to the application
// itself. The same holds for the other announce methods, whose signals are joined in the
// constructor.
void AppEventRelay::announcePlayerRefrushFinish(ResourcePtr res) {
    emit mApp.sendPlayerRefrushFinish(res);
}

void AppEventRelay::announcePlayerViewRefrush() {
    emit mApp.sendplayerViewRefrush();
}

void AppEventRelay::announcePlayerSelectResChanged(CellPtr cell) {
    emit mApp.sendPlayerSelectResChanged(cell);
}

void AppEventRelay::announcePlayerResolutionChanged(QSize size) {
    emit mApp.sendPlayerResolutionChanged(size);
}

// The announce names are spelled differently from the signals in places, here sendproCreateRefrush
// with a small p, so a search has to cover both spellings.
void AppEventRelay::announceProCreateRefrush(BlockPtr textBlock) {
    emit mApp.sendproCreateRefrush(textBlock);
}

void AppEventRelay::announceProNeedRefrush() {
    emit mApp.sendProNeedRefrush();
}

void AppEventRelay::announceResViewSelect(CellPtr cell) {
    emit mApp.sendResViewSelect(cell);
}

void AppEventRelay::announcePlayerResSelect(CellPtr cell) {
    emit mApp.sendPlayerResSelect(cell);
}

void AppEventRelay::announceResPopMenuSelect(CellPtr cell) {
    emit mApp.sendResPopMenuSelect(cell);
}

void AppEventRelay::announceResPopMenuUnExpand() {
    emit mApp.sendResPopMenuUnExpand();
}

// The list arrives by value and is moved into the emit, so models must not be read after that
// line.
void AppEventRelay::announceProSuperLoad(std::vector<VideoAIEffect::Operation> models) {
    emit mApp.sendProSuperLoad(std::move(models));
}

void AppEventRelay::announceDelResEnabeld(bool enabled) {
    emit mApp.sendDelResEnabeld(enabled);
}

void AppEventRelay::announcePlayerTipShow(bool show) {
    emit mApp.sendPlayerTipShow(show);
}

void AppEventRelay::announceUpScalingPipeline() {
    emit mApp.sendUpScalingPipeline();
}
