#include "app/windows/ProgramWiring.h"

#include <memory>

#include "app/windows/AppWindows.h"
#include "app/CNuvrelApp.h"
#include "pluginbase/OpenGL/GLController/RegisterControlMakers.h"
#include "plugins/BuiltinEffectMakers.h"

void WireProgram() {
    RegisterControlMakers();
    // The effects the media resources' default chains ask for.
    RegisterBuiltinEffectMakers();
    CNuvrelApp::setWindowFactory([](CNuvrelApp& app) { return std::make_unique<AppWindows>(app); });
}
