/*
 * Registers the control makers and gives the application the factory that builds its windows.
 */
#include "app/ProgramWiring.h"

#include <memory>

#include "app/AppWindows.h"
#include "app/CNuvrelApp.h"
#include "pluginbase/OpenGL/GLController/RegisterControlMakers.h"

void WireProgram() {
    RegisterControlMakers();
    CNuvrelApp::setWindowFactory([](CNuvrelApp& app) { return std::make_unique<AppWindows>(app); });
}
