#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <QApplication>

#include "src/platform/egl/EglDisplay.h"
#include "src/platform/process/XConnectionLoss.h"
#include "src/gl/opengl/EglWidgetDevice.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "tests/support/ChildEnd.h"
#include "tests/support/OwnXvfb.h"

namespace {

using namespace std::chrono_literals;

// A window device that makes another surface for its window on request, as its making does.
class SurfaceProbe : public EglWidgetDevice {
public:
    explicit SurfaceProbe(GlobalOpenGL* owner) : EglWidgetDevice(owner, nullptr) {}
    bool MakeSurface() {
        EGLSurface surface = EGL_NO_SURFACE;
        return CreateSurface(surface);
    }
};

// A preview's window surface made after the X server has gone, before Qt's event handling has met
// the break (the program's player is made from a queued call just after the main window shows):
// Mesa faulted in eglCreateWindowSurface. A child process set up as the program is (Xlib's handler
// armed, the X11 EGL display) makes a window device on an X server of its own; the server is then
// ended and the device makes a surface for its window again. The child must end at once with 1 and
// say why, not by a signal or a hang.
TEST(WindowSurfaceServerLoss, AWindowSurfaceOnAServerThatHasGoneEndsTheProcessAtOnce) {
    testsupport::OwnXvfb xvfb("640x480x24");
    ASSERT_FALSE(xvfb.display.isEmpty()) << "Xvfb did not start";
    int marks[2], errors[2], go[2];
    ASSERT_EQ(::pipe(marks), 0);
    ASSERT_EQ(::pipe(errors), 0);
    ASSERT_EQ(::pipe(go), 0);
    const std::string displayName = xvfb.display.toStdString();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(marks[0]);
        ::close(errors[0]);
        ::close(go[1]);
        ::dup2(errors[1], STDERR_FILENO);
        ::setenv("DISPLAY", displayName.c_str(), 1);
        static int argc = 1;
        static char name[] = "server_loss_child";
        static char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        XConnectionLoss::Arm();
        EglDisplay::SelectPlatform(EglDisplay::Platform::X11);
        auto* probe = new SurfaceProbe(&GlobalOpenGL::Instance());
        if (!probe->GetNativeContext()) ::_exit(90);
        (void)::write(marks[1], "R", 1);
        char killed = 0;
        if (::read(go[0], &killed, 1) != 1) ::_exit(91);
        // Qt's event handling is not run here: the break is met first by the surface's making.
        probe->MakeSurface();
        ::_exit(92);
    }
    ::close(marks[1]);
    ::close(errors[1]);
    ::close(go[0]);
    const auto end = std::chrono::steady_clock::now() + 60s;
    char mark = 0;
    ASSERT_EQ(::read(marks[0], &mark, 1), 1) << "the child did not make its device";
    ASSERT_EQ(mark, 'R');
    ::kill(xvfb.pid, SIGTERM);
    ::waitpid(xvfb.pid, nullptr, 0);
    xvfb.pid = -1;
    (void)::write(go[1], "K", 1);
    ::close(go[1]);

    const std::string errorText = testsupport::ReadUntilClosed(errors[0], end);
    ::close(errors[0]);
    ::close(marks[0]);
    int status = 0;
    if (!testsupport::WaitForChildEnd(child, status, end)) FAIL() << "the child did not end";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                   << "; error output:\n" << errorText;
    EXPECT_EQ(WEXITSTATUS(status), 1) << errorText;
    EXPECT_NE(errorText.find("broke (xcb error"), std::string::npos) << errorText;
}

}  // namespace
