/*
 * Assembles the main window from its panels, places them by hand and passes signals between them
 * and the application services. windowReLayout is the centre: the list height is kept as a share
 * of the window height in mListRatio, and dragging, expanding, scaling and resizing end in a new
 * calculation from that share. The expanded and the collapsed list each have their own saved ratio
 * and limits. Closing runs in two steps, a question in windowCloseCheck and the saving and
 * quitting in windowClose.
 */
#include "src/windows/mainwindow/MainWindow.h"

#include <cmath>

#include <QCoreApplication>
#include <QCursor>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include "src/app/app/PromotionFetcher.h"
#include "src/app/services/AppServices.h"
#include "src/platform/component/CSplitLine.h"
#include "src/foundation/log/CLog.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/app/loadprocess/PromotionWidget.h"
#include "src/windows/mainwindow/MainHeadWidget.h"
#include "src/windows/mainwindow/MainWindowPanels.h"
#include "src/windows/mainwindow/NuvrelBtmWidget.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/windows/mainwindow/NuvrelProWidget.h"
#include "src/windows/imagelist/ResourceManageWidget.h"
#include "src/windows/imagelist/ResourceViewWidget.h"
#include "src/ui/kit/UIStyle.h"

namespace {
// Design sizes at a scale of 1; minimumSizeFor gives smaller values when the screen cannot hold
// them.
constexpr int kMinWidth = 1092;
constexpr int kMinHeight = 725;
constexpr int kListDesignHeight = 158;
}  // namespace

// The order matters: the scale must be known before the minimum size and list height are derived
// from it, and the panels and mPromotion must exist before windowDpiChanged at the end uses them.
MainWindow::MainWindow(const AppServices& services, QWidget* parent)
    : CFramelessWindow(parent), mServices(services) {
    // Registered before the connections are made, so that values of these types can travel through
    // queued ones.
    qRegisterMetaType<BtLineState>("BtLineState");
    qRegisterMetaType<ProDateStu>("ProDateStu");
    UIStyle::getInstance()->setBackground(this, QStringLiteral("base"), false);
    setWindowTitle(QStringLiteral("Nuvrel Pixelmend"));
    setObjectName(QStringLiteral("MainWindow"));
    setResizeBorderWidth(2);

    auto* body = new QWidget(this);
    setCentralWidget(body);
    body->setAttribute(Qt::WA_TransparentForMouseEvents, false);

    mHead = new MainHeadWidget(mServices, this);
    setHeadWidget(mHead);
    mList = new ResourceManageWidget(mServices, this);
    mSide = new NuvrelProWidget(mServices, this);
    mSide->setStyleSheet(QStringLiteral("background:rgb(41,41,41);"));
    mPlayer = new NuvrelPlayerWidget(mServices, this, {}, true);
    mBottom = new NuvrelBtmWidget(mServices, this);
    UIStyle::getInstance()->createSplitLine(this, &mSplitLine, 0, true, QString());
    mSplitLine->setSplitColor(QColor(61, 61, 61, 255));
    setFocusPolicy(Qt::ClickFocus);

    // Sets the scale from the cursor's position; getScaleFactor is read just after it, so this
    // call has to come first.
    initWindowDpi(QCursor::pos());
    const double s = getScaleFactor();
    mListHeight = int(kListDesignHeight * s);
    const QSize minimum = minimumSizeFor(getScreenAvailableGeometry().size(), s);
    IViewSettings& view = mServices.settings.view;
    const bool expanded = mServices.window.getListExpanded();
    if (expanded) {
        // Without a saved ratio the list starts at its design height relative to the minimum
        // window height: 158 / 725 is about 0.218. The collapsed branch uses the same default but
        // its own saved value.
        mListRatio = view.hasResVScale() ? view.getResVScale() : double(kListDesignHeight) / minimum.height();
    } else {
        mListRatio = view.hasResHScale() ? view.getResHScale() : double(kListDesignHeight) / minimum.height();
    }
    mList->setResExpand(expanded);
    setWindowMinSize(minimum.width(), minimum.height());

    mPromotion = new PromotionFetcher(this);
    connect(mHead, &MainHeadWidget::sendCloseWindow, this, &MainWindow::onHeadCloseWindow);
    connect(this, &MainWindow::sig_PopDataInfo, this, &MainWindow::onpopUrlDataInfoSlt);
    connect(mBottom, &NuvrelBtmWidget::sig_deleteSelectRes, mList,
            &ResourceManageWidget::onDeleteSelectResSlt);
    connect(mBottom, &NuvrelBtmWidget::sig_zoomValueChanged, this, &MainWindow::onResZoomChangedSlt);
    connect(mBottom, &NuvrelBtmWidget::sendResExpandState, this, &MainWindow::onResExpandSlt);
    connect(mBottom, &NuvrelBtmWidget::sendResLineState, this, &MainWindow::onResBtLineMoveSlt);
    connect(mPlayer, &NuvrelPlayerWidget::sendLoadModeState, this, &MainWindow::onLoadModelStateSlt);
    connect(mPromotion, &PromotionFetcher::showPopup, this, &MainWindow::showPromotion);
    connect(&mServices.events, &AppEvents::sendPopWebUrls, this, &MainWindow::onPopWebUrlStart);
    // The window service gets only a raw pointer, while this window keeps ownership; the
    // destructor withdraws the pointer again.
    mPanels = std::make_unique<MainWindowPanels>(mServices, this);
    mServices.window.setPanels(mPanels.get());
    // Does the first scaling and the first layout.
    windowDpiChanged();
}

// A window can receive several show events, for instance after being hidden, so each of the two
// tasks here is guarded by a flag and runs once.
void MainWindow::showEvent(QShowEvent* event) {
    CFramelessWindow::showEvent(event);
    if (!mFirstShowLogged) {
        mFirstShowLogged = true;
        mFirstPaintPending = true;
        CLogLog1(1, __FILE__, __LINE__, "main window shown");
    }
    if (!mLastResCheckPending) return;
    mLastResCheckPending = false;
    // After the show, in a later pass of the event loop, so the question comes over the window.
    QMetaObject::invokeMethod(this, "onLastResCheckSlt", Qt::QueuedConnection);
}

void MainWindow::paintEvent(QPaintEvent* event) {
    CFramelessWindow::paintEvent(event);
    // Set only by the first show, so just the first paint after it is logged.
    if (!mFirstPaintPending) return;
    mFirstPaintPending = false;
    CLogLog1(1, __FILE__, __LINE__, "main window painted first");
}

MainWindow::~MainWindow() {
    // Must happen here, because mPanels is destroyed after this body and the service would
    // otherwise keep a dangling pointer.
    mServices.window.setPanels(nullptr);
    if (mPopup) mPopup->deleteLater();
}

// Works in unscaled units, so the screen size is divided by the scale first. If either side is too
// small, both come from the screen: 1920 x 1080 at 1.5 gives 1280 x 720, and as 720 is below 725
// the result is 1280 x 720, not 1092 x 725.
QSize MainWindow::minimumSizeFor(const QSize& available, double scale) {
    const int w = int(available.width() / scale);
    const int h = int(available.height() / scale);
    if (w >= kMinWidth && h >= kMinHeight) return QSize(kMinWidth, kMinHeight);
    return QSize(w, h);
}

void MainWindow::showCenteredMaximized() {
    const QRect area = getScreenAvailableGeometry();
    // Moved before maximising, so the normal geometry the window returns to is centred on this
    // screen. The left and top offsets keep it on the right screen when there are several: an area
    // 1920 wide starting at 1920 puts a window 1092 wide at 414 + 1920 = 2334.
    move((area.width() - width()) / 2 + area.left(), (area.height() - height()) / 2 + area.top());
    showMaximized();
}

std::shared_ptr<Cell> MainWindow::getCurrentCell() const {
    return mList->getCurrentCell();
}

// Gives an empty pointer when nothing is current or the current cell is not a folder.
std::shared_ptr<LocalResourceFolder> MainWindow::getCurrentFolder() const {
    return std::dynamic_pointer_cast<LocalResourceFolder>(getCurrentCell());
}

void MainWindow::deleteSelectedRes() {
    mList->onDeleteSelectResSlt();
}

void MainWindow::selectAllRes() {
    mList->onSelectAllResSlt();
}

void MainWindow::releasePlayDialog() {
    mPlayer->releasePlayDialog();
}

void MainWindow::setPlayerEnabled(bool enabled) {
    mPlayer->setPlayerEnabled(enabled);
}

// Works upwards from the bottom: list, bar, then the player in what remains. At scale 1 without
// margins, a 1092 x 725 window has B = 717 and T = 28. The side panel starts at 756; a list 158
// high starts at 559, the bar at 527, and the player gets 499 in height.
void MainWindow::windowReLayout() {
    int left = 0, top = 0, right = 0, bottom = 0;
    getContentsMargins(&left, &top, &right, &bottom);
    const double s = getScaleFactor();
    int W = width();
    int H = height();
    // There is no handle until the native window exists, as may be the case during construction.
    // If the native window is wider than the widget believes, its size is taken over before
    // anything is placed.
    if (QWindow* handle = windowHandle()) {
        const QRect native = handle->geometry();
        if (native.width() > W) {
            resize(native.width(), native.height());
            W = native.width();
            H = native.height();
        }
    }
    const int C = W - left - right;
    const int B = int(H - top - bottom - 8 * s);
    const int T = int(top + 28 * s);
    mHead->setGeometry(left, top, C, int(28 * s));
    mSide->setGeometry(int(left + C - 336 * s), T, int(336 * s), B - T);
    if (!mSide->isVisible()) mSide->show();
    // The division is done on integers first, so the limit is always an even number: 718 gives 239
    // * 2 = 478.
    mExpandedMax = (B / 3) * 2;
    mExpandedMin = int(kListDesignHeight * s);
    const int Lw = int(C - 336 * s);
    // The share refers to the full window height, not to B, matching how onResBtLineMoveSlt
    // calculates it.
    int h = int(H * mListRatio);
    const bool expanded = mServices.window.getListExpanded();
    if (expanded) {
        // The maximum is applied last, so in a very low window it wins: with B = 200 and a scale
        // of 1 the maximum is 132, and the list gets 132 although the minimum is 158.
        if (h < mExpandedMin) h = mExpandedMin;
        if (h > mExpandedMax) h = mExpandedMax;
    } else {
        if (h < 80 * s) h = int(80 * s);
        if (h > 300 * s) h = int(300 * s);
    }
    // The clamped height is kept as the starting point of the next drag.
    mListHeight = h;
    mList->setGeometry(left, B - h, Lw, h);
    const int Hb = int(32 * s);
    const int barTop = mList->y() - Hb;
    // The bar itself is the source of the drag, so it is only moved, with its signals blocked, to
    // keep the move from sending new ones while one is being handled. The earlier blocking state
    // is put back afterwards.
    if (mDragging) {
        const bool blocked = mBottom->blockSignals(true);
        mBottom->move(left, barTop);
        mBottom->blockSignals(blocked);
    } else {
        mBottom->setGeometry(left, barTop, Lw, Hb);
    }
    // Reads the bar's new position, so it has to come after the bar has been placed.
    mPlayer->setGeometry(left, T, Lw, mBottom->y() - T);
    mSplitLine->setGeometry(1, B, width() - 2, int(8 * s));
    // Queued, so the dialogs are positioned after the current layout has finished.
    QMetaObject::invokeMethod(this, "initMoveDialogPos", Qt::QueuedConnection);
}

// Each move is measured from the press, so the height is taken from mDragStartHeight and not from
// the last height. Dragging up gives a negative move: from 158, a move of -50 makes 208.
void MainWindow::onResBtLineMoveSlt(BtLineState state, int move) {
    const double s = getScaleFactor();
    const bool expanded = mServices.window.getListExpanded();
    switch (state) {
        case BtLinePressed:
            mDragStartHeight = mListHeight;
            break;
        case BtLineMoved: {
            mDragging = true;
            // The expanded limits are those of the last layout, so windowReLayout must have run
            // before; the collapsed ones depend only on the scale.
            const int minimum = expanded ? mExpandedMin : int(80 * s);
            const int maximum = expanded ? mExpandedMax : int(300 * s);
            int height = mDragStartHeight - move;
            if (height > maximum) {
                height = maximum;
            } else if (height < minimum) {
                height = minimum;
            }
            mListHeight = height;
            // windowReLayout calculates the height from the ratio, so changing mListHeight alone
            // would have no lasting effect. The ratio is saved under the current mode at each
            // move.
            mListRatio = double(height) / this->height();
            if (expanded) {
                mServices.settings.view.setResVScale(mListRatio);
            } else {
                mServices.settings.view.setResHScale(mListRatio);
            }
            windowReLayout();
            break;
        }
        case BtLineReleased:
            mDragging = false;
            break;
        default:
            break;
    }
}

// The mode is stored first because windowReLayout reads it back to choose the limits. Without a
// saved ratio for the new mode the current one stays, clamped to that mode's range.
void MainWindow::onResExpandSlt(bool expand) {
    mServices.window.setListExpanded(expand);
    mList->setResExpand(expand);
    IViewSettings& view = mServices.settings.view;
    if (expand && view.hasResVScale()) {
        mListRatio = view.getResVScale();
    } else if (!expand && view.hasResHScale()) {
        mListRatio = view.getResHScale();
    }
    windowReLayout();
}

void MainWindow::onResZoomChangedSlt(int value) {
    if (mList->view()) mList->view()->setItemZoom(value);
}

// Receives start = true when loading begins and false when it ends. The player sends this signal
// and is not disabled here itself.
void MainWindow::onLoadModelStateSlt(bool start, bool disMain) {
    const bool enabled = !start;
    mHead->setHeadEnabled(enabled);
    mSide->setEnabled(enabled);
    mList->setViewEnabled(enabled);
    mBottom->setEnabled(enabled);
    setWindowDisChanged(start, disMain);
}

// The panels are scaled before the layout, which then gives them their geometry for the same
// scale.
void MainWindow::windowDpiChanged() {
    const double s = getScaleFactor();
    mHead->updateUI(s);
    mBottom->updateUI(s);
    mList->updateUI(s);
    mPlayer->updateUI(s);
    mSide->updateUI(s);
    mPromotion->setScale(s);
    windowReLayout();
}

void MainWindow::windowMaxChanged(int state) {
    mHead->setZoomState(state);
}

// The offset is recorded before the window moves, so that windowMoved can bring the dialogs along
// at the same distance.
void MainWindow::windowMoveBegin() {
    mServices.window.recordDialogOffset();
}

void MainWindow::windowMoved() {
    mPlayer->syncDialogGeometry();
    mServices.window.moveDialogWithMainWindow();
}

void MainWindow::initMoveDialogPos() {
    mServices.window.initMoveDialogPos();
}

void MainWindow::onHeadCloseWindow() {
    if (windowCloseCheck()) close();
}

// Asks only when the player has an image, the side panel is enabled and unexported images exist;
// while a model loads the panel is disabled, so the window closes without a question. The answer
// is the button index, so anything but 1, Exit, keeps the window open.
bool MainWindow::windowCloseCheck() {
    if (!(mPlayer->hasResource() && mSide->isEnabled() && mServices.exports.hasUnexportedImages()))
        return true;
    const int answer =
        mServices.dialogs.showMessage(QString(), tr("Exit Confirmation"),
                                      tr("There are unprocessed images. Are you sure you want to exit?"),
                                      {tr("Cancel"), tr("Exit")}, 1, QString(), this);
    return answer == 1;
}

void MainWindow::windowClose() {
    // The shutdown steps run once, even if closing is reported again.
    if (mClosed) return;
    mClosed = true;
    mPlayer->releasePlayer();
    IStorageSettings& storage = mServices.settings.storage;
    // The guarded clear refuses folders that are not the program's own temporary image folder.
    if (storage.getSaveCache()) storage.clearImageCache();
    mServices.images.saveLocalResources();
    QCoreApplication::quit();
}

// Once the question has been switched off, the stored answer decides alone. Ticking the box and
// choosing Yes stores tip = false and load = true, so later starts load the images at once;
// ticking it with No makes them start empty.
void MainWindow::onLastResCheckSlt() {
    if (!mServices.images.loadPreviousResources()) return;
    IStorageSettings& storage = mServices.settings.storage;
    if (!storage.getLoadPreResTip()) {
        if (storage.getLoadPreResource()) mServices.images.loadLocalResources();
        return;
    }
    bool checked = false;
    const int answer = mServices.dialogs.showMessageWithCheck(
        QString(), tr("Continue with your last images?"), tr("Click 'Yes' to load your previous images."),
        checked, {tr("No"), tr("Yes")}, 1, QString(), this, false, tr("Don't show this again"));
    if (checked) {
        storage.setLoadPreResTip(false);
        storage.setLoadPreResource(answer == 1);
    }
    if (answer == 1) mServices.images.loadLocalResources();
}

void MainWindow::onPopWebUrlStart(std::vector<std::string> urls) {
    // The versions are handed over before the addresses, so the fetcher has them when it starts.
    mPromotion->setVersions(mServices.updates.getNewestVersion(), QCoreApplication::applicationVersion());
    mPromotion->onPopWebUrlStart(std::move(urls));
}

void MainWindow::onpopUrlDataInfoSlt(ProDateStu dataStu) {
    mPromotion->onpopUrlDataInfoSlt(std::move(dataStu));
}

void MainWindow::showPromotion(const ProDateStu& record) {
    // One popup at a time: a record that arrives while mPopup is set is dropped, not queued.
    if (mPopup) return;
    auto* popup = new PromotionWidget(mServices.settings.promotion, record, this);
    mPopup = popup;
    connect(popup, &PromotionWidget::openLinkRequested, this,
            [this](QString tag, QString url, QString extra, QString event) {
                mServices.dialogs.openLink(tag, url, extra, event);
            });
    popup->show();
}
