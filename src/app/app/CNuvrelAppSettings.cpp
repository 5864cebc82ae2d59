// The settings window, the proxy dialog and the services they reach the application through.
#include <QPointer>

#include "src/app/app/AppSettingsServices.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/app/settings/CGlobal.h"
#include "src/app/settingwindow/NuvrelSetWidget.h"
#include "src/app/settingwindow/ProxySettingDialog.h"
#include "src/base/update/UpdateProcess.h"

namespace {
constexpr const char* kUpdateServerRoot = "https://update.pixelmend.example/";
}  // namespace

QString CNuvrelApp::updateServerRoot() {
    // A variable that is set but empty counts as unset, so the built-in address is used.
    const QString fromEnv = qEnvironmentVariable("PIXELMEND_UPDATE_ROOT_URL");
    return fromEnv.isEmpty() ? QString::fromLatin1(kUpdateServerRoot) : fromEnv;
}

void CNuvrelApp::installSettingsServices() {
    mSettingsServices = std::make_unique<AppSettingsServices>(*this);
    // Only a raw pointer is handed over; mSettingsServices keeps ownership, so the object must
    // stay alive until it is withdrawn.
    SettingsServices::install(mSettingsServices.get());
    UpdateProcess::SetUpdateServerRoot(updateServerRoot());
}

void CNuvrelApp::uninstallSettingsServices() {
    // Withdrawn before the reset below, or the registry would keep a dangling pointer. Services
    // installed by someone else since then stay in place.
    if (&SettingsServices::current() == mSettingsServices.get()) SettingsServices::install(nullptr);
    mSettingsServices.reset();
}

void CNuvrelApp::showSettings() {
    // exec() runs a nested event loop in which the parent may be destroyed together with this
    // window; the QPointer is then null and the deletion is skipped.
    QPointer<NuvrelSetWidget> window =
        new NuvrelSetWidget(CGlobal::getInstance()->settings(), getMainWindow());
    window->exec();
    if (window) window->deleteLater();
}

void CNuvrelApp::showProxySettings() {
    QPointer<ProxySettingDialog> dialog =
        new ProxySettingDialog(CGlobal::getInstance()->settings(), getMainWindow());
    dialog->exec();
    if (dialog) dialog->deleteLater();
}
