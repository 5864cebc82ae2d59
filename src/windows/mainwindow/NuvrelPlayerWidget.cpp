/*
 * Hosts the preview of the selected picture: a player draws into device widgets placed under
 * mViewHost, and a PlayDialog kept over the same rectangle carries the zoom, progress and tips. A
 * selection builds the scaling and face effects and asks for a refresh; the player answers with a
 * queued onPlayerRefreshSlt, which may start a model load. When the dialog reports that load to
 * onModeLoadFinish, the model thread attaches the models, and onLoadMediaInfoSlt then asks for the
 * full render. mResource, mScaling, mFace and mBlocks are the shared state a refresh hands to the
 * player. mPlayer is null before it is made and after releasePlayer, and mDialog after
 * releasePlayDialog, so both are tested before use.
 */
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>

#include "src/model/effectmodel/PixelBudget.h"
#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/app/services/AppModelServices.h"
#include "src/app/services/AppServices.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/ai/face/FaceEnhancer.h"
#include "src/ai/face/FaceEnhancerResource.h"
#include "src/ai/effects/SRSScale.h"
#include "src/ai/effects/SRScalingPipeline.h"
#include "src/app/settings/CLanguage.h"
#include "src/inference/modelmanager/AIModelManager.h"
#include "src/platform/component/CPngButton.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/foundation/log/CLog.h"
#include "src/pipeline/player/IPlayerZELQ.h"
#include "src/pipeline/player/ImagePlayer.h"
#include "src/pipeline/player/PlayerZELQ.h"
#include "src/pipeline/player/ScreenRenderer.h"
#include "src/base/mediahost/MediaHostServices.h"
#include "src/effects/controls/GLController.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ProjectResource.h"
#include "src/ui/kit/DroppedFiles.h"
#include "src/windows/mainwindow/CLoadModelInfoThread.h"
#include "src/windows/mainwindow/PlayDialog.h"
#include "src/windows/mainwindow/PlayerStartWidget.h"
#include "src/foundation/utils/EventManagerSender.h"

namespace {

// The player may call back on its own threads: only a queued call reaches the panel.
void RenderCallback(bool finished, bool failed, std::string, void* user) {
    auto* panel = static_cast<NuvrelPlayerWidget*>(user);
    if (!panel) return;
    // The slot is looked up by its name at run time: renaming it, changing its two bool parameters
    // or making it a plain method still compiles, but Qt then only prints a warning and the end of
    // a refresh is never handled.
    QMetaObject::invokeMethod(panel, "onPlayerRefreshSlt", Qt::QueuedConnection, Q_ARG(bool, finished),
                              Q_ARG(bool, failed));
}

// Called on the player's thread: the value goes to the panel on the GUI thread.
void ProgressCallback(double progress, void* user) {
    // Progress is a fraction and is passed on unscaled; the factor of 100 is for the log alone, so
    // 0.5 is logged as 50.00% and reaches the dialog as 0.5.
    CLogLog1(1, __FILE__, __LINE__, "Refresh Progress: %4.2f%%", progress * 100.0);
    auto* panel = static_cast<NuvrelPlayerWidget*>(user);
    if (!panel) return;
    // The panel is also the context object of the call, so Qt drops a call that is still queued
    // when the panel is destroyed.
    QMetaObject::invokeMethod(
        panel, [panel, progress] { panel->onPlayerRefreshProgressSlt(progress); }, Qt::QueuedConnection);
}

const char* boolText(bool value) {
    return value ? "true" : "false";
}

}  // namespace

// Gives null when no player widget is registered or when the registered one is of another class;
// callers have to test the result.
NuvrelPlayerWidget* NuvrelPlayerWidget::of(const IAppPlayer& player) {
    return qobject_cast<NuvrelPlayerWidget*>(player.getPlayerWidget());
}

// Builds the children, registers the panel with the player service and makes the connections, but
// never the player itself. With playerAfterFirstExpose false, preparePlayer is queued and runs
// once the event loop does; with true, showEvent arranges it. Until then the panel must work with
// mPlayer null.
NuvrelPlayerWidget::NuvrelPlayerWidget(const AppServices& services, QWidget* parent, PlayerFactory factory,
                                       bool playerAfterFirstExpose)
    : UpdateInterfaceWidget(parent),
      mServices(services),
      mFactory(std::move(factory)),
      mBlocks(std::make_shared<BlockList>()),
      mPlayerAfterExpose(playerAfterFirstExpose) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::All, QPalette::Window, QColor(41, 41, 41));
    setPalette(palette);
    setAutoFillBackground(true);
    setCursor(Qt::ArrowCursor);

    const QString language = CLanguage::getInstance()->getLang();
    mHeadBar = new QWidget(this);
    mHeadBar->setStyleSheet(QStringLiteral("QWidget {background:rgb(19,19,20);}"));
    mSingleButton = makeHeadButton(QStringLiteral("playwidget/Single"), true);
    mDoubleButton = makeHeadButton(QStringLiteral("playwidget/Double"), false);

    mBeforeCaption = new CTextLabel(this, tr("Before"));
    mBeforeCaption->setLangKey(language);
    mBeforeCaption->setTextBgTrans(false);
    mBeforeCaption->setTextBgColor(QColor(36, 36, 38));
    mBeforeCaption->initSize(104, 24);
    mBeforeCaption->setTextColor(QColor(128, 128, 128), QColor(77, 77, 77));
    mBeforeCaption->setAlignment(Qt::AlignCenter);
    mAfterCaption = new CTextLabel(this, tr("After"));
    mAfterCaption->setLangKey(language);
    mAfterCaption->setTextBgTrans(false);
    mAfterCaption->setTextBgColor(QColor(46, 40, 30));
    mAfterCaption->initSize(104, 24);
    mAfterCaption->setTextColor(QColor(128, 128, 128), QColor(77, 77, 77));
    mAfterCaption->setAlignment(Qt::AlignCenter);
    // A child of the caption, not of the panel: it moves with the caption, and layoutChildren
    // places it in the caption's coordinates.
    mInfoButton = new CPngButton(mBeforeCaption);
    mInfoButton->setPngPrefixName(QStringLiteral("info_line"));
    mInfoButton->initSize(15, 15);
    mInfoButton->hide();
    mSourceSize = new CTextLabel(this, QString());
    mSourceSize->initSize(124, 24);
    mSourceSize->setTextColor(QColor(128, 128, 128), QColor(77, 77, 77));
    mOutputSizeLabel = new CTextLabel(this, QString());
    mOutputSizeLabel->initSize(124, 24);
    mOutputSizeLabel->setTextColor(QColor(255, 170, 0), QColor(77, 77, 77));
    mOutputSizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    mViewHost = new QWidget(this);
    mViewHost->setStyleSheet(QStringLiteral("QWidget {background:rgb(22,22,22);}"));
    // A click on the picture takes the keyboard, for the Delete key of a text drawn over it.
    mViewHost->setFocusPolicy(Qt::ClickFocus);
    mDialog = new PlayDialog(mServices, this);
    mDialog->hide();
    // A refresh shows the decode widget only if it is still running after 300 ms. One that ends
    // after 120 ms stops the timer in endBusyWait before it fires, so quick refreshes do not
    // flicker.
    mBusyTimer = new QTimer(this);
    mBusyTimer->setSingleShot(true);
    mBusyTimer->setInterval(300);
    connect(mBusyTimer, &QTimer::timeout, this, [this] {
        // The timer belongs to the panel and can outlive the dialog, which releasePlayDialog sets
        // to null.
        if (mDialog) mDialog->showDecodeWidget(true);
    });
    mStartContainer = new QWidget(this);
    mStartContainer->setStyleSheet(QStringLiteral("QWidget {background:rgb(22,22,22);}"));
    mStartPage = new PlayerStartWidget(mServices, mStartContainer);
    mStartPage->initSize(554, 378);

    std::srand(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count()));
    mModelThread = new CLoadModelInfoThread(mServices, this);

    // Mode 0 shows source and result side by side on two screens, mode 1 shows the one split
    // screen. initPlayer passes the mode on later, as there is no player yet.
    if (mServices.settings.view.getPlayTwoWin()) {
        mViewMode = 0;
        mDoubleButton->setChecked(true);
    } else {
        mViewMode = 1;
        mSingleButton->setChecked(true);
    }

    setAcceptDrops(true);
    // The panel filters its own events too, so its drags, drops and keys arrive in eventFilter
    // together with those of the view host and the player's screens, and are handled in one place.
    installEventFilter(this);
    mViewHost->installEventFilter(this);
    // The services keep a bare pointer to the panel; the destructor takes it back.
    mServices.player.setPlayerWidget(this);
    mServices.player.setPreviewPlayer(this);
    // The player is made after the window is built. PIXELMEND_HOLD_PLAYER_INIT leaves that to an
    // explicit initPlayer() call, so a test can add a picture before the player exists.
    if (!mPlayerAfterExpose && !qEnvironmentVariableIsSet("PIXELMEND_HOLD_PLAYER_INIT"))
        QMetaObject::invokeMethod(this, "preparePlayer", Qt::QueuedConnection);

    // The thread reports from its own run, while the panel lives on the GUI thread, so these
    // automatic connections deliver the results queued and the slots may touch widgets.
    connect(mModelThread, &CLoadModelInfoThread::sendLoadModelInfoFinish, this,
            &NuvrelPlayerWidget::onLoadMediaInfoSlt);
    connect(mModelThread, &CLoadModelInfoThread::sendLoadModelCancel, this,
            &NuvrelPlayerWidget::onLoadModelStopSlt);
    connect(mInfoButton, &CBaseButton::clicked, this, &NuvrelPlayerWidget::onCellInfoClicked);
    connect(mDialog, &PlayDialog::sendModelLoadFinish, this, &NuvrelPlayerWidget::onModeLoadFinish);
    connect(mDialog, &PlayDialog::sendLoadModeState, this, &NuvrelPlayerWidget::onPlayerModeState);
    connect(mDialog, &PlayDialog::sendPlayerScale, this,
            qOverload<int>(&NuvrelPlayerWidget::onPlayerScaleChanged));
    connect(mDialog, &PlayDialog::sendPlayerRefresh, this, &NuvrelPlayerWidget::onRefreshBtnSlt);
    connect(mDialog, &PlayDialog::sendLoacCancel, this, &NuvrelPlayerWidget::onPlayerCancelSlt);
    connect(mDialog, &PlayDialog::sendUseLocalModelOnly, this, &NuvrelPlayerWidget::onUseLocalModelOnlySlt);
    connect(mDialog, &PlayDialog::sendPlayerRMenuEvent, this, &NuvrelPlayerWidget::onPlayerRMenuSlt);
    connect(this, &NuvrelPlayerWidget::sendPlayPopMenu, mDialog, &PlayDialog::onPlayerPopMenuSlt);
    // A null announcement (nothing selected) keeps the last block in mListedBlock. listedBlock
    // falls back on it, so a text that was deselected but is still drawn can still be found.
    connect(&mServices.events, &AppEvents::sendproCreateRefrush, this,
            [this](std::shared_ptr<BlockAttribute> block) {
                if (block) mListedBlock = block;
            });
    connect(&mServices.events, &AppEvents::sendProSuperLoad, this, &NuvrelPlayerWidget::onPlayerLoadSuperAi);
    connect(&mServices.events, &AppEvents::sendPlayerTipShow, this, &NuvrelPlayerWidget::onPlayerTipState);
    connect(&mServices.events, &AppEvents::loadResAddFinish, this, &NuvrelPlayerWidget::initResLoadFinish);
    connect(&mServices.events, &AppEvents::sendplayerViewRefrush, this,
            &NuvrelPlayerWidget::upPlayerScaleInfo);
    connect(&mServices.events, &AppEvents::sendAiModelChanged, this, &NuvrelPlayerWidget::onAiModelChanged);
    connect(&mServices.events, &AppEvents::sendPlayerSelectResChanged, this,
            &NuvrelPlayerWidget::onResSelectResourceSlt);
    connect(&mServices.events, &AppEvents::sendPlayerUpScale, this,
            qOverload<>(&NuvrelPlayerWidget::onPlayerScaleChanged));
}

// Matters only when the player waits for the first expose. Later shows fall through:
// mExposeWatched is set while the wait lasts, and mPlayerAfterExpose is cleared once the player is
// being made.
void NuvrelPlayerWidget::showEvent(QShowEvent* event) {
    UpdateInterfaceWidget::showEvent(event);
    if (!mPlayerAfterExpose || mExposeWatched) return;
    if (qEnvironmentVariableIsSet("PIXELMEND_HOLD_PLAYER_INIT")) {
        // Clearing the flag ends the wait for good: later shows do nothing, and the player comes
        // from an explicit initPlayer call.
        mPlayerAfterExpose = false;
        return;
    }
    // Made at the show, the player was often made before the window's first expose reached the
    // event loop, and the window stood mapped and unpainted meanwhile (0.4 s of a quiet later
    // start). It follows the window's first paint instead, as the expose brings it.
    QWindow* handle = window()->windowHandle();
    // Without a native window there is nothing to watch, and a window already exposed may send no
    // further expose event, so waiting for one could last forever.
    if (!handle || handle->isExposed()) {
        preparePlayerAfterExpose();
        return;
    }
    mExposeWatched = handle;
    handle->installEventFilter(this);
}

// Reached from showEvent or from the expose seen in eventFilter. The filter is removed first, so
// one wait leads to one queued call even if more expose events follow.
void NuvrelPlayerWidget::preparePlayerAfterExpose() {
    if (mExposeWatched) mExposeWatched->removeEventFilter(this);
    mExposeWatched = nullptr;
    // Queued: the window paints in answer to the expose being delivered, before this runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!mPlayerAfterExpose) return;  // released meanwhile
            // Cleared before the player is made, so that a show event arriving from now on does
            // not start a second wait.
            mPlayerAfterExpose = false;
            preparePlayer();
        },
        Qt::QueuedConnection);
}

// The order matters: the dialog first, then the model thread, then the player that thread may be
// using, and last the registrations. Since mDialog is null by the time releasePlayer runs, that
// method reads load state 0 and skips its stop and idle steps.
NuvrelPlayerWidget::~NuvrelPlayerWidget() {
    // The preview dialog reports its overlays hiding while it is destroyed: it goes first, unheard,
    // before the panel's own children are gone.
    if (mDialog) {
        disconnect(mDialog, nullptr, this, nullptr);
        delete mDialog;
        mDialog = nullptr;
    }
    // Cut off before the wait, so that a result reported in the meantime does not start new work
    // in a panel being destroyed. The wait is needed because the thread object is a child of the
    // panel, and destroying a QThread that still runs aborts the program.
    disconnect(mModelThread, nullptr, this, nullptr);
    mModelThread->wait();
    // A panel destroyed without the window's shutdown still must not leave the player running.
    if (mPlayer || mOwnPlayer) releasePlayer();
    // Another panel may have registered itself since; its registration must survive the end of
    // this one.
    if (mServices.player.getPlayerWidget() == this) mServices.player.setPlayerWidget(nullptr);
    if (mServices.player.getPreviewPlayer() == this) mServices.player.setPreviewPlayer(nullptr);
}

// Needs mHeadBar to exist, as the button is made its child. Both head buttons share one slot,
// which tells them apart by sender().
CSvgButton* NuvrelPlayerWidget::makeHeadButton(const QString& prefix, bool separator) {
    auto* button = new CSvgButton(mHeadBar);
    button->setImagePrefixName(prefix);
    button->setCheckable(true);
    button->initSize(40, 20);
    if (separator) button->setStyleSheet(QStringLiteral("border-right:1px solid rgb(30,30,30);"));
    connect(button, &CBaseButton::clicked, this, &NuvrelPlayerWidget::onPlayerHeadBtnClickSlt);
    return button;
}

bool NuvrelPlayerWidget::appLoadingImages() const {
    return mServices.images.isResourceLoading();
}

// Does nothing once a player exists or is being prepared. mPreparing stays set until initPlayer or
// releasePlayer clears it, and that is how the callback below learns whether it is still wanted.
void NuvrelPlayerWidget::preparePlayer() {
    if (mPlayer || mPreparing) return;
    // A player of the caller's own makes no contexts of ours.
    if (mFactory) {
        initPlayer();
        return;
    }
    mPreparing = true;
    // The player's contexts are made on another thread (a third of the GUI thread's start-up time
    // on a software renderer, seconds on a busy machine); the window paints and answers meanwhile.
    // What asks for the player in that time finds none, as before it was made: a picture selected
    // meanwhile is refreshed by initPlayer.
    PreparePlayerDevices(this, [this] {
        if (!mPreparing) return;  // released, or made by an explicit call meanwhile
        initPlayer();
    });
}

// May be called more than once, and directly while the contexts are still being prepared: clearing
// mPreparing makes the pending callback of preparePlayer return, and an existing player is kept.
void NuvrelPlayerWidget::initPlayer() {
    mPreparing = false;
    if (mPlayer) return;
    mSender = std::make_shared<EventManagerSender>();
    if (mFactory) {
        mPlayer = mFactory(this);
    } else {
        // The callbacks below may fire after the panel is destroyed. A QPointer turns null then,
        // and it is tested inside the call delivered to qApp, on the thread where the panel is
        // destroyed, so the panel cannot vanish between test and use.
        QPointer<NuvrelPlayerWidget> self(this);
        // The events object outlives the panel; the calls may run after it is gone.
        AppEvents* events = &mServices.events;
        mPlayer = CreatePlayerZELQ(
            mSender,
            [self, events](std::shared_ptr<BlockAttribute> block) {
                QMetaObject::invokeMethod(qApp, [self, events, block] {
                    if (!self) return;
                    // Set before the announcement, so that a listener which asks for listedBlock()
                    // during it already gets the new block.
                    self->mCurrentBlock = block;
                    events->announceProCreateRefrush(block);
                });
            },
            [events](std::shared_ptr<AttributeCommand>) {
                QMetaObject::invokeMethod(qApp, [events] { events->announceProNeedRefrush(); });
            },
            [self] {
                QMetaObject::invokeMethod(qApp, [self] {
                    if (self) self->onModelChangedSlt();
                });
            },
            [self](const PopupContent& content) -> std::vector<int> {
                // The player's reference need not outlive this callback, while the menu is shown
                // from a call that may be queued, so the content is copied into it.
                PopupContent copy = content;
                QMetaObject::invokeMethod(qApp, [self, copy] {
                    if (self) self->showControlMenu(copy);
                });
                // No choice is known yet. The empty path is only the immediate answer; the real
                // one goes back later through deliverPopupChoice.
                return {};
            });
    }
    // The factory or CreatePlayerZELQ may give nothing. The panel then goes on without a player,
    // and refresh requests end at their null tests.
    if (!mPlayer) return;
    // updateUI may have run before the player existed, and its scale reached no player then; it is
    // handed over here.
    mPlayer->SetDisplayScale(ValueKey(mScale));
    if (mViewMode != 0) mPlayer->SetScreenMode(mViewMode);
    // Takes a device of the player in as a child of the view host. A device that is null or is no
    // widget gives null and leaves that screen pointer empty, which layoutChildren allows for. The
    // event filter is what makes a drop onto the picture itself work.
    auto adopt = [this](GLDevice* device) -> QWidget* {
        auto* widget = dynamic_cast<QWidget*>(device);
        if (!widget) return nullptr;
        widget->setParent(mViewHost);
        widget->show();
        widget->installEventFilter(this);
        return widget;
    };
    mSplitScreen = adopt(mPlayer->GetScreenDevice(true));
    GLDevice* source = nullptr;
    // One call gives both screens of the two-screen mode: the result as the return value, the
    // source through the out parameter.
    mResultScreen = adopt(mPlayer->GetScreenDevice(false, &source));
    mSourceScreen = adopt(source);
    mPlayer->SetRenderCallback(&RenderCallback, this);
    CLogLog1(1, __FILE__, __LINE__, "preview player ready");
    mServices.events.announceProCreateRefrush(nullptr);
    if (!mResource || mStandIn) {
        mViewHost->hide();
        layoutChildren();
        return;
    }
    // A picture was selected before the player existed: its refresh found no player and was
    // dropped, so it is made now (a load still running refreshes when it ends).
    CLogLog1(1, __FILE__, __LINE__, "initPlayer: refreshing the picture selected before the player");
    mViewHost->show();
    layoutChildren();
    // mAutoLoad still holds the argument of the request that was dropped, because playerTryRefresh
    // stores it before it tests for a player.
    playerTryRefresh(mAutoLoad);
}

// Finds an entry by name, depth first, and gives the child index to take at each level; an empty
// path means not found. In a menu with A (holding x and y) and B, "y" fails at A itself, is found
// below it as {1} and becomes {0, 1}, while "B" gives {1}. An entry with children never matches
// itself but is searched, and of two equal names the first wins.
std::vector<int> NuvrelPlayerWidget::popupPath(const PopupContent& menu, const std::string& name) {
    for (size_t i = 0; i < menu.children.size(); ++i) {
        const PopupContent& child = menu.children[i];
        if (child.name == name && child.children.empty()) return {int(i)};
        std::vector<int> below = popupPath(child, name);
        if (!below.empty()) {
            below.insert(below.begin(), int(i));
            return below;
        }
    }
    return {};
}

// Shows the player's menu through the dialog and sends the chosen path back to the control. The
// entries are added to a copy: paths are looked up in the menu as it came, so an added entry is
// not found there and gives the control an empty path instead of an index it does not know.
void NuvrelPlayerWidget::showControlMenu(const PopupContent& menu) {
    // The picture's own menu (no text selected) also removes the texts drawn over it: a text that
    // is drawn can always be removed from here.
    PopupContent offered = menu;
    const bool hasRemove = std::any_of(menu.children.begin(), menu.children.end(),
                                       [](const PopupContent& entry) { return entry.name == "Remove Text"; });
    if (!hasRemove && listedBlock() && (menu.name.empty() || menu.name == "GLViewportCtrl")) {
        for (const char* name : {"Remove Text", "Clear All Text"}) {
            PopupContent entry;
            entry.id = 2;  // not checkable
            entry.name = name;
            entry.flag = 1;
            offered.children.push_back(entry);
        }
    }
    // The dialog's slot runs inside this emit, as both objects live on the GUI thread, so
    // lastMenu() can be read right after it. A queued connection would break this.
    emit sendPlayPopMenu(offered);
    QMenu* shown = mDialog ? mDialog->lastMenu() : nullptr;
    if (!shown) {
        // Without a menu no action can fire, so the control gets its empty answer now.
        deliverPopupChoice({});
        return;
    }
    // The chosen entry's path goes back once; a menu closed without a choice hands back an empty
    // one (the menu hides before its action fires, so the check waits a turn).
    auto chosen = std::make_shared<bool>(false);
    // The flag is shared by both lambdas and by the delayed check, so whichever comes first
    // delivers and the others return. It lives on the heap because this method has long returned
    // by then.
    connect(shown, &QMenu::triggered, this, [this, menu, chosen](QAction* action) {
        if (*chosen || !action) return;
        *chosen = true;
        deliverPopupChoice(popupPath(menu, action->data().toString().toStdString()));
    });
    connect(shown, &QMenu::aboutToHide, this, [this, chosen] {
        QTimer::singleShot(0, this, [this, chosen] {
            if (*chosen) return;
            *chosen = true;
            deliverPopupChoice({});
        });
    });
}

// Offers the path to the controllers of screens 2, 0 and 1 in that order and stops at the first
// that takes it. A null player, or one that is not a PlayerZELQ, is skipped, since only that class
// gives access to its screens.
void NuvrelPlayerWidget::deliverPopupChoice(const std::vector<int>& path) {
    auto* facade = dynamic_cast<PlayerZELQ*>(mPlayer);
    if (!facade) return;
    for (int index : {2, 0, 1}) {
        ScreenRenderer* screen = facade->GetPlayer().GetScreen(index);
        GLController* controller = screen ? screen->GetController() : nullptr;
        if (controller && controller->DeliverPopupChoice(path)) return;
    }
}

void NuvrelPlayerWidget::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    layoutChildren();
}

// Width of one of the two screens: the host width made even, less a gap of 2 * scale, halved and
// rounded up to even. At scale 1 a host of 1001 gives 1002, then 1000 * 0.5 = 500; a host of 1003
// gives 1004, then 501, then 502.
int NuvrelPlayerWidget::halfWidth(int hostWidth, double scale) {
    int W = hostWidth;
    if (W % 2) ++W;
    int half = int((W - 2 * scale) * 0.5);
    if (half % 2) ++half;
    return half;
}

// Places all children for the present size, scale and view mode. It relies on the children already
// having their scaled sizes, so it has to run after their updateUI; a resize, a mode switch, a
// selection and a new player run it as well.
void NuvrelPlayerWidget::layoutChildren() {
    const double s = mScale;
    mStartContainer->setGeometry(0, 0, width(), height());
    mStartPage->move((mStartContainer->width() - mStartPage->width()) / 2,
                     (mStartContainer->height() - mStartPage->height()) / 2);
    mHeadBar->setGeometry(0, 0, width(), int(24 * s));
    mBeforeCaption->move(0, 0);
    mInfoButton->move(int(mBeforeCaption->width() - 16 * s - mInfoButton->width()),
                      (mBeforeCaption->height() - mInfoButton->height()) / 2);
    mSourceSize->move(int(mBeforeCaption->x() + mBeforeCaption->width() + 4 * s), 0);
    // The right side is laid out from the edge inwards: the output size label below takes its
    // place from this caption's new x, so the caption moves first.
    mAfterCaption->move(mHeadBar->width() - mAfterCaption->width(), 0);
    mOutputSizeLabel->move(int(mAfterCaption->x() - mOutputSizeLabel->width() - 4 * s), 0);
    mSingleButton->move(width() / 2 - mSingleButton->width(),
                        (mHeadBar->height() - mSingleButton->height()) / 2);
    mDoubleButton->move(width() / 2, (mHeadBar->height() - mDoubleButton->height()) / 2);

    // The head bar takes 24 * s pixels at the top, 36 at scale 1.5, and the view host gets the
    // rest.
    mViewHost->setGeometry(1, int(24 * s), width() - 1, height() - int(24 * s));
    int W = mViewHost->width();
    int H = mViewHost->height();
    if (W < 0 || H < 0) return;
    // The screens get even sides, so a host of 801 x 600 holds a split screen of 802 x 600 whose
    // last column is clipped by the host.
    if (W % 2) ++W;
    if (H % 2) ++H;
    // The dialog is positioned in screen coordinates, not in the panel's, so the host's rectangle
    // is mapped before it is used.
    const QRect global(mViewHost->mapToGlobal(QPoint(0, 0)), mViewHost->size());
    if (mViewMode == 1) {
        if (mSplitScreen) {
            if (mSplitScreen->isHidden()) mSplitScreen->show();
            mSplitScreen->setGeometry(0, 0, W, H);
        }
        if (mDialog) mDialog->setGeometry(global);
        // Queued, so that the view change is announced once this layout is finished. Called by
        // name, so onModelChangedSlt must remain a slot or invokable.
        QMetaObject::invokeMethod(this, "onModelChangedSlt", Qt::QueuedConnection);
        if (mResultScreen && mResultScreen->isVisible()) mResultScreen->hide();
        if (mSourceScreen && mSourceScreen->isVisible()) mSourceScreen->hide();
    } else {
        const int E = halfWidth(mViewHost->width(), s);
        if (mSplitScreen && mSplitScreen->isVisible()) mSplitScreen->hide();
        if (mSourceScreen) {
            mSourceScreen->setGeometry(0, 0, E, H);
            mSourceScreen->show();
        }
        QMetaObject::invokeMethod(this, "onModelChangedSlt", Qt::QueuedConnection);
        if (mResultScreen) {
            // Aligned to the right edge of the host, with the source at the left edge; what the
            // two widths leave over lies between them. A host of 1001 with halves of 500 puts the
            // result at x = 501.
            mResultScreen->setGeometry(mViewHost->width() - E, 0, E, H);
            mResultScreen->show();
        }
        if (mDialog) mDialog->setGeometry(global);
    }
    update();
}

// Switches between one and two screens, and stores the choice for the next start. Both buttons are
// set explicitly at the end: a click on the button already checked would otherwise toggle it off
// and leave neither checked.
void NuvrelPlayerWidget::onPlayerHeadBtnClickSlt() {
    if (!mPlayer) return;
    const bool single = sender() == mSingleButton;
    mViewMode = single ? 1 : 0;
    mPlayer->SetScreenMode(mViewMode);
    mServices.settings.view.setPlayTwoWin(!single);
    if (!mBlocks->empty()) {
        // Read before the selection is cleared, because listedBlock prefers mCurrentBlock and the
        // next call sets that to null. The block is announced afterwards so that it stays listed
        // although it is no longer selected on the picture.
        const std::shared_ptr<BlockAttribute> listed = listedBlock();
        setCurrentBlock(nullptr, nullptr);
        mServices.events.announceProCreateRefrush(listed);
    }
    (single ? mDoubleButton : mSingleButton)->setChecked(false);
    (single ? mSingleButton : mDoubleButton)->setChecked(true);
    layoutChildren();
}

// Takes over a new selection. A null cell brings back the start page and drops the effects; a
// picture gets new effects and a refresh. Selecting the resource already shown keeps its effects
// and renders nothing again.
void NuvrelPlayerWidget::onResSelectResourceSlt(CellPtr cell) {
    mServices.models.onResourceSelected();
    if (cell) {
        mStartContainer->hide();
        mHeadBar->show();
        mViewHost->show();
        // During a load the zoom control is left as it is; initResLoadFinish shows it when the
        // load is over.
        if (!appLoadingImages() && mDialog) mDialog->setZoomVisible(true);
    } else {
        mStartContainer->show();
        mHeadBar->hide();
        mViewHost->hide();
        if (mDialog) {
            mDialog->setZoomVisible(false);
            mDialog->showDecodeWidget(false);
        }
        mServices.events.announcePlayerResolutionChanged(QSize(0, 0));
    }
    mCell = cell;
    // Stays null for a cell that is no ProjectResource or has no pack, and such a cell then drops
    // the effects just as an empty selection does.
    std::shared_ptr<Resource> resource;
    if (auto shortcut = std::dynamic_pointer_cast<ProjectResource>(cell)) {
        if (auto pack = shortcut->GetPackResource()) resource = pack->GetResource();
    }
    if (resource) {
        if (resource != mResource) {
            // Set before the pipeline is made, because createScalingPipeline reads the picture's
            // size and file path from mResource.
            mResource = resource;
            mScaling = createScalingPipeline();
            mFace = std::make_shared<FaceEnhancer>(FaceEnhancerResource::Shared(), nullptr);
            applyFaceEnhanceSettings();
            mServices.events.announceUpScalingPipeline();
            CLogLog1(1, __FILE__, __LINE__, "onResSelectResourceSlt Resource need");
            playerTryRefresh(true);
            // A preview that will follow (the first, or each with "auto start next time") attaches
            // the models once the picture is decoded: their files are read meanwhile.
            if (mScaling && (!mModelsStarted || mServices.settings.view.getNextImageAutoRand()))
                mModelThread->prefetch(mScaling, getImageSize());
        }
    } else {
        CLogLog1(1, __FILE__, __LINE__, "onResSelectResourceSlt Resource is nullptr");
        mScaling.reset();
        mFace.reset();
        mResource.reset();
        // With the last picture gone from the project the panel starts afresh: the next picture
        // counts as the first again and loads its models without being asked.
        if (mModelsStarted && mServices.images.getProjectResources().empty()) mModelsStarted = false;
        // With no resource left this request starts no busy wait, but it tells the player and the
        // listeners that nothing is shown.
        playerTryRefresh(true);
        if (!mModelsStarted) resetPlayer();
    }
    layoutChildren();
}

void NuvrelPlayerWidget::setCurrentImage(CellPtr cell, std::shared_ptr<Resource> resource,
                                         const PairF& size) {
    mCell = std::move(cell);
    mResource = std::move(resource);
    mStandIn = mCell != nullptr;
    mStandInSize = size;
}

// Lends the panel a player, or with null gives its own one back. Only the first loan saves the own
// player: after lending A and then B, mOwnPlayer still holds the panel's, and null restores it.
// Without that test B's loan would overwrite it with A, and releasePlayer would delete a player
// that belongs to someone else. Null without a loan changes nothing.
void NuvrelPlayerWidget::setPlayer(IPlayerZELQ* player) {
    if (player) {
        if (!mLent) {
            mOwnPlayer = mPlayer;
            mLent = true;
        }
        mPlayer = player;
    } else if (mLent) {
        mPlayer = mOwnPlayer;
        mOwnPlayer = nullptr;
        mLent = false;
    }
}

// Keeps the latest 100 calls; the oldest is dropped when a new one goes beyond that.
void NuvrelPlayerWidget::record(const QString& call) {
    mCalls << call;
    if (mCalls.size() > 100) mCalls.removeFirst();
}

PairF NuvrelPlayerWidget::getImageSize() const {
    if (mStandIn && !mResource) return mStandInSize;
    if (!mResource) {
        CLogLog1(3, __FILE__, __LINE__, "The renderer has not been initialized yet.");
        return PairF(0, 0);
    }
    auto stream = mResource->GetVideoStream();
    if (!stream) return PairF(0, 0);
    const bool turned = stream->rotate % 90 == 0 && stream->rotate % 180 != 0;
    return turned ? PairF(stream->height, stream->width) : PairF(stream->width, stream->height);
}

void NuvrelPlayerWidget::resetView() {
    if (!mPlayer) return;
    mPlayer->SetViewScale(ValueKey(1.0), PairF(-1, -1));
    mPlayer->RefreshScreen();
}

void NuvrelPlayerWidget::resetPlayer() {
    if (mPlayer) mPlayer->Reset(false);
    // The reset drops the request in flight: nothing will report it.
    endBusyWait();
}

// Selects a text on the picture; two nulls deselect. Without a player mCurrentBlock is left
// unchanged, so the panel and the player never disagree about the selection.
void NuvrelPlayerWidget::setCurrentBlock(const std::shared_ptr<VideoEffect>& effect,
                                         const std::shared_ptr<BlockAttribute>& block) {
    if (!mPlayer) return;
    mCurrentBlock = block;
    mPlayer->SetActiveEffect(effect, block);
    mPlayer->RefreshScreen();
}

void NuvrelPlayerWidget::onPlayerRefreshProgressSlt(double progress) {
    if (mDialog) mDialog->setInferenceProgress(progress);
}

// The text that panels and the Delete key act on: the selected block, else the one last announced,
// else the first drawn. The first two must still be in mBlocks, since a removed text can live on
// in either pointer. Null means that no text is drawn.
std::shared_ptr<BlockAttribute> NuvrelPlayerWidget::listedBlock() const {
    if (mBlocks->empty()) return nullptr;
    const auto drawn = [this](const std::shared_ptr<BlockAttribute>& block) {
        return block && std::find(mBlocks->begin(), mBlocks->end(), block) != mBlocks->end();
    };
    if (drawn(mCurrentBlock)) return mCurrentBlock;
    // mListedBlock does not keep its block alive; lock() gives null once the block is gone, and
    // the test then fails.
    if (auto listed = mListedBlock.lock(); drawn(listed)) return listed;
    return mBlocks->front();
}

void NuvrelPlayerWidget::removeListedText() {
    // This copy keeps the block alive while it is erased from the list, even if the list held the
    // last other reference.
    const std::shared_ptr<BlockAttribute> target = listedBlock();
    if (!target) return;
    mBlocks->erase(std::remove(mBlocks->begin(), mBlocks->end(), target), mBlocks->end());
    // The control on the picture held the removed text: nothing is selected afterwards.
    setCurrentBlock(nullptr, nullptr);
    mServices.events.announceProCreateRefrush(mBlocks->empty() ? nullptr : mBlocks->front());
    playerTryRefresh(true);
}

void NuvrelPlayerWidget::exportCurrentImage() {
    record(QStringLiteral("exportCurrent"));
    if (!mCell) return;
    mServices.exports.startExport({mCell}, true);
}

void NuvrelPlayerWidget::hideInfoOverlay() {}

void NuvrelPlayerWidget::updateZoomDisplay() {
    record(QStringLiteral("refreshViewZoom"));
    if (!mPlayer) return;
    mPlayer->RefreshScreen();
    ValueKey scale;
    PairF offset;
    // The scale is read back from the player after the redraw and shown as a percentage: 1.25
    // becomes 125.
    mPlayer->GetViewScaleOffset(scale, offset);
    if (mDialog) mDialog->setZoomPercent(static_cast<double>(scale) * 100.0);
}

void NuvrelPlayerWidget::releasePlayDialog() {
    if (!mDialog) return;
    // Deleted later, not at once, because the request may come from inside one of the dialog's own
    // signals. The pointer is cleared now, so no other method uses the dialog while it waits to be
    // deleted.
    mDialog->deleteLater();
    mDialog = nullptr;
}

// Takes a percentage from the dialog's zoom control: 150 sets a view scale of 1.5.
void NuvrelPlayerWidget::onPlayerScaleChanged(int value) {
    if (!mPlayer) return;
    mPlayer->SetViewScale(ValueKey(value / 100.0), PairF(-1, -1));
    mPlayer->RefreshScreen();
    updateResolutionLabels();
    if (mResource) {
        mServices.events.announcePlayerViewRefrush();
    }
}

// The overload without a value takes the scale from the settings: 1.0 when the preview scale is to
// be kept, 0.0 when it is not.
void NuvrelPlayerWidget::onPlayerScaleChanged() {
    if (!mResource || !mPlayer) return;
    const double scale = mServices.settings.view.getDefaultPreviewKeepScale() ? 1.0 : 0.0;
    mPlayer->SetViewScale(ValueKey(scale), PairF(-1, -1));
    mPlayer->RefreshScreen();
    mServices.events.announcePlayerViewRefrush();
}

// Copies the zoom from the player to the dialog after a view change. It also brings back a hidden
// dialog, but only while the panel is enabled, or it would undo the hiding done by
// setPlayerEnabled.
void NuvrelPlayerWidget::upPlayerScaleInfo() {
    if (!mPlayer) return;
    ValueKey scale;
    PairF offset;
    mPlayer->GetViewScaleOffset(scale, offset);
    if (!mDialog) return;
    if (mDialog->isHidden() && mEnabled) mDialog->show();
    mDialog->setZoomPercent(static_cast<double>(scale) * 100.0);
}

void NuvrelPlayerWidget::onPlayerRMenuSlt(PlayRMenuType type) {
    switch (type) {
        case ExportCurrentImage:
            exportCurrentImage();
            break;
        case RemoveText:
            removeListedText();
            break;
        case ClearAllText:
            if (!mBlocks->empty()) {
                // Emptied in place, never replaced: the list object is shared with the player,
                // which would otherwise keep the old one.
                mBlocks->clear();
                mServices.events.announceProCreateRefrush(nullptr);
                playerTryRefresh(true);
                setCurrentBlock(nullptr, nullptr);
            }
            break;
        default:
            break;
    }
}

// Handles three groups of events: the first expose of the window, the Delete and Backspace keys,
// and drags and drops. Returning true ends an event here; a break passes it on to the base class.
bool NuvrelPlayerWidget::eventFilter(QObject* watched, QEvent* event) {
    if (mExposeWatched && watched == mExposeWatched.data()) {
        if (event->type() == QEvent::Expose && mExposeWatched->isExposed()) preparePlayerAfterExpose();
        // Not consumed: the window needs this very event to paint itself.
        return false;
    }
    switch (event->type()) {
        // Delete over the preview removes the listed text; it is taken before the window's
        // shortcut (which removes the selected pictures) only while a text is drawn.
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            // Keys pressed on the view host or a screen reach the panel when those widgets leave
            // them unaccepted, so acting here alone removes one text for one press instead of one
            // for each widget passed.
            if (watched != this) break;
            auto* key = static_cast<QKeyEvent*>(event);
            const bool remove = (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) &&
                                key->modifiers() == Qt::NoModifier && mEnabled && listedBlock();
            if (!remove) break;
            // Accepting the ShortcutOverride makes Qt send the key as an ordinary KeyPress instead
            // of firing the shortcut. The same key therefore comes through here twice, and the
            // text is removed only on the second pass.
            key->accept();
            if (event->type() == QEvent::KeyPress) removeListedText();
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (mEnabled && drag->mimeData() && drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
            // A disabled panel refuses the drag and ends it here; an enabled one leaves a drag
            // without URLs to the base class.
            if (!mEnabled) {
                drag->ignore();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!mEnabled || !drop->mimeData() || !drop->mimeData()->hasUrls()) {
                drop->ignore();
                return true;
            }
            QStringList paths;
            bool tooLong = false;
            // Only files on this machine can be added; anything else is skipped.
            for (const QString& path : DroppedFiles::localPaths(drop->mimeData())) {
                // A path of 256 characters still passes, one of 257 is skipped. The flag only
                // picks the message, which is built when no path at all is left.
                if (path.size() > 256) {
                    tooLong = true;
                    continue;
                }
                paths << path;
            }
            drop->acceptProposedAction();
            if (!paths.isEmpty()) {
                mServices.images.loadFiles(
                    paths, std::static_pointer_cast<Cell>(mServices.images.getCurrentFolder()), false);
            } else {
                const QString info =
                    tooLong ? tr("The file path length exceeds the limit (maximum 256 characters)!")
                            : tr("Only files on this computer can be added.");
                // Queued, so that the drop has been answered before the message opens. The lambda
                // holds the dialog service and the text, not the panel, which may be gone by then.
                QMetaObject::invokeMethod(
                    &mServices.events,
                    [dialogs = &mServices.dialogs, info] {
                        dialogs->showMessage(QString(), tr("Add file failed"), info, {tr("Close")}, -1,
                                             QString(), dialogs->getMainWindow(), true);
                    },
                    Qt::QueuedConnection);
            }
            return true;
        }
        default:
            break;
    }
    return UpdateInterfaceWidget::eventFilter(watched, event);
}

// While the start page is visible only that page is switched; otherwise the head buttons, the
// dialog and the player's controls are. mEnabled is set in both cases, and the drag, key and
// dialog handling read it.
void NuvrelPlayerWidget::setPlayerEnabled(bool enabled) {
    if (mStartContainer->isVisible() && mStartPage->isVisible()) {
        mStartPage->setEnabled(enabled);
    } else {
        mSingleButton->setEnabled(enabled);
        mDoubleButton->setEnabled(enabled);
        if (mDialog) mDialog->setVisible(enabled);
        // Controls stay off under a visible tip even when the panel is enabled, in line with
        // onPlayerTipState, which turns them off when a tip appears.
        if (mPlayer) mPlayer->SetEnableControls(enabled && !(mDialog && mDialog->isTipVisible()));
    }
    mEnabled = enabled;
}

// Locks the controls while a model load runs. Unlike setPlayerEnabled it leaves the dialog
// visible, because the dialog shows that load.
void NuvrelPlayerWidget::onPlayerModeState(bool start) {
    const bool enabled = !start;
    if (mPlayer) {
        mPlayer->SetEnableControls(enabled);
        mPlayer->RefreshScreen();
    }
    mSingleButton->setEnabled(enabled);
    mDoubleButton->setEnabled(enabled);
    mStartPage->setAttribute(Qt::WA_MouseTracking, enabled);
    mEnabled = enabled;
    emit sendLoadModeState(start, true);
}

void NuvrelPlayerWidget::onPlayerTipState(bool show) {
    if (!mPlayer) return;
    mPlayer->SetEnableControls(!show);
    mPlayer->RefreshScreen();
}

// Stops all that may still use the player, then deletes it. It can be called again: the pointers
// are null by then, no signal is emitted and the delete does nothing.
void NuvrelPlayerWidget::releasePlayer() {
    mPreparing = false;  // a player being prepared is no longer wanted
    // Nor one still waiting for the window's first expose (a window closed before it was painted).
    mPlayerAfterExpose = false;
    if (mExposeWatched) mExposeWatched->removeEventFilter(this);
    mExposeWatched = nullptr;
    // Emitted while the player still exists, so that listeners can let go of it before it is
    // stopped and deleted.
    if (mPlayer || mOwnPlayer) emit playerReleasing();
    const int state = mDialog ? mDialog->getLoadState() : 0;
    if (state == 2 && mDialog) mDialog->stopLoad();
    if (mPlayer && state == 5) mPlayer->WaitUntilIdle();
    // The thread may hold the player (onPlayerCancelSlt hands it over), so it must have ended
    // before the delete. The flag and the cancelled download come before the wait, which would
    // otherwise last as long as the load does.
    if (mModelThread->isRunning()) {
        mModelThread->cancelRequested = true;
        if (auto* models = mServices.models.getAIModelManager()) models->cancelDownload(true);
        mModelThread->wait();
    }
    // A lent player stays its owner's; only the panel's own one is deleted.
    delete (mLent ? mOwnPlayer : mPlayer);
    mPlayer = nullptr;
    mOwnPlayer = nullptr;
    mLent = false;
}

// The screen of the present mode only decides whether there is a picture to cover; the rectangle
// is the whole view host, in two-screen mode as well.
void NuvrelPlayerWidget::syncDialogGeometry() {
    QWidget* screen = mViewMode == 1 ? mSplitScreen : mResultScreen;
    if (!screen || !mDialog) return;
    mDialog->setGeometry(QRect(mViewHost->mapToGlobal(QPoint(0, 0)), mViewHost->size()));
}

// The children take their new sizes first and are laid out last, as layoutChildren computes
// positions from their widths. The dialog stands outside the list because it can be null.
void NuvrelPlayerWidget::updateUI(const double& scale) {
    mScale = scale;
    for (UpdateInterface* child :
         std::initializer_list<UpdateInterface*>{mBeforeCaption, mAfterCaption, mSourceSize, mOutputSizeLabel,
                                                 mInfoButton, mSingleButton, mDoubleButton, mStartPage}) {
        child->updateUI(scale);
    }
    if (mDialog) mDialog->updateUI(scale);
    if (mPlayer) mPlayer->SetDisplayScale(ValueKey(scale));
    layoutChildren();
}

QString NuvrelPlayerWidget::sourceSizeText() const {
    return mSourceSize->getText();
}

QString NuvrelPlayerWidget::outputSizeText() const {
    return mOutputSizeLabel->getText();
}

// ---- refresh and models ----

void NuvrelPlayerWidget::restartBusyTimer() {
    // While pictures are being loaded no decode wait is started; playerTryRefresh and
    // initResLoadFinish do not send requests in that time either.
    if (appLoadingImages()) return;
    if (mBusyTimer->isActive()) mBusyTimer->stop();
    mBusyTimer->start();
}

void NuvrelPlayerWidget::endBusyWait() {
    // Stopped before the widget is hidden: a timer left running would show the widget again with
    // no refresh left to end it.
    if (mBusyTimer->isActive()) mBusyTimer->stop();
    if (mDialog) mDialog->showDecodeWidget(false);
}

void NuvrelPlayerWidget::playerTryRefresh(bool autoLoad) {
    record(QStringLiteral("playerTryRefresh(%1)").arg(autoLoad ? "true" : "false"));
    // Stored before any early return: initPlayer repeats a dropped request with it, and
    // onPlayerRefreshSlt reads it when the refresh ends.
    mAutoLoad = autoLoad;
    if (!mPlayer) return;
    const bool loading = appLoadingImages();
    CLogLog1(1, __FILE__, __LINE__, "playerTryRefresh, loadResState is %s", boolText(loading));
    if (loading) {
        // The request of the picture shown so far is superseded, and this one waits for the load.
        endBusyWait();
        return;
    }
    // Only an accepted request for a real picture will report an end, so only that one starts the
    // busy timer. A refused or empty one ends the wait at once, or the decode widget would stay
    // up.
    if (mPlayer->TryRefresh(mResource, mScaling, mFace, mBlocks) && mResource)
        restartBusyTimer();
    else
        endBusyWait();
    mServices.events.announcePlayerRefrushFinish(mResource);
}

void NuvrelPlayerWidget::loadAndRefresh() {
    mServices.models.startLoadModel();
}

// Called when pictures have been added. While more are loading it only hides the load widget;
// after that it makes up for the refresh playerTryRefresh held back. The parameter hides the
// method of the same name and becomes mModelsStarted, so with false the end of the refresh starts
// the models as for a first picture.
void NuvrelPlayerWidget::initResLoadFinish(bool initPlayer) {
    const bool loading = appLoadingImages();
    CLogLog1(1, __FILE__, __LINE__, "initResLoadFinish load state is %s", boolText(loading));
    if (loading) {
        if (mResource && mServices.settings.view.getNextImageAutoRand() && mDialog)
            mDialog->setLoadWidgetVisible(false, false);
    } else if (mResource) {
        if (!mScaling) {
            mScaling = createScalingPipeline();
            mServices.events.announceUpScalingPipeline();
        }
        if (mPlayer) {
            mModelsStarted = initPlayer;
            CLogLog1(1, __FILE__, __LINE__, "initResLoadFinish load dyPlayer->TryRefresh");
            if (mPlayer->TryRefresh(mResource, mScaling, mFace, mBlocks))
                restartBusyTimer();
            else
                endBusyWait();
            CLogLog1(1, __FILE__, __LINE__, "initResLoadFinish load dyPlayer->TryRefresh end");
        }
        if (mDialog) mDialog->setZoomVisible(true);
    }
    mServices.events.announcePlayerRefrushFinish(mResource);
    CLogLog1(1, __FILE__, __LINE__, "initResLoadFinish  end");
}

// Ends the wait and decides what follows. First picture: mModelsStarted is false, so an unfinished
// refresh starts the model load quietly, and the full render later comes back with finish set.
// Next picture without automatic start: mModelsStarted is true, so the tip is shown and nothing is
// loaded until the user asks, which sets mUserRefresh.
void NuvrelPlayerWidget::onPlayerRefreshSlt(bool finish, bool renderFail) {
    CLogLog1(1, __FILE__, __LINE__, "onPlayerRefreshSlt ret finish %s, renderFail : %s", boolText(finish),
             boolText(renderFail));
    endBusyWait();
    // A failed render returns before the flags are touched, so a pending user refresh and the
    // started state stay as they were.
    if (renderFail) {
        if (mDialog) mDialog->showInferenceFailed();
        mServices.events.announcePlayerTipShow(true);
        emit sendRefreshEnded(finish, renderFail);
        return;
    }
    const bool nextAuto = mServices.settings.view.getNextImageAutoRand();
    const bool quiet = !mModelsStarted || finish || (nextAuto && mAutoLoad && !mUserRefresh);
    const bool loading = mDialog ? mDialog->showTip(!quiet) : false;
    if (quiet && finish) {
        mServices.events.announcePlayerTipShow(false);
    } else if (!mBlocks->empty()) {
        // The refresh deselects the text on the picture, but it is still drawn: the Text panel
        // keeps listing it, so that it can still be edited and removed.
        const std::shared_ptr<BlockAttribute> listed = listedBlock();
        // Clears mCurrentBlock, so the listed block has to be read before this call and not after
        // it.
        setCurrentBlock(nullptr, nullptr);
        mServices.events.announceProCreateRefrush(listed);
    }
    // Wider than the quiet test above: a refresh the user asked for shows the tip and still starts
    // the load.
    if (!finish && (!mModelsStarted || (nextAuto && mAutoLoad) || mUserRefresh)) {
        mModelsStarted = true;
        // Good for one load; left set, it would make later pictures load their models unasked.
        mUserRefresh = false;
        mServices.models.startLoadModel();
        updateResolutionLabels();
    } else {
        if (mDialog) mDialog->setLoadWidgetVisible(false, finish);
        if (!loading) {
            if (finish) {
                if (!mModelsStarted && mResource) mModelsStarted = true;
                if (mResource) mServices.events.announcePlayerViewRefrush();
                mServices.events.announceUpScalingPipeline();
            }
            updateResolutionLabels();
        }
    }
    hideInfoOverlay();
    emit sendRefreshEnded(finish, renderFail);
}

// Lists the scaling operations first and the face operations after them, for the present device
// and its memory. Without a picture the size is 0 x 0, and an effect that does not exist adds
// nothing.
std::vector<VideoAIEffect::Operation> NuvrelPlayerWidget::getRequiredModels() {
    std::vector<VideoAIEffect::Operation> list;
    const PairF size = mResource ? getImageSize() : PairF(0, 0);
    const int device = mServices.devices.getHardwareIndex();
    const DeviceMemoryInfo memory = mServices.devices.getGpuMemoryInfo();
    if (mScaling) list = mScaling->CurrentOperations(device, memory, size);
    if (mFace) {
        auto face = mFace->CurrentOperations(device, memory, size);
        list.insert(list.end(), face.begin(), face.end());
    }
    return list;
}

// Turns the chosen upscale into a target: -1 is a custom size, below 9 a ratio, anything else a
// resolution of upscale / 1000 in whole numbers. So 4 sets ratio 4 and 4000 sets resolution 4. If
// either custom side is missing, both are replaced: 800 and -1 with a stored 4000 x 3000 give 4000
// x 3000, within the limits. False means there was no size to fall back on, and target is then a
// default one.
bool NuvrelPlayerWidget::makeTarget(int upscale, int& w, int& h, const QSize& stored, SRSScale& target) {
    target = SRSScale();
    if (upscale == -1) {
        if (w == -1 || h == -1) {
            if (stored.width() <= 0 || stored.height() <= 0) return false;
            // The picture's own size, as the custom fields show it (within their range).
            w = std::clamp(stored.width(), 32, int(PixelBudget::kMaxSide));
            h = std::clamp(stored.height(), 32, int(PixelBudget::kMaxSide));
        }
        target.SetCustomSize(PairF(w, h));
    } else if (upscale < 9) {
        target.SetRatio(upscale);
    } else {
        target.SetResolution(upscale / 1000);
    }
    return true;
}

bool NuvrelPlayerWidget::scalingTarget(SRSScale& target) {
    const int upscale = mServices.choices.getUpScale();
    int w = -1;
    int h = -1;
    mServices.choices.getCustomScale(w, h);
    const bool incomplete = w == -1 || h == -1;
    QSize stored;
    if (mResource) {
        if (auto stream = mResource->GetVideoStream()) stored = QSize(stream->width, stream->height);
    }
    if (!makeTarget(upscale, w, h, stored, target)) return false;
    // Writes filled-in sides back to the choices, so the custom fields show them and the next call
    // finds them complete. A custom size that was already complete is not written again.
    if (upscale == -1 && incomplete) mServices.choices.setCustomScale(w, h);
    return true;
}

// Gives a style the catalogue knows: the requested one if it is listed, else the first of the
// list. When the list is empty or the category is missing, the name comes back unchecked.
std::string NuvrelPlayerWidget::usableStyle(const std::string& style) {
    IImageAI& host = ImageAI::Instance();
    // Without a super-resolution catalogue (the model managers did not load) there is nothing to
    // choose from; asking for the category's options would be fatal.
    const std::vector<std::string> categories = host.GetCategories();
    if (std::find(categories.begin(), categories.end(), "super_resolution") == categories.end()) return style;
    if (host.FindOptionIndex("super_resolution", "style", style) >= 0) return style;
    const std::vector<std::string> styles = host.GetCategoryOptions("super_resolution", "style");
    if (styles.empty()) return style;
    CLogLog1(2, __FILE__, __LINE__, "style %s is not in the super-resolution catalogue; using %s",
             style.c_str(), styles.front().c_str());
    return styles.front();
}

void NuvrelPlayerWidget::initScaling(const std::shared_ptr<SRScalingPipeline>& scaling) {
    SRSScale target;
    // An empty second style stands for a single pass. It skips usableStyle, which would replace
    // the unknown empty name with the first style and so turn on a second pass.
    std::string second =
        mServices.choices.getUseTwoPass() ? mServices.choices.getTwoPassStyle().toStdString() : std::string();
    if (!second.empty()) second = usableStyle(second);
    const std::string style = usableStyle(mServices.choices.getCurrentStyle().toStdString());
    // The export chooses the model by the source file too (a compressed JPEG gets the upscaler
    // trained on such photographs), so the preview shows what it will write.
    scaling->SetSourceFile(mResource ? mResource->GetFullPath() : std::string());
    try {
        // The result is not tested: if no size is known, target stays the default one and the plan
        // is made with it. updateScalingPipeline differs, since there an earlier plan exists that
        // can be kept.
        scalingTarget(target);
        scaling->Init(getImageSize(), style, target, second);
    } catch (const std::exception& e) {
        // A plan the catalogue cannot make leaves the pipeline empty: the preview shows the source.
        CLogLog1(3, __FILE__, __LINE__, "scaling plan refused: %s", e.what());
    }
}

// Always a new object, never a changed one. onLoadMediaInfoSlt compares pointers to notice that
// the effects were replaced during a model load.
std::shared_ptr<SRScalingPipeline> NuvrelPlayerWidget::createScalingPipeline() {
    if (!mResource) return nullptr;
    auto scaling = SRScalingPipeline::Create();
    initScaling(scaling);
    return scaling;
}

// Plans again on the same pipeline object, so the pointer that a running model load remembers
// still matches afterwards. If the target is refused or no size is known, it returns with the old
// plan and announces nothing.
void NuvrelPlayerWidget::updateScalingPipeline() {
    record(QStringLiteral("updateScalingPipeline"));
    if (!mScaling) return;
    SRSScale target;
    try {
        if (!scalingTarget(target)) return;
    } catch (const std::exception& e) {
        CLogLog1(3, __FILE__, __LINE__, "scaling target refused: %s", e.what());
        return;
    }
    std::string second =
        mServices.choices.getUseTwoPass() ? mServices.choices.getTwoPassStyle().toStdString() : std::string();
    if (!second.empty()) second = usableStyle(second);
    const std::string style = usableStyle(mServices.choices.getCurrentStyle().toStdString());
    // Set before Init, as the source file takes part in the choice of the model.
    if (mResource) mScaling->SetSourceFile(mResource->GetFullPath());
    try {
        // With no picture the pipeline's own last input size is used, because getImageSize would
        // give 0 x 0.
        mScaling->Init(mResource ? getImageSize() : mScaling->GetInputSize(), style, target, second);
    } catch (const std::exception& e) {
        CLogLog1(3, __FILE__, __LINE__, "scaling plan refused: %s", e.what());
    }
    mServices.events.announceUpScalingPipeline();
}

// Fills in an incomplete custom size: updateScalingPipeline reaches scalingTarget, which stores
// the picture's size in the missing fields. A complete size or another upscale mode needs no new
// plan.
void NuvrelPlayerWidget::checkCustomScale() {
    record(QStringLiteral("checkCustomScale"));
    if (mServices.choices.getUpScale() != -1) return;
    int w = -1;
    int h = -1;
    mServices.choices.getCustomScale(w, h);
    if (w == -1 || h == -1) updateScalingPipeline();
}

void NuvrelPlayerWidget::applyFaceEnhanceSettings() {
    record(QStringLiteral("applyFaceEnhanceSettings"));
    if (!mFace) return;
    mFace->SetEnable(mServices.choices.getFaceEnhanEnabled());
    mFace->SetFaceBlendPattern(mServices.choices.getFaceEnhanBlend());
}

// Writes both size labels and announces the output size. Without a resource or stream nothing
// changes, and without a pipeline only the source label does.
void NuvrelPlayerWidget::updateResolutionLabels() {
    if (!mResource) return;
    auto stream = mResource->GetVideoStream();
    if (!stream) return;
    int w = stream->width;
    int h = stream->height;
    // The labels show the picture as seen, so a 4000 x 3000 stream turned by 90 reads 3000 x 4000.
    if (stream->rotate == 90 || stream->rotate == 270) std::swap(w, h);
    mSourceSize->setText(QStringLiteral("%1 x %2").arg(w).arg(h));
    if (mScaling) {
        const PairF out = mScaling->GetOutputSize();
        const int ow = int(std::lround(static_cast<double>(out.x)));
        const int oh = int(std::lround(static_cast<double>(out.y)));
        const int upscale = mServices.choices.getUpScale();
        QString text = QStringLiteral("%1 x %2").arg(ow).arg(oh);
        QString tip;
        // What was asked for, before the limits (the command line tells the same): the ratio's
        // size, or the picture fitted into the custom box (sides normalised as the plan takes them).
        PairF askedSize;
        QString asked;      // in the label: "x4" or "custom size"
        QString askedFull;  // in the tool tip: "x4" or "The custom size 30000 x 40000"
        if (upscale >= 1 && upscale < 9) {
            askedSize = SRSScale::FromRatio(upscale).GetAskedSize(PairF(w, h));
            asked = QStringLiteral("x%1").arg(upscale);
            askedFull = asked;
        } else if (upscale == -1 && w > 0 && h > 0) {
            int cw = -1, ch = -1;
            mServices.choices.getCustomScale(cw, ch);
            if (cw > 0 && ch > 0) {
                SRSScale box;
                box.SetCustomSize(PairF(cw, ch));
                // Read back after SetCustomSize, so the tip names the sides as the plan takes them
                // and not as they were typed.
                const PairF side = box.GetCustomSize();
                askedSize = box.GetAskedSize(PairF(w, h));
                asked = tr("custom size");
                askedFull = tr("The custom size %1 x %2").arg(side.x.ToInt()).arg(side.y.ToInt());
            }
        }
        const qint64 askedW = askedSize.x.ToInt64(), askedH = askedSize.y.ToInt64();
        // A size the limits do not allow is planned as the largest size within them: the user is
        // told, or x4 of a 12000 x 9000 picture silently gives 16384 x 12288.
        if (!asked.isEmpty() && SRSScale::IsCapped(askedSize, PairF(ow, oh))) {
            // A positive limit means that one side hit a pixel limit and is named in px; otherwise
            // the total number of pixels was the bound and the text speaks of megapixels.
            int limit = SRSScale::CappingTextureSide(PairF(ow, oh));
            // The longest side the output may have binds before the pixel budget for a wide panorama.
            if (limit <= 0 && std::max(ow, oh) == int(PixelBudget::kMaxSide))
                limit = int(PixelBudget::kMaxSide);
            if (limit > 0) {
                text = tr("%1 x %2 (%3 capped at %4 px)").arg(ow).arg(oh).arg(asked).arg(limit);
                tip = tr("%1 would give %2 x %3, but no side of the output can exceed %4 pixels: the output "
                         "is the largest size within that limit.")
                          .arg(askedFull)
                          .arg(askedW)
                          .arg(askedH)
                          .arg(limit);
            } else {
                const int megapixels = int(PixelBudget::kMaxPixels / 1000000);
                const int longest = int(PixelBudget::kMaxSide);
                text = tr("%1 x %2 (%3 capped at %4 MP)").arg(ow).arg(oh).arg(asked).arg(megapixels);
                tip = tr("%1 would give %2 x %3, but the output can hold at most %4 megapixels and %5 pixels "
                         "a side: the output is the largest size within those limits.")
                          .arg(askedFull)
                          .arg(askedW)
                          .arg(askedH)
                          .arg(megapixels)
                          .arg(longest);
            }
        }
        QFont font = mOutputSizeLabel->textFont();
        font.setPixelSize(mOutputSizeLabel->getTextSize());
        // The label grows with its text, to at least 124 units with 8 units to spare. initSize
        // takes the unscaled size and updateUI then applies mScale, so the order matters; with the
        // width changed, the label is moved to stay 4 * mScale left of the caption.
        mOutputSizeLabel->initSize(std::max(124, getTextWidth(font, text) + 8), 24);
        mOutputSizeLabel->updateUI(mScale);
        mOutputSizeLabel->setText(text);
        mOutputSizeLabel->setToolTip(tip);
        mOutputSizeLabel->move(int(mAfterCaption->x() - mOutputSizeLabel->width() - 4 * mScale), 0);
        mOutputSize = QSize(ow, oh);
        mServices.events.announcePlayerResolutionChanged(mOutputSize);
    }
}

// The models are set up again first, so that the new pipeline is planned with them. The face
// effect is kept and no refresh is requested here.
void NuvrelPlayerWidget::reinitPipeline() {
    mServices.models.reinitImageAi();
    mScaling = createScalingPipeline();
}

// The flag makes the end of the next unfinished refresh load the models even when automatic start
// is off; onPlayerRefreshSlt clears it. The cached results for the present effects are dropped, so
// the picture is computed anew.
void NuvrelPlayerWidget::onRefreshBtnSlt() {
    mUserRefresh = true;
    if (!mPlayer) return;
    mPlayer->RefreshSplit();
    mPlayer->ClearTargetCache(mResource, mScaling, mFace);
}

void NuvrelPlayerWidget::onAiModelChanged(bool) {
    // Resets before asking again, so that a request still running with the former model does not
    // deliver its result.
    resetPlayer();
    playerTryRefresh(true);
}

void NuvrelPlayerWidget::onModelChangedSlt() {
    if (!mResource) return;
    mServices.events.announcePlayerViewRefrush();
}

void NuvrelPlayerWidget::onPlayerLoadSuperAi(std::vector<VideoAIEffect::Operation> models) {
    if (!mResource || !mDialog) return;
    if (mDialog->isHidden()) mDialog->show();
    if (!models.empty()) mDialog->onPlayerLoadSuperAi(models, false);
}

// Starts attaching the models once the dialog reports them loaded. With finish false and load
// false the load was given up: the widget is hidden and the player gets a request without a
// picture. With finish false and load true nothing is done.
void NuvrelPlayerWidget::onModeLoadFinish(bool finish, bool load, bool force) {
    if (finish) {
        if (!mPlayer) return;
        if (mModelThread->isRunning()) {
            // The running load refreshes the current picture when it ends.
            CLogLog1(1, __FILE__, __LINE__, "onModeLoadFinish: a model load is running; its end refreshes");
            return;
        }
        // Remembers which effects the models are being attached to, without keeping them alive. A
        // selection made meanwhile replaces mScaling and mFace, and onLoadMediaInfoSlt sees the
        // difference.
        mLoadingScaling = mScaling;
        mLoadingFace = mFace;
        // The thread reads these while it runs, so they are set only now that it is known to be
        // idle, and before it starts.
        mModelThread->setLoadParams(mScaling, mFace, force);
        mModelThread->setImageSize(mResource ? getImageSize() : PairF(0, 0));
        mModelThread->start(QThread::InheritPriority);
    } else if (!load) {
        if (mDialog) mDialog->setLoadWidgetVisible(false, false);
        if (mPlayer) mPlayer->TryRefresh(nullptr, nullptr, nullptr, mBlocks);
    }
}

void NuvrelPlayerWidget::onLoadMediaInfoSlt(bool finish, ModelError error, bool force) {
    if (finish) {
        // Another picture selected, or the effects rebuilt, while the models were attached: the
        // current effects have none, and a preview of them would fail. They get theirs first.
        if (mLoadingScaling.lock() != mScaling || mLoadingFace.lock() != mFace) {
            CLogLog1(1, __FILE__, __LINE__, "models attached to replaced effects; attaching to the current ones");
            // The end is reported from the run's last line: the thread may not have stopped yet.
            mModelThread->wait();
            onModeLoadFinish(true, true, force);
            return;
        }
        // The full render: unlike the TryRefresh calls it takes a progress callback, and its end
        // comes back through onPlayerRefreshSlt.
        if (mPlayer) mPlayer->Refresh(mResource, mScaling, mFace, mBlocks, &ProgressCallback, this);
        if (mDialog) mDialog->showLoadSuccess(true);
        return;
    }
    mServices.dialogs.showMessage(QString(), tr("Load model failed."),
                                  AppModelServices::getModelErrorText(error, true), {tr("Close")}, -1,
                                  QString(), mServices.dialogs.getMainWindow(), true);
    // After a failed load the dialog's loading state is cleared and the picture is requested
    // again, so the preview does not stay empty.
    if (mDialog) mDialog->clearLoading();
    if (mPlayer) mPlayer->TryRefresh(mResource, mScaling, mFace, mBlocks);
}

// Cancels in one of two ways. A running model load is flagged and its download cancelled, and the
// thread ends by itself. Otherwise the models are already attached, so the idle thread is started
// in stop mode with the player, which keeps the GUI thread free meanwhile.
void NuvrelPlayerWidget::onPlayerCancelSlt() {
    if (mModelThread->isRunning()) {
        mModelThread->cancelRequested = true;
        mModelThread->reportedState = LoadModelStopped;
        if (auto* models = mServices.models.getAIModelManager()) models->cancelDownload(true);
        return;
    }
    mModelThread->player = mPlayer;
    mModelThread->stopMode = true;
    mModelThread->reportedState = LoadModelStopped;
    mModelThread->start(QThread::InheritPriority);
}

void NuvrelPlayerWidget::onLoadModelStopSlt(LoadModelState) {
    if (mPlayer) mPlayer->WaitUntilIdle();
    // Asked for with false, so that once the models have been started the end of this refresh does
    // not begin the automatic load again, which would undo the cancel.
    playerTryRefresh(false);
}

void NuvrelPlayerWidget::onUseLocalModelOnlySlt() {
    reinitPipeline();
}
