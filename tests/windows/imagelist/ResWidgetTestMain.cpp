// Test entry for the image list: one application object on the test display (Qt's own high-DPI
// scaling off, logical DPI 96) with its data folder in a temporary folder.

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "src/app/app/CNuvrelApp.h"
#include "src/program/windows/ProgramWiring.h"

int main(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (qEnvironmentVariableIsEmpty("QT_FONT_DPI")) qputenv("QT_FONT_DPI", "96");
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir data;
    qputenv("PIXELMEND_DATA_DIR", data.path().toUtf8());
    WireProgram();
    CNuvrelApp app(argc, argv);
    app.setDataFolder(data.path());
    return RUN_ALL_TESTS();
}
