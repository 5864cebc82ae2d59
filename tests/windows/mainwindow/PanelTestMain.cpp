// Test entry of the panels: the application object on the test display at logical DPI 96, with
// Qt's own high-DPI scaling off, so that every scale the tests see is the one they set.
#include <gtest/gtest.h>

#include <QByteArray>

#include "PanelTestSupport.h"

int main(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (qEnvironmentVariableIsEmpty("QT_FONT_DPI")) qputenv("QT_FONT_DPI", "96");
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    paneltest::app();
    const int result = RUN_ALL_TESTS();
    paneltest::closeApp();
    return result;
}
