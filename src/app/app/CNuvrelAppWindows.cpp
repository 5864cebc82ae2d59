// The application's windows of the libraries above it, reached through the installed factory.
#include <utility>

#include "src/app/app/CNuvrelApp.h"
#include "src/app/app/IAppWindows.h"
#include "src/app/hardware/AppLog.h"

IAppWindows::~IAppWindows() = default;

namespace {
CNuvrelApp::WindowFactory& TheWindowFactory() {
    static CNuvrelApp::WindowFactory factory;
    return factory;
}
}  // namespace

void CNuvrelApp::setWindowFactory(WindowFactory factory) {
    TheWindowFactory() = std::move(factory);
}

void CNuvrelApp::makeWindows() {
    if (TheWindowFactory()) {
        mWindows = TheWindowFactory()(*this);
        return;
    }
    // Not silent: a program that skipped WireProgram would otherwise start without its window.
    APP_LOG_WARN("no window factory is installed (WireProgram was not called): no main window or its dialogs");
}

void CNuvrelApp::runHardwareCheck(bool withParent) {
    if (mWindows) mWindows->runHardwareCheck(withParent);
}

void CNuvrelApp::showModelDownloadAll() {
    if (mWindows) mWindows->showModelDownloadAll();
}

void CNuvrelApp::refreshPlayer() {
    if (mWindows) mWindows->addTextBlock();
}

void CNuvrelApp::refreshPlayerTextBlocks(BlockPtr block) {
    if (mWindows) mWindows->removeTextBlock(std::move(block));
}
