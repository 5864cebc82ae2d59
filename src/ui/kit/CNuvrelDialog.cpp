/*
 * Provides the frameless window shared by the kit's dialogs: a content frame inset by a shadow
 * band, with a title bar holding the close and zoom buttons. Size, scale and key events arrive in
 * the subWidget and subKeyEvent handlers, which deal with the common parts and then call hooks for
 * the concrete dialog. reMoveDialog centres the dialog, runs both layout passes and shows it. A
 * non-modal dialog is registered with the DialogRegistry from construction until it closes, and
 * again when it is shown anew. The shadow is kept as a pixmap that painting rebuilds only when it
 * is out of date.
 */
#include "src/ui/kit/CNuvrelDialog.h"

#include <QAction>
#include <QBitmap>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "src/platform/component/CFramelessWindow.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/platform/desktop/CompositingManager.h"
#include "src/ui/kit/DialogRegistry.h"

namespace {
// The band around the content frame where the shadow is drawn.
constexpr int kShadowBand = 8;
// The content frame's corner radius (its style sheet's) and, when the window is cut to the frame,
// how far into the frame the resize grip reaches.
constexpr int kFrameRadius = 6;
constexpr int kFrameGrip = 4;
}  // namespace

CNuvrelDialog::CNuvrelDialog(QWidget* parent, bool modal, const QColor& background)
    : CBaseDialog(parent), mModal(modal) {
    // No auto-filled background: the band around the frame must stay translucent for the shadow.
    Qt::WindowFlags flags = windowFlags() | Qt::FramelessWindowHint | Qt::Dialog;
    // Without a parent nothing keeps the dialog above the other windows but this hint.
    if (!parent) flags |= Qt::WindowStaysOnTopHint;
    // Flags are settled before the first show, because changing them on a visible window hides it.
    setWindowFlags(flags);
    setAttribute(Qt::WA_TranslucentBackground, true);
    // The resize grip is as wide as the band, so dragging the shadow resizes the dialog while the
    // content keeps its own mouse events.
    setResizeBorder(kShadowBand);

    mContent = new QWidget(this);
    mContent->setObjectName(QStringLiteral("dialogContent"));
    mContent->setStyleSheet(QStringLiteral("QWidget {background-color: %1; border-radius: 6px;}")
                                .arg(colorTorgbString(background, true)));
    auto* layout = new QHBoxLayout(this);
    // These margins have to match the inset used in subWidgetSizeChange, or the frame would shift
    // when the layout takes over.
    layout->setContentsMargins(kShadowBand, kShadowBand, kShadowBand, kShadowBand);
    layout->addWidget(mContent);

    // rebuildShadow picks the images by position: 0 to 3 are the sides, 4 to 7 the corners. A
    // picture that fails to load becomes a null pixmap, which is skipped there.
    const char* const names[8] = {"left", "right", "top", "btm", "lt", "lb", "rt", "rb"};
    for (int i = 0; i < 8; ++i)
        mEdges[i] = QPixmap(QStringLiteral(":/res/png/%1.png").arg(QLatin1String(names[i])));

    const std::array<QKeySequence, 5> keys = {
        QKeySequence(QKeySequence::Undo), QKeySequence(QKeySequence::Redo),
        QKeySequence(QStringLiteral("Left")), QKeySequence(QStringLiteral("Right")),
        QKeySequence(QStringLiteral("Space"))};
    // Entry i answers keys[i], so the two lists must keep the same order and length.
    const std::array<void (CNuvrelDialog::*)(), 5> hooks = {&CNuvrelDialog::undoKey, &CNuvrelDialog::redoKey,
                                                            &CNuvrelDialog::leftKey, &CNuvrelDialog::rightKey,
                                                            &CNuvrelDialog::spaceKey};
    for (size_t i = 0; i < keys.size(); ++i) {
        auto* action = new QAction(this);
        action->setShortcut(keys[i]);
        // Copied into the lambda, because the hooks array is gone once the constructor returns.
        const auto hook = hooks[i];
        connect(action, &QAction::triggered, this, [this, hook] { (this->*hook)(); });
        // A shortcut works only after its action has been added to a widget.
        addAction(action);
        mShortcuts[i] = action;
    }

    mTitleBar = new QWidget(mContent);
    mCloseBtn = new CSvgButton(mTitleBar);
    mCloseBtn->setImagePrefixName(QStringLiteral("close"), true);
    mZoomBtn = new CSvgButton(mTitleBar);
    mZoomBtn->setImagePrefixName(QStringLiteral("zoom"), true);

    connect(this, &CFramelessWidget::upMaxBtnState, this, &CNuvrelDialog::onMaxBtnStateSlt);
    connect(mCloseBtn, &CBaseButton::clicked, this, &CNuvrelDialog::dialogCloseBtnClick);
    connect(mZoomBtn, &CBaseButton::clicked, this, &CNuvrelDialog::onDialogMaxClick);
    setDisWidgetRect(false);

    // Queued, so that it runs from the event loop, once the constructors of the derived dialog are
    // through.
    QMetaObject::invokeMethod(this, &CNuvrelDialog::initCurScreen, Qt::QueuedConnection);

    setAttribute(Qt::WA_ShowModal, mModal);
    if (!mModal) registerWithApp();
}

CNuvrelDialog::~CNuvrelDialog() {
    // A loop still running belongs to an exec further up the stack: CBaseDialog's destructor ends
    // it, and exec sees the dialog is gone through its guard and returns -1.
    unregisterFromApp();
}

void CNuvrelDialog::registerWithApp() {
    // The flag makes repeated calls harmless: the constructor registers the dialog, and the first
    // showEvent then finds nothing to do.
    if (mModal || mRegistered) return;
    if (DialogRegistry* registry = DialogRegistry::installed()) registry->registerDialog(this);
    mRegistered = true;
}

void CNuvrelDialog::unregisterFromApp() {
    if (mModal || !mRegistered) return;
    // Cleared before the registry is called, so a nested call returns at once. The destructor
    // likewise does nothing more after a close has already unregistered the dialog.
    mRegistered = false;
    if (DialogRegistry* registry = DialogRegistry::installed()) registry->unregisterDialog(this);
}

void CNuvrelDialog::setTitle(const QString& title, int height) {
    if (!title.isEmpty()) {
        mTitleLabel = new CTextLabel(mTitleBar, QString(), QString(), QStringLiteral("en"));
        mTitleLabel->initHeight(height, 8);
        mTitleLabel->setText(title);
        mTitleLabel->setAlignment(Qt::AlignCenter);
        mTitleLabel->setLabMouseIgnore(true);
        mTitleLabel->updateUI(getScaleFactor());
    }
    // The height is unscaled; subWidgetSizeChange scales it for the bar. An empty title creates no
    // label but still sets this height.
    setHeadWidgetH(height);
}

void CNuvrelDialog::setTitleColor(const QColor& normal, const QColor& second) {
    if (mTitleLabel) mTitleLabel->setTextColor(normal, second);
}

void CNuvrelDialog::setTitlePixSize(int size, bool flag) {
    if (mTitleLabel) mTitleLabel->setTextPixSize(size, flag);
}

int CNuvrelDialog::shadowBand() {
    return kShadowBand;
}

void CNuvrelDialog::setDialogSize(int width, int height) {
    setWidgetMiniSize(width, height);
    setWidgetSize(width, height);
}

void CNuvrelDialog::setResizeDisabled(bool disabled) {
    // Maximising is a resize too, so the zoom button disappears together with the resize grip.
    mZoomBtn->setVisible(!disabled);
    setDisWidgetSizeChange(disabled);
}

void CNuvrelDialog::setCloseBtnDisabled(bool disabled) {
    // This also turns off Escape, since subKeyEvent checks whether the button is enabled. Return
    // and Enter keep working.
    mCloseBtn->setEnabled(!disabled);
}

void CNuvrelDialog::setKeyCloseDisabled(bool disabled) {
    // Covers Return and Enter as well as Escape; the close button itself still works.
    mKeyCloseDisabled = disabled;
}

void CNuvrelDialog::hideTitleButtons(bool hideTitleBar) {
    mCloseBtn->hide();
    mZoomBtn->hide();
    if (hideTitleBar) mTitleBar->hide();
}

void CNuvrelDialog::hideHeadWidget() {
    // The head height stays as it was, so headArea still returns the strip at the top of the
    // content.
    mTitleBar->hide();
}

void CNuvrelDialog::prepareExec() {
    reMoveDialog();
}

void CNuvrelDialog::dialogCloseBtnClick() {
    // Stored before close(), because closing leads to widgetClose, where the exec loop is ended. A
    // negative value cannot be mistaken for a button index.
    setResult(-1);
    close();
}

void CNuvrelDialog::onMaxBtnStateSlt(CFramelessWidget::MaxBtnState state) {
    switch (state) {
        case MaxNormal:
            mZoomBtn->setImagePrefixName(QStringLiteral("zoom"));
            mZoomBtn->setEnabled(true);
            break;
        case MaxMaximized:
            mZoomBtn->setImagePrefixName(QStringLiteral("reZoom"));
            mZoomBtn->setEnabled(true);
            break;
        case MaxDisabled:
            mZoomBtn->setImagePrefixName(QStringLiteral("zoom"));
            mZoomBtn->setEnabled(false);
            break;
        default:
            break;
    }
}

void CNuvrelDialog::onDialogMaxClick() {
    maxBtnClicked();
}

void CNuvrelDialog::initCurScreen() {
    // With a parent of another kind, or none, the screen is left alone here; reMoveDialog sets it
    // from the dialog's position.
    if (auto* frameless = qobject_cast<CFramelessWidget*>(parentWidget()))
        setCurScreen(frameless->getCurScreen());
}

void CNuvrelDialog::upDialogPoint() {
    if (mModal) return;
    if (DialogRegistry* registry = DialogRegistry::installed()) registry->recordDialogOffset();
}

void CNuvrelDialog::reMoveDialog() {
    QWidget* parent = parentWidget();
    QRect reference;
    if (!parent) {
        // Without a parent the dialog is centred on the screen under the mouse pointer, within the
        // area that panels leave free.
        QScreen* screen = getCurScreenByPos(QCursor::pos());
        reference = screen ? screen->availableGeometry() : QRect();
    } else if (qobject_cast<CFramelessWindow*>(parent)) {
        reference = parent->geometry();
    } else if (qobject_cast<CBaseDialog*>(parent) || !parent->parentWidget() ||
               (parent->windowFlags() & Qt::Dialog) == Qt::Dialog) {
        // For a window, pos() is already in screen coordinates. Qt::Dialog contains the bit of
        // Qt::Window, so the flags are compared with the whole value; testing for any common bit
        // would accept every window.
        reference = QRect(parent->pos(), parent->size());
    } else {
        // The position of an embedded widget is relative to its own parent, so it has to be mapped
        // to the screen.
        reference = QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    }
    // A reference at (100, 100) of 1000 by 800 and a dialog of 400 by 300 give x = 100 + 300 = 400
    // and y = 100 + 250 = 350. The dialog's centre, (600, 500), then decides its screen.
    const int x = reference.x() + (reference.width() - width()) / 2;
    const int y = reference.y() + (reference.height() - height()) / 2;
    setCurScreen(getCurScreenByPos(QPoint(x + width() / 2, y + height() / 2)));
    move(x, y);
    // Scale comes before size: the size pass positions the title and the buttons from the widths
    // that the scale pass has just updated.
    subWidgetDpiChange();
    subWidgetSizeChange();
    upDialogPoint();
    raise();
    show();
}

// These defaults do nothing, so an override has no base behaviour to preserve.
void CNuvrelDialog::subDialogSizeChange() {}
void CNuvrelDialog::subDialogDpiChange() {}
void CNuvrelDialog::subDialogAttrChange() {}
void CNuvrelDialog::dialogKeyEvent(QEvent* /*event*/) {}
void CNuvrelDialog::dialogKeyEnter() {}
void CNuvrelDialog::undoKey() {}
void CNuvrelDialog::redoKey() {}
void CNuvrelDialog::leftKey() {}
void CNuvrelDialog::rightKey() {}
void CNuvrelDialog::spaceKey() {}
void CNuvrelDialog::dialogMovePress() {}
void CNuvrelDialog::dialogMoveRelease() {}

void CNuvrelDialog::subKeyEvent(QKeyEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = event->key();
        if (key == Qt::Key_Escape) {
            if (!mKeyCloseDisabled && mCloseBtn->isEnabled()) dialogCloseBtnClick();
        } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (!mKeyCloseDisabled) dialogKeyEnter();
        }
    }
    // Receives every key event, releases included, even when Escape or Return has just been
    // handled above and the dialog is already closing.
    dialogKeyEvent(event);
}

void CNuvrelDialog::widgetMovePress() {
    dialogMovePress();
}

void CNuvrelDialog::widgetMoveRelease() {
    if (!mModal) {
        // The offset is recorded when the drag ends, not on each step of it.
        if (DialogRegistry* registry = DialogRegistry::installed()) registry->recordDialogOffset();
    }
    dialogMoveRelease();
}

void CNuvrelDialog::widgetClose() {
    // Called once per close by the frameless base: the window is already closing, so only the
    // loop needs ending.
    CBaseDialog::widgetClose();
    // A closed dialog may live on as an object, so it leaves the registry now instead of in the
    // destructor; showEvent brings it back.
    unregisterFromApp();
}

void CNuvrelDialog::subWidgetSizeChange() {
    // The content frame is placed here too: before the first show the layout has not run yet.
    mContent->setGeometry(rect().adjusted(kShadowBand, kShadowBand, -kShadowBand, -kShadowBand));
    // A head height of 44 becomes 66 at scale 1.5.
    const int barHeight = scaledLength(getHeadWidgetH(), getScaleFactor());
    mTitleBar->setGeometry(0, 0, mContent->width(), barHeight);
    if (mTitleLabel) {
        mTitleLabel->move((mTitleBar->width() - mTitleLabel->width()) / 2,
                          (mTitleBar->height() - mTitleLabel->height()) / 2);
    }
    // Positions are relative to the title bar: the close button touches its right edge and the
    // zoom button sits directly to its left.
    mCloseBtn->move(mTitleBar->width() - mCloseBtn->width(), 0);
    mZoomBtn->move(mCloseBtn->x() - mZoomBtn->width(), 0);
    // The hook runs once the content frame has its new geometry, because dialogs lay out their
    // parts from mContent's size. applyShape also needs that geometry for its mask.
    subDialogSizeChange();
    applyShape();
    mShadowDirty = true;
    update();
}

void CNuvrelDialog::applyShape() {
    // The answer is kept between resizes and asked for again only after showEvent resets the flag.
    if (!mCompositionKnown) {
        mComposited = CompositingManager::isRunning();
        mCompositionKnown = true;
    }
    // With compositing the translucent band blends with what lies behind it, so no mask is needed.
    // Otherwise the window is cut to the rounded frame and the shadow falls away.
    if (mComposited) {
        if (!mask().isEmpty()) clearMask();
        setResizeBorder(kShadowBand);
        return;
    }
    QBitmap shape(size());
    // A new bitmap has undefined content, so it is cleared before the frame is drawn into it.
    shape.fill(Qt::color0);
    {
        // The inner block ends the painter before setMask reads the bitmap.
        QPainter painter(&shape);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::color1);
        painter.drawRoundedRect(mContent->geometry(), kFrameRadius, kFrameRadius);
    }
    setMask(shape);
    // The mask has removed the band, and with it the place to grab. The grip of 8 + 4 = 12
    // therefore reaches 4 pixels into the visible frame.
    setResizeBorder(kShadowBand + kFrameGrip);
}

void CNuvrelDialog::subWidgetDpiChange() {
    mShadowDirty = true;
    const double scale = getScaleFactor();
    if (mTitleLabel) mTitleLabel->updateUI(scale);
    mCloseBtn->updateUI(scale);
    mZoomBtn->updateUI(scale);
    subDialogDpiChange();
    update();
}

QRect CNuvrelDialog::headArea() const {
    // In dialog coordinates, so the shadow band is included: content 464 wide with a head of 44
    // gives (8, 8, 464, 44) at scale 1.
    return QRect(mContent->pos(), QSize(mContent->width(), scaledLength(getHeadWidgetH(), getScaleFactor())));
}

void CNuvrelDialog::showEvent(QShowEvent* event) {
    CBaseDialog::showEvent(event);
    // A compositing manager may have started or stopped since the last show.
    mCompositionKnown = false;
    applyShape();
    // Shown again after a close: it is open once more, so the application hears of it again.
    registerWithApp();
}

void CNuvrelDialog::rebuildShadow() {
    const int W = width();
    const int H = height();
    mShadow = QPixmap(size());
    // A new pixmap is uninitialised, and whatever the images leave uncovered has to be
    // transparent.
    mShadow.fill(QColor(0, 0, 0, 0));
    QPainter painter(&mShadow);
    const QPixmap& left = mEdges[0];
    const QPixmap& right = mEdges[1];
    const QPixmap& top = mEdges[2];
    const QPixmap& bottom = mEdges[3];
    const QPixmap& lt = mEdges[4];
    const QPixmap& lb = mEdges[5];
    const QPixmap& rt = mEdges[6];
    const QPixmap& rb = mEdges[7];
    // x0, y0, w and h describe the stretch between the corners. In a dialog 400 wide with corners
    // 20 wide, x0 is 20 and w is 360, so the columns run from 20 to 379. A missing corner takes
    // nothing off, and the sides run through to that end.
    int x0 = 0, y0 = 0, w = W, h = H;
    if (!lt.isNull()) {
        painter.drawPixmap(0, 0, lt);
        x0 = lt.width();
        y0 = lt.height();
        h = H - lt.height();
        w = W - lt.width();
    }
    if (!lb.isNull()) {
        painter.drawPixmap(0, H - lb.height(), lb);
        h -= lb.height();
    }
    if (!rt.isNull()) {
        painter.drawPixmap(W - rt.width(), 0, rt);
        w -= rt.width();
    }
    if (!rb.isNull()) painter.drawPixmap(W - rb.width(), H - rb.height(), rb);
    if (!left.isNull() && left.height() > 0) {
        for (int y = y0; y < y0 + h; y += left.height()) painter.drawPixmap(0, y, left);
    }
    for (int x = x0; x < x0 + w; ++x) {
        if (!top.isNull()) painter.drawPixmap(x, 0, top);
        if (!bottom.isNull()) painter.drawPixmap(x, H - bottom.height(), bottom);
    }
    for (int y = y0; y < y0 + h; ++y) {
        if (!right.isNull()) painter.drawPixmap(W - right.width(), y, right);
        if (!left.isNull()) painter.drawPixmap(0, y, left);
    }
    // Under the content frame the shadow keeps its inner colour, so the frame's rounded corners
    // show shadow rather than the window behind.
    if (!left.isNull()) {
        // The colour comes from the innermost column of the left image, where the shadow meets the
        // frame. The pixmap is converted because single pixels can be read only from an image.
        const QColor inner = left.toImage().pixelColor(left.width() - 1, 0);
        painter.fillRect(QRect(kShadowBand, kShadowBand, W - 2 * kShadowBand, H - 2 * kShadowBand), inner);
    }
    mShadowDirty = false;
    ++mShadowBuilds;
}

void CNuvrelDialog::paintEvent(QPaintEvent* /*event*/) {
    // Ordinary repaints reuse the pixmap. The size comparison also catches a paint that arrives
    // before subWidgetSizeChange has marked the shadow dirty.
    if (mShadowDirty || mShadow.size() != size()) rebuildShadow();
    QPainter painter(this);
    painter.drawPixmap(0, 0, mShadow);
}
