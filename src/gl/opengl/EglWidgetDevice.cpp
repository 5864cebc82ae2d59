/*
 * Makes a Qt widget the on-screen counterpart of the hidden GL device: the base class makes the
 * context, while this class supplies a surface on the widget's native window. Qt's input events
 * are turned into normalised positions and small integer codes, handed to the On... handlers, and
 * the cursor shape these give back is applied through setCursorShape. Cursor pictures sit in a
 * process-wide cache. Events work in logical pixels, whereas width() and height() give the
 * surface's device pixels, so the screen's ratio is taken again whenever it may have changed.
 */
#include "src/gl/opengl/EglWidgetDevice.h"

#include <map>

#include <QCoreApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QWheelEvent>

#include "src/platform/desktop/XServerAnswer.h"
#include "src/platform/egl/EglDisplay.h"
#include "src/foundation/utils/Logging.h"

namespace {

// Edge of a cursor picture in pixels at scale 1; a shape's own scale multiplies it.
constexpr int kCursorEdge = 50;

// The picture to draw for a shape code, and the Qt cursor that stands in while no picture of that
// code could be rendered.
struct CursorEntry {
    const char* file;
    Qt::CursorShape fallback;
};

// Unknown codes get the arrow through the default case. Several codes may name the same file, yet
// setCursorShape caches by code, so each of them has a picture of its own.
CursorEntry CursorFor(int code) {
    switch (code) {
        case 0:
        case 1:
        case 18:
            return {"cursor_arrow.svg", Qt::ArrowCursor};
        case 2:
            return {"cursor_arrow.svg", Qt::BlankCursor};
        case 3:
            return {"cursor_size_ver.svg", Qt::SizeVerCursor};
        case 4:
            return {"cursor_size_hor.svg", Qt::SizeHorCursor};
        case 5:
            return {"cursor_size_bd.svg", Qt::SizeBDiagCursor};
        case 6:
            return {"cursor_size_fd.svg", Qt::SizeFDiagCursor};
        case 7:
            return {"cursor_size_all.svg", Qt::SizeAllCursor};
        case 8:
            return {"cursor_split_hor.svg", Qt::SplitHCursor};
        case 9:
            return {"cursor_split_ver.svg", Qt::SplitVCursor};
        case 10:
            return {"cursor_ibeam.svg", Qt::ArrowCursor};
        case 11:
            return {"cursor_open_hand.svg", Qt::OpenHandCursor};
        case 12:
            return {"cursor_close_hand.svg", Qt::ClosedHandCursor};
        case 13:
            return {"cursor_anchor_rotate.svg", Qt::PointingHandCursor};
        case 14:
            return {"cursor_center_rotate.svg", Qt::PointingHandCursor};
        case 15:
            return {"cursor_pos_move.svg", Qt::ArrowCursor};
        case 16:
            return {"cursor_key_time.svg", Qt::ArrowCursor};
        case 17:
            return {"cursor_key_time_move.svg", Qt::ArrowCursor};
        case 19:
            return {"cursor_add_component_hover.svg", Qt::PointingHandCursor};
        case 20:
            return {"cursor_add_component_pressed.svg", Qt::PointingHandCursor};
        default:
            return {"cursor_arrow.svg", Qt::ArrowCursor};
    }
}

// Cursor pictures shared by every preview, used on the GUI thread only.
std::map<int, QPixmap>& CursorPictures() {
    static std::map<int, QPixmap> pictures;
    return pictures;
}
// Counts pictures actually rendered; a cache hit or a fallback leaves it as it is.
int gCursorRenders = 0;
// Empty: the "CursorShape" folder beside the program.
QString& CursorFolderSetting() {
    static QString folder;
    return folder;
}

// Code of the button that caused a press or release; a button other than left or right, such as
// the middle one, gives 0.
int ButtonCode(Qt::MouseButton button) {
    if (button == Qt::LeftButton) return 1;
    if (button == Qt::RightButton) return 2;
    return 0;
}

// Code for the buttons held during a move. Left is tested first, so left and right held together
// give 1.
int HeldButtonCode(Qt::MouseButtons buttons) {
    if (buttons & Qt::LeftButton) return 1;
    if (buttons & Qt::RightButton) return 2;
    return 0;
}

}  // namespace

// The base is told not to make the context itself: during its constructor the virtual
// CreateSurface would still be the base's and give a hidden surface. Called from this body,
// createGLContext reaches the override below and gets the window's surface. A failure is only
// logged and leaves the device without context, so isValid() is false.
EglWidgetDevice::EglWidgetDevice(GlobalOpenGL* owner, EglGLDevice* donor)
    : QWidget(nullptr), EglGLDevice(owner, false) {
    setAttribute(Qt::WA_PaintOnScreen);
    // The window surface needs a native window of this widget's own, not one shared with a parent.
    setAttribute(Qt::WA_NativeWindow);
    // Without tracking, Qt sends moves only while a button is held, and the cursor would not
    // follow what lies under the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The widget filters its own events, so eventFilter sees an input method event before
    // inputMethodEvent does.
    installEventFilter(this);
    setAcceptDrops(true);
    TakePixelRatio();
    if (!createGLContext(donor)) LOG_ERROR("Opengl inited failed!");
}

// Events still queued are dropped before the base destructors take the context and the widget
// down.
EglWidgetDevice::~EglWidgetDevice() {
    QCoreApplication::removePostedEvents(this);
}

// Called by createGLContext. Unlike the hidden device, a widget has no surfaceless way out:
// without a window surface this gives false and no context is made.
bool EglWidgetDevice::CreateSurface(EGLSurface& surface) {
    // Mesa faults making a window surface on an X server that has gone.
    XServerAnswer::EndUnlessAnswering();
    surface = EglDisplay::Instance().CreateWindowSurface(static_cast<unsigned long>(winId()));
    return surface != EGL_NO_SURFACE;
}

void EglWidgetDevice::enableInputMethod() {
    mInputMethodEnabled = true;
    setAttribute(Qt::WA_InputMethodEnabled, true);
}

// The flag is cleared before the commit, so that text the commit sends to this widget is already
// emptied by eventFilter.
void EglWidgetDevice::disableInputMethod() {
    mInputMethodEnabled = false;
    QGuiApplication::inputMethod()->commit();
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

int EglWidgetDevice::CursorRenderCount() {
    return gCursorRenders;
}

QString EglWidgetDevice::CursorFolder() {
    const QString& folder = CursorFolderSetting();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() + "/CursorShape" : folder;
}

void EglWidgetDevice::SetCursorFolder(const QString& folder) {
    CursorFolderSetting() = folder;
    // Pictures of the old folder must not stand in for the new one's.
    CursorPictures().clear();
}

// Runs after each mouse event, so a rendered picture is kept by shape code and drawn again only
// when the edge differs. A scale of 1.5 gives 50 * 1.5 = 75 pixels; 1.25 gives 62.5, cut to 62.
// The cache holds one size per code, so the new picture replaces the old.
void EglWidgetDevice::setCursorShape(const MouseShape& shape) {
    const CursorEntry entry = CursorFor(shape.shape);
    const int edge = static_cast<int>(kCursorEdge * static_cast<double>(shape.scale));
    auto& pictures = CursorPictures();
    auto it = pictures.find(shape.shape);
    if (it == pictures.end() || it->second.width() != edge) {
        const QString path = CursorFolder() + "/" + entry.file;
        // When nothing can be rendered the cache is left alone: an earlier picture of this code
        // stays in use at its old size, and the Qt fallback serves only if there is none.
        if (edge > 0 && QFile::exists(path)) {
            QSvgRenderer renderer(path);
            if (renderer.isValid()) {
                QPixmap picture(edge, edge);
                picture.fill(Qt::transparent);
                QPainter painter(&picture);
                renderer.render(&painter);
                painter.end();
                ++gCursorRenders;
                it = pictures.insert_or_assign(shape.shape, picture).first;
            }
        }
    }
    if (it != pictures.end()) {
        // The hot spot is the picture's middle, so a 75 pixel picture points with pixel (37, 37).
        setCursor(QCursor(it->second, it->second.width() / 2, it->second.height() / 2));
    } else {
        setCursor(QCursor(entry.fallback));
    }
}

int EglWidgetDevice::width() const {
    // Qt sizes the native window as the logical size times the ratio, rounded to the nearest pixel.
    return qRound(QWidget::width() * mPixelRatio.load());
}

int EglWidgetDevice::height() const {
    return qRound(QWidget::height() * mPixelRatio.load());
}

// Keeps the ratio for width() and height(); a value that is not positive becomes 1, so they never
// scale by zero.
void EglWidgetDevice::TakePixelRatio() {
    const double ratio = devicePixelRatioF();
    mPixelRatio.store(ratio > 0 ? ratio : 1.0);
}

void EglWidgetDevice::resizeEvent(QResizeEvent*) {
    TakePixelRatio();
}

// Maps a logical position to fractions of the widget with y pointing up, then through MapPoint. In
// an 800 x 600 widget, (200, 150) becomes (0.25, 0.75). An empty side counts as 1 to avoid
// dividing by zero. Nothing is clamped here, so a drag beyond the edge gives fractions below 0 or
// above 1.
PairF EglWidgetDevice::Normalise(const QPointF& pos) const {
    const double w = QWidget::width() > 0 ? QWidget::width() : 1;
    const double h = QWidget::height() > 0 ? QWidget::height() : 1;
    return MapPoint(PairF(ValueKey(pos.x() / w), ValueKey(1.0 - pos.y() / h)));
}

PairF EglWidgetDevice::cursorPos() const {
    return Normalise(QPointF(mapFromGlobal(QCursor::pos())));
}

// Puts the widget into a red window whose 25 pixel margins show as a frame. Only the first call
// acts. Adding it to the layout makes the red window its parent, so deleting that window deletes
// this device too.
void EglWidgetDevice::showWarning() {
    if (mWarningOverlay) return;
    mWarningOverlay = new QWidget();
    mWarningOverlay->setStyleSheet("background-color:rgb(180, 0, 0);");
    mWarningOverlay->show();
    auto* layout = new QHBoxLayout(mWarningOverlay);
    layout->setContentsMargins(25, 25, 25, 25);
    layout->addWidget(this);
}

// Adds up bits: Ctrl 1, Alt 2, Shift 4, so Ctrl+Shift is 5. Other modifiers are left out.
int EglWidgetDevice::TranslateModifiers(Qt::KeyboardModifiers modifiers) {
    int bits = 0;
    if (modifiers & Qt::ControlModifier) bits |= 1;
    if (modifiers & Qt::AltModifier) bits |= 2;
    if (modifiers & Qt::ShiftModifier) bits |= 4;
    return bits;
}

// Gives the key code the handlers receive, or -1 for a key that is not passed on. Letters come out
// one below Qt's value, so Key_A (65) gives 64; the other accepted keys keep theirs.
int EglWidgetDevice::TranslateKey(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key - 1;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return key;
    // The four runs of printable ASCII around the digits and letters.
    if ((key >= Qt::Key_Space && key <= Qt::Key_Slash) || (key >= Qt::Key_Colon && key <= Qt::Key_At) ||
        (key >= Qt::Key_BracketLeft && key <= Qt::Key_QuoteLeft) ||
        (key >= Qt::Key_BraceLeft && key <= Qt::Key_AsciiTilde)) {
        return key;
    }
    switch (key) {
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backspace:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Insert:
        case Qt::Key_Delete:
        case Qt::Key_Pause:
        case Qt::Key_Print:
        case Qt::Key_SysReq:
        case Qt::Key_Clear:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
            return key;
        default:
            return -1;
    }
}

bool EglWidgetDevice::event(QEvent* event) {
    // Accepting the override makes Qt deliver the key as a normal press, so typing wins over a
    // shortcut while text input is on.
    if (event->type() == QEvent::ShortcutOverride && mInputMethodEnabled) {
        event->accept();
        return true;
    }
    // Answered here, so QWidget's closeEvent is not run.
    if (event->type() == QEvent::Close) {
        event->accept();
        return true;
    }
    // A window moved to a screen of another ratio keeps its logical size; the surface does not.
    if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::Show) TakePixelRatio();
    return QWidget::event(event);
}

bool EglWidgetDevice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && event->type() == QEvent::InputMethod && !mInputMethodEnabled) {
        // Text typed through an input method is dropped while text input is off.
        static_cast<QInputMethodEvent*>(event)->setCommitString(QString(), 0, 0);
    }
    return QWidget::eventFilter(watched, event);
}

void EglWidgetDevice::paintEvent(QPaintEvent*) {
    // Taken before drawing, so OnPaint sees a size that matches the window's present screen.
    TakePixelRatio();
    OnPaint();
}

void EglWidgetDevice::mousePressEvent(QMouseEvent* event) {
    setCursorShape(OnMousePress(Normalise(event->position()), ButtonCode(event->button()),
                                TranslateModifiers(event->modifiers())));
}

void EglWidgetDevice::mouseMoveEvent(QMouseEvent* event) {
    // A move has no button of its own, so the held buttons are read instead of button().
    setCursorShape(OnMouseMove(Normalise(event->position()), HeldButtonCode(event->buttons()),
                               TranslateModifiers(event->modifiers())));
}

void EglWidgetDevice::mouseReleaseEvent(QMouseEvent* event) {
    setCursorShape(OnMouseRelease(Normalise(event->position()), ButtonCode(event->button()),
                                  TranslateModifiers(event->modifiers())));
}

// Qt's default would treat this as another press; here the second press of a double click reaches
// OnMouseDoubleClick and not OnMousePress.
void EglWidgetDevice::mouseDoubleClickEvent(QMouseEvent* event) {
    setCursorShape(OnMouseDoubleClick(Normalise(event->position()), ButtonCode(event->button()),
                                      TranslateModifiers(event->modifiers())));
}

void EglWidgetDevice::wheelEvent(QWheelEvent* event) {
    const int dy = event->angleDelta().y();
    // Only the sign counts: 120 and 240 both give 1, and a purely sideways turn gives 0 but is
    // still reported.
    const int direction = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    OnWheel(Normalise(event->position()), direction, TranslateModifiers(event->modifiers()));
    QWidget::wheelEvent(event);
}

void EglWidgetDevice::keyPressEvent(QKeyEvent* event) {
    // Repeats of a held key end here, before the handlers and QWidget see them.
    if (event->isAutoRepeat()) return;
    const PairF pos = Normalise(QPointF(mapFromGlobal(QCursor::pos())));
    const int modifiers = TranslateModifiers(event->modifiers());
    const bool enterKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Ctrl with Enter inserts the event's text in place of a key press. The release has no such
    // case, so OnKeyRelease still gets that key.
    if ((event->modifiers() & Qt::ControlModifier) && enterKey) {
        if (!event->text().isEmpty()) OnStringInsert(event->text().toStdU16String());
    } else {
        const int key = TranslateKey(event->key());
        if (key >= 0) {
            const MouseShape shape = OnKeyPress(pos, key, modifiers);
            // Shape 0 from a key handler leaves the cursor alone, whereas the mouse handlers'
            // shapes are applied whatever they are.
            if (shape.shape != 0) setCursorShape(shape);
        }
    }
    QWidget::keyPressEvent(event);
}

void EglWidgetDevice::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat()) return;
    const PairF pos = Normalise(QPointF(mapFromGlobal(QCursor::pos())));
    const int key = TranslateKey(event->key());
    if (key >= 0) {
        const MouseShape shape = OnKeyRelease(pos, key, TranslateModifiers(event->modifiers()));
        if (shape.shape != 0) setCursorShape(shape);
    }
    QWidget::keyReleaseEvent(event);
}

void EglWidgetDevice::inputMethodEvent(QInputMethodEvent* event) {
    // The string is empty when eventFilter has dropped the text or the event only updates a
    // composition; neither inserts anything.
    if (!event->commitString().isEmpty()) OnStringInsert(event->commitString().toStdU16String());
    QWidget::inputMethodEvent(event);
}

void EglWidgetDevice::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    OnFocusOut();
}

// The handler fills the shape, which is used only when it returns true. Qt sends the drag's moves
// and drop only to a widget that accepted the enter.
void EglWidgetDevice::dragEnterEvent(QDragEnterEvent* event) {
    MouseShape shape;
    if (OnDragEnter(shape)) {
        setCursorShape(shape);
        event->setDropAction(event->proposedAction());
        event->accept();
    } else {
        QWidget::dragEnterEvent(event);
    }
}

void EglWidgetDevice::dragMoveEvent(QDragMoveEvent* event) {
    MouseShape shape;
    if (OnDragMove(Normalise(event->position()), shape)) {
        setCursorShape(shape);
        event->setDropAction(event->proposedAction());
        event->accept();
    } else {
        QWidget::dragMoveEvent(event);
    }
}

void EglWidgetDevice::dragLeaveEvent(QDragLeaveEvent* event) {
    MouseShape shape;
    if (OnDragLeave(shape)) {
        setCursorShape(shape);
    } else {
        QWidget::dragLeaveEvent(event);
    }
}

// OnDrop gets no position; the last one the handlers saw came through OnDragMove.
void EglWidgetDevice::dropEvent(QDropEvent* event) {
    MouseShape shape;
    if (OnDrop(shape)) {
        setCursorShape(shape);
        event->setDropAction(event->proposedAction());
        event->accept();
    } else {
        QWidget::dropEvent(event);
    }
}
