#include "src/program/windows/ProgramWiring.h"

#include <memory>

#include "src/program/windows/AppWindows.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/effects/controls/RegisterControlMakers.h"
#include "src/host/plugins/BuiltinEffectMakers.h"

void WireProgram() {
    RegisterControlMakers();
    // The effects the media resources' default chains ask for.
    RegisterBuiltinEffectMakers();
    CNuvrelApp::setWindowFactory([](CNuvrelApp& app) { return std::make_unique<AppWindows>(app); });
}
