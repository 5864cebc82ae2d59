/*
 * Hands the panel commands of the application's services on to the main window, asking it for the
 * player panel at call time instead of keeping a pointer. The model preload and the image import
 * go out through the services instead, with arguments read from the window. The forwards to the
 * player use its pointer unchecked, so hasPlayerPanel must have answered true before them.
 */
#include "src/windows/mainwindow/MainWindowPanels.h"

#include "src/app/services/AppServices.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/windows/mainwindow/MainWindow.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"

bool MainWindowPanels::hasPlayerPanel() {
    return window->playerPanel() != nullptr;
}

// False both when there is no player panel and when the panel holds no image, so it needs no
// hasPlayerPanel call before it.
bool MainWindowPanels::playerShowsImage() {
    return window->playerPanel() && window->playerPanel()->hasResource();
}

void MainWindowPanels::updateScalingPipeline() {
    window->playerPanel()->updateScalingPipeline();
}

void MainWindowPanels::applyFaceEnhanceSettings() {
    window->playerPanel()->applyFaceEnhanceSettings();
}

void MainWindowPanels::playerTryRefresh(bool full) {
    window->playerPanel()->playerTryRefresh(full);
}

void MainWindowPanels::checkCustomScale() {
    window->playerPanel()->checkCustomScale();
}

void MainWindowPanels::requestSuperLoad() {
    services.events.announceProSuperLoad(window->playerPanel()->getRequiredModels());
}

// With no current folder the result is an empty string, never a null pointer for the caller to
// handle.
QString MainWindowPanels::getCurrentFolder() {
    auto folder = window->getCurrentFolder();
    return folder ? QString::fromStdString(folder->GetPath()) : QString();
}

void MainWindowPanels::openImageFiles(const QString&) {
    // The folder travels as the cell itself, not as its path.
    services.images.openImageFiles(window->getCurrentFolder());
}

void MainWindowPanels::selectAllRes() {
    window->selectAllRes();
}

void MainWindowPanels::deleteSelectedRes() {
    window->deleteSelectedRes();
}

void MainWindowPanels::showMinimized() {
    window->showMinimized();
}

bool MainWindowPanels::isMinimized() {
    return window->isMinimized();
}

void MainWindowPanels::showNormal() {
    window->showNormal();
}

void MainWindowPanels::setWindowIcoProcess(int value, int maximum) {
    window->setWindowIcoProcess(value, maximum);
}

void MainWindowPanels::setWindowIcoState(int state) {
    window->setWindowIcoState(state);
}
