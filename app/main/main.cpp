#include <cstdlib>

#include "app/CNuvrelApp.h"

int main(int argc, char** argv) {
    // Sizes are scaled by the widget library itself.
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    return CNuvrelApp::exec(argc, argv);
}
