#pragma once
// The start of a GL benchmark: an off-screen Qt application, two hidden devices kept in stock so
// that no timed run waits for one, and the heading that names the frame and this machine's threads.

#include <QApplication>
#include <QtGlobal>

#include "bench/BenchSupport.h"
#include "src/gl/opengl/DeviceCreator.h"

namespace bench {

class GLBenchApplication {
public:
    GLBenchApplication(int& argc, char** argv, int width, int height)
        : offscreen(Offscreen()), app(argc, argv) {
        DeviceCreator::Instance()->SetSpareStock(2, 1);
        PrintFrameHeading(width, height);
    }

private:
    // Before the application exists: it reads the platform once, when it is made.
    static bool Offscreen() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }

    bool offscreen;
    QApplication app;
};

}  // namespace bench
