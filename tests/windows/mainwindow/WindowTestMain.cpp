// Test entry of the main window: the panels' application object on the test display at logical
// DPI 96 with Qt's own high-DPI scaling off, and the GL devices of the preview made once.
#include <gtest/gtest.h>

#include <QByteArray>

#include "PanelTestSupport.h"
#include "src/pipeline/player/IPlayerZELQ.h"

int main(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (qEnvironmentVariableIsEmpty("QT_FONT_DPI")) qputenv("QT_FONT_DPI", "96");
    ::testing::InitGoogleTest(&argc, argv);
    paneltest::app();
    GLInfo info;
    InitPlayerDevices(info);
    const int result = RUN_ALL_TESTS();
    paneltest::closeApp();
    return result;
}
