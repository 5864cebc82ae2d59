/*
 * Sends made-up Qt events to one on-screen device and checks what its callbacks receive, which
 * cursor it shows and that its window surface can be drawn to. The fixture makes and shows the
 * device, then registers callbacks that write into the fixture's own members. Events are delivered
 * synchronously on the test's thread, so a test can read the recorded calls right after sending.
 * The cursor folder and the render count belong to the device class rather than to one widget, so
 * the cursor test compares differences in the count and puts the folder back.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "GLTestSupport.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/DeviceCreator.h"
#include "src/gl/opengl/EglWidgetDevice.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GlobalOpenGL.h"

namespace {

// One recorded callback. The meaning of code depends on who wrote it: a mouse button, a key code
// or a wheel direction. Callbacks that have no position, such as focusOut and drop, leave the
// numbers at zero.
struct Call {
    std::string what;
    double x = 0, y = 0;
    int code = 0, modifiers = 0;
};

class EglWidgetDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HasDisplay()) GTEST_SKIP() << "no X display";
        GLDevice* device = CreateGLDevice(&GlobalOpenGL::Instance(), false, false);
        // The cast gives null both for a missing device and for one of another kind, and either
        // ends the set-up.
        widget = dynamic_cast<EglWidgetDevice*>(device);
        ASSERT_NE(widget, nullptr);
        // The fractions expected by the mouse and wheel tests rest on this size: x is divided by
        // 200 and y by 100.
        widget->resize(200, 100);
        widget->show();
        QApplication::processEvents();
        // Makes a recorder for each pointer and key callback; they differ in the label alone. The
        // label is held as a bare pointer, so it must be a string literal or something else that
        // outlives the widget.
        auto pointer = [this](const char* what) {
            return [this, what](PairF p, int code, int modifiers) {
                calls.push_back({what, static_cast<double>(p.x), static_cast<double>(p.y), code, modifiers});
                // The shape is read at each call, not at registration, so a test can change the
                // answer after set-up.
                return MouseShape{keyShape, ValueKey(1.0)};
            };
        };
        widget->SetEventCallbacks(
            pointer("press"), pointer("move"), pointer("release"), pointer("double"), pointer("keyPress"),
            pointer("keyRelease"),
            [this](const std::u16string& text) {
                // Text is gathered apart from the calls, so a test can tell a key reported by code
                // from one delivered as text.
                inserted += text;
                return true;
            },
            [this] {
                calls.push_back({"focusOut"});
                return true;
            },
            nullptr, nullptr, nullptr,
            [this](MouseShape& shape) {
                calls.push_back({"drop"});
                // The shape is handed back through the reference; the drop test later finds the
                // matching cursor on the widget.
                shape.shape = 11;
                return dropHandled;
            },
            [this](PairF p, int direction, int modifiers) {
                calls.push_back(
                    {"wheel", static_cast<double>(p.x), static_cast<double>(p.y), direction, modifiers});
                return true;
            });
    }
    // After a skipped set-up the pointer is still null, and deleting null does nothing.
    void TearDown() override { delete widget; }

    // Here button is the one that changed and buttons are those held down. A move changes none, so
    // a test passes NoButton and names the held button in buttons.
    void Mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, modifiers);
        QApplication::sendEvent(widget, &event);
    }
    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text = QString(),
             bool autoRepeat = false) {
        QKeyEvent event(type, key, modifiers, text, autoRepeat);
        QApplication::sendEvent(widget, &event);
    }

    EglWidgetDevice* widget = nullptr;
    std::vector<Call> calls;
    std::u16string inserted;
    int keyShape = 1;
    bool dropHandled = false;
};

}  // namespace

TEST_F(EglWidgetDeviceTest, DrawsThroughItsWindowSurface) {
    ASSERT_TRUE(widget->isValid());
    GLEnvironment env(widget);
    glBindFramebuffer(GL_FRAMEBUFFER, widget->defaultFramebuffer());
    glViewport(0, 0, widget->width(), widget->height());
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t pixel[4] = {};
    // Read before the swap, because the back buffer's content is undefined once it has been
    // swapped.
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[0], 0);
    widget->setVSync(false);
    // Capturing starts just before the swap, so the check below concerns messages from the swap.
    LogCapture log;
    widget->swapBuffer();
    EXPECT_FALSE(log.Contains("swapBuffer() error"));
}

TEST_F(EglWidgetDeviceTest, MouseEventsReachTheCallbacksNormalised) {
    // Only x is changed by the mapper, so x shows that it was applied while y shows the plain
    // normalising. The wheel event further down goes through it too.
    widget->SetPointMappers([](PairF p) { return PairF(ValueKey(p.x * 2.0), p.y); }, nullptr);
    Mouse(QEvent::MouseButtonPress, QPointF(50, 25), Qt::LeftButton, Qt::LeftButton,
          Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier);
    Mouse(QEvent::MouseMove, QPointF(100, 50), Qt::NoButton, Qt::RightButton, Qt::AltModifier);
    Mouse(QEvent::MouseButtonRelease, QPointF(200, 100), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    Mouse(QEvent::MouseButtonDblClick, QPointF(0, 0), Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].what, "press");
    EXPECT_DOUBLE_EQ(calls[0].x, 0.5);   // 50/200, doubled by the mapper
    EXPECT_DOUBLE_EQ(calls[0].y, 0.75);  // y runs up from the bottom edge
    // The button codes seen in this test are 1 for left, 2 for right and 0 for middle.
    EXPECT_EQ(calls[0].code, 1);
    EXPECT_EQ(calls[0].modifiers, 1 | 4);  // Meta is not reported
    // The move had no changed button, so this 2 comes from the held right button.
    EXPECT_EQ(calls[1].code, 2);
    EXPECT_EQ(calls[1].modifiers, 2);
    // The release was at y 100 of 100, the bottom edge, which gives 0; the double click at y 0
    // gives 1.
    EXPECT_DOUBLE_EQ(calls[2].y, 0.0);
    EXPECT_EQ(calls[2].code, 2);
    EXPECT_EQ(calls[3].code, 0);
    EXPECT_DOUBLE_EQ(calls[3].y, 1.0);

    QWheelEvent wheel(QPointF(20, 10), widget->mapToGlobal(QPointF(20, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[4].what, "wheel");
    // A vertical delta of -120 is reported as the direction -1, not as its size.
    EXPECT_EQ(calls[4].code, -1);
    EXPECT_EQ(calls[4].modifiers, 4);
    // 20/200 is 0.1, doubled by the mapper; y is 1 - 10/100.
    EXPECT_DOUBLE_EQ(calls[4].x, 0.2);
    EXPECT_DOUBLE_EQ(calls[4].y, 0.9);
}

TEST_F(EglWidgetDeviceTest, KeysFollowTheCodeTable) {
    Key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    Key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", true);  // auto-repeat: nothing
    Key(QEvent::KeyRelease, Qt::Key_Z, Qt::AltModifier, "z");
    Key(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
    Key(QEvent::KeyPress, Qt::Key_VolumeUp, Qt::NoModifier);  // not in the table
    Key(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier, "\r");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].what, "keyPress");
    // Letters are reported one below Qt's value: Key_A is 0x41 and gives 0x40, Key_Z is 0x5A and
    // gives 0x59. F12 keeps its Qt value.
    EXPECT_EQ(calls[0].code, 0x40);
    EXPECT_EQ(calls[1].what, "keyRelease");
    EXPECT_EQ(calls[1].code, 0x59);
    EXPECT_EQ(calls[1].modifiers, 2);
    EXPECT_EQ(calls[2].code, Qt::Key_F12);
    // Control with Return arrives as text and adds no call, which is why three calls were counted.
    // The "a" sent with Key_A went to the key callback and was not inserted as well.
    EXPECT_EQ(inserted, u"\r");
    EXPECT_EQ(EglWidgetDevice::TranslateKey(Qt::Key_AsciiTilde), Qt::Key_AsciiTilde);
    EXPECT_EQ(EglWidgetDevice::TranslateKey(Qt::Key_Escape), Qt::Key_Escape);
    EXPECT_EQ(EglWidgetDevice::TranslateKey(Qt::Key_Menu), -1);
}

TEST_F(EglWidgetDeviceTest, CursorShapesFallBackToQtCursors) {
    // No "CursorShape" folder sits beside the test program.
    widget->setCursorShape(MouseShape{2, ValueKey(1.0)});
    EXPECT_EQ(widget->cursor().shape(), Qt::BlankCursor);
    widget->setCursorShape(MouseShape{10, ValueKey(1.0)});
    EXPECT_EQ(widget->cursor().shape(), Qt::ArrowCursor);
    widget->setCursorShape(MouseShape{12, ValueKey(2.0)});
    EXPECT_EQ(widget->cursor().shape(), Qt::ClosedHandCursor);
    // A key callback answering shape 0 leaves the cursor as it was.
    keyShape = 0;
    Key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    EXPECT_EQ(widget->cursor().shape(), Qt::ClosedHandCursor);
}

TEST_F(EglWidgetDeviceTest, ShippedCursorDrawingsRenderOncePerShapeAndScale) {
    // Test programs sit apart from the program's folder; the build puts our drawings there.
    const QString shipped = QString(PM_TEST_BIN_DIR) + "/CursorShape";
    ASSERT_TRUE(QDir(shipped).exists()) << shipped.toStdString();
    // The destructor runs on every way out, including the early return of a failed ASSERT. Without
    // it a later test in the same process would still find the drawings and not the Qt cursors.
    struct FolderReset {
        ~FolderReset() { EglWidgetDevice::SetCursorFolder(QString()); }
    } reset;
    EglWidgetDevice::SetCursorFolder(shipped);
    // Every shape code, and one beyond the table, shows its drawing, centred on the hot spot.
    for (int code = 0; code <= 21; ++code) {
        widget->setCursorShape(MouseShape{code, ValueKey(1.0)});
        EXPECT_EQ(widget->cursor().shape(), Qt::BitmapCursor) << code;
        // At scale 1.0 a drawing is 50 pixels wide, so its centre is at 25.
        EXPECT_EQ(widget->cursor().pixmap().width(), 50) << code;
        EXPECT_EQ(widget->cursor().hotSpot(), QPoint(25, 25)) << code;
    }
    // The same shape at the same scale is rendered once; another scale renders it again.
    const int rendered = EglWidgetDevice::CursorRenderCount();
    widget->setCursorShape(MouseShape{3, ValueKey(1.0)});
    widget->setCursorShape(MouseShape{3, ValueKey(1.0)});
    EXPECT_EQ(EglWidgetDevice::CursorRenderCount(), rendered);
    widget->setCursorShape(MouseShape{3, ValueKey(2.0)});
    EXPECT_EQ(EglWidgetDevice::CursorRenderCount(), rendered + 1);
    EXPECT_EQ(widget->cursor().pixmap().width(), 100);
    widget->setCursorShape(MouseShape{3, ValueKey(2.0)});
    EXPECT_EQ(EglWidgetDevice::CursorRenderCount(), rendered + 1);
    // Scale 1.0 was rendered before, yet coming back to it from 2.0 renders again: a shape keeps
    // its latest scale, not one picture for each scale.
    widget->setCursorShape(MouseShape{3, ValueKey(1.0)});
    EXPECT_EQ(EglWidgetDevice::CursorRenderCount(), rendered + 2);
    // The drawings are not blank.
    const QImage picture = widget->cursor().pixmap().toImage();
    int opaque = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) opaque += qAlpha(picture.pixel(x, y)) > 128 ? 1 : 0;
    }
    EXPECT_GT(opaque, 100);

    // A folder without drawings: the Qt cursors, nothing rendered.
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // Shape 2 was rendered from the shipped folder at this same scale, so the blank cursor below
    // also proves that changing the folder stops the old picture from being used.
    EglWidgetDevice::SetCursorFolder(empty.path());
    widget->setCursorShape(MouseShape{2, ValueKey(1.0)});
    EXPECT_EQ(widget->cursor().shape(), Qt::BlankCursor);
    widget->setCursorShape(MouseShape{4, ValueKey(1.0)});
    EXPECT_EQ(widget->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(EglWidgetDevice::CursorRenderCount(), rendered + 2);
}

TEST_F(EglWidgetDeviceTest, DropsReachTheCallback) {
    QMimeData data;
    data.setText("x");
    QDropEvent unhandled(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    unhandled.ignore();
    // Straight to the widget's handler: the application's drag-and-drop bookkeeping needs a real drag.
    static_cast<QObject*>(widget)->event(&unhandled);
    // The callback is reached even when it is going to answer that it did not handle the drop.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "drop");

    dropHandled = true;
    QDropEvent handled(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that the acceptance checked below must come from the widget's handler.
    handled.ignore();
    // event() is protected in QWidget but public in QObject, hence the cast; being virtual, it
    // still runs the widget's own handler.
    static_cast<QObject*>(widget)->event(&handled);
    EXPECT_TRUE(handled.isAccepted());
    EXPECT_EQ(handled.dropAction(), Qt::CopyAction);
    EXPECT_EQ(widget->cursor().shape(), Qt::OpenHandCursor);  // the shape the callback left (11)
}

TEST_F(EglWidgetDeviceTest, WarningOverlayIsMadeOnce) {
    widget->showWarning();
    // showWarning puts the widget inside an overlay, which becomes its parent; a second call must
    // keep that same parent.
    QWidget* overlay = widget->parentWidget();
    ASSERT_NE(overlay, nullptr);
    widget->showWarning();
    EXPECT_EQ(widget->parentWidget(), overlay);
    // A parent deletes its children, so the widget is taken out first. Otherwise TearDown would
    // delete it a second time.
    widget->setParent(nullptr);
    delete overlay;
}
