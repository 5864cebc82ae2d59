#include <cstdlib>

#include "src/app/app/CNuvrelApp.h"
#include "src/program/windows/ProgramWiring.h"

int main(int argc, char** argv) {
    // Sizes are scaled by the widget library itself.
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    // ONNX Runtime's telemetry would leave an empty mat-debug-<pid>.log in the temporary folder of
    // every run; set here, before any thread reads the environment. A value the user set stays.
    ::setenv("ORT_DISABLE_TELEMETRY", "1", 0);
    // Static libraries keep no self-registering objects: the registries are filled here.
    WireProgram();
    return CNuvrelApp::exec(argc, argv);
}
