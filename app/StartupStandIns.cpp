/*
 * Builds the model application on the application's settings and the hardware name, then installs
 * it for the rest of the program.
 */
#include "app/StartupStandIns.h"

#include "app/CNuvrelApp.h"
#include "modelmanager/ConfigModelApplication.h"

namespace standin {

QString DetectHardware() {
    return QStringLiteral("CPU");
}

void InstallModelApplication(const QString& hardwareName) {
    CNuvrelApp* app = CNuvrelApp::instance();
    // Without an application instance the view gets null settings and no common model folder.
    auto view = std::make_shared<ConfigModelApplication>(app ? app->getConfigurations() : nullptr);
    ConfigModelApplication::HardwareFacts facts;
    facts.hardwareName = hardwareName.toStdString();
    view->SetHardwareFacts(facts);
    if (app) view->SetCommonModelFolder(app->getUpdateDataDir());
    IModelApplication::Install(view);
}

}  // namespace standin
