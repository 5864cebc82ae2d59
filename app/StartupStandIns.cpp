#include "app/StartupStandIns.h"

#include <mutex>

#include "app/CNuvrelApp.h"
#include "modelmanager/ConfigModelApplication.h"
#include "player/host/MediaHostServices.h"
#include "pluginbase/OpenGL/GlobalOpenGL.h"

namespace standin {

bool InitPlayerDevices(GLDeviceInfo* info) {
    static std::once_flag once;
    static bool result = false;
    static GLDeviceInfo first;
    std::call_once(once, [] {
        result = GlobalOpenGL::Instance().LogGLInfo(&first);
        if (result) SetMaxTextureSize(first.maxTextureWidth);
    });
    if (info) *info = first;
    return result;
}

QString DetectHardware() {
    return QStringLiteral("CPU");
}

void InstallModelApplication(const QString& hardwareName) {
    CNuvrelApp* app = CNuvrelApp::instance();
    auto view = std::make_shared<ConfigModelApplication>(app ? app->getConfigurations() : nullptr);
    ConfigModelApplication::HardwareFacts facts;
    facts.hardwareName = hardwareName.toStdString();
    view->SetHardwareFacts(facts);
    if (app) view->SetCommonModelFolder(app->getUpdateDataDir());
    IModelApplication::Install(view);
}

}  // namespace standin
