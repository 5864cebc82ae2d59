#pragma once
// The desktop services of a freedesktop session: links through QDesktopServices, file selection
// through org.freedesktop.FileManager1.ShowItems, power-off through logind's PowerOff with
// interactive authorisation (polkit may ask the user; other sessions' inhibitors are honoured).

#include "src/platform/desktop/DesktopServices.h"

class SystemDesktopServices : public DesktopServices {
public:
    bool openUrl(const QUrl& url) override;
    bool showItems(const QStringList& files) override;
    bool requestPowerOff() override;
};
