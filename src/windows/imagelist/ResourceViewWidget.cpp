/*
 * Hosts the graphics view, its scene and the two arrow buttons, and translates between them. Arrow
 * presses become page or continuous scrolling in the scene, while the scene reports back which
 * arrows to show and enable. Menu requests from the scene are forwarded as this widget's own
 * signals, and the owner answers them by calling the removal and selection methods. The scene gets
 * its resource manager at the first show that finds one.
 */
#include "src/windows/imagelist/ResourceViewWidget.h"

#include <QEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

#include "src/app/services/AppServices.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/LocalResourceManager.h"
#include "src/windows/imagelist/CLocalResScene.h"
#include "src/windows/imagelist/ResHorMoveButton.h"

ResourceViewWidget::ResourceViewWidget(const AppServices& services, QWidget* parent)
    : QWidget(parent), mServices(services) {
    mLeft = new ResHorMoveButton(this, QStringLiteral("left"), QStringLiteral("arrow_left"), false);
    mRight = new ResHorMoveButton(this, QStringLiteral("right"), QStringLiteral("arrow_right"), true);
    // Both arrows share one set of slots, which tell them apart by sender(). They stay hidden
    // until the scene reports through onArrowState() that they are needed.
    for (ResHorMoveButton* button : {mLeft, mRight}) {
        button->initSize(19, 126);
        button->hide();
        connect(button, &CBaseButton::pressed, this, &ResourceViewWidget::onLeftRBtnPress);
        connect(button, &CBaseButton::released, this, &ResourceViewWidget::onLeftRBtnRelease);
    }
    mHoldTimer = new QTimer(this);
    // A press held this long turns from a page step into continuous scrolling.
    mHoldTimer->setInterval(300);
    connect(mHoldTimer, &QTimer::timeout, this, &ResourceViewWidget::onHoldTimeout);

    mView = new QGraphicsView(this);
    mView->setStyleSheet(
        QStringLiteral("QGraphicsView {background: transparent; border:0px; padding: 0px;}"));
    // The built-in scroll bars are off because the scene scrolls through the two sliders given to
    // it below.
    mView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The sliders are children of the view, which owns them and shows them on top of itself; the
    // scene only keeps guarded pointers to them.
    auto* verSlider = new QSlider(Qt::Vertical, mView);
    auto* horSlider = new QSlider(Qt::Horizontal, mView);
    mScene = new CLocalResScene(mServices, this);
    mScene->setVerSlider(verSlider);
    mScene->setHorSlider(horSlider);
    mView->setScene(mScene);
    // The view was created after the arrows and would otherwise be stacked above them.
    mLeft->raise();
    mRight->raise();

    setStyleSheet(QStringLiteral("ResourceViewWidget {background: rgb(61,62,63);}"));
    // The widget filters its own events: painting and child layout are handled in eventFilter().
    installEventFilter(this);
    connect(mScene, &CLocalResScene::sendHorLRBtnState, this, &ResourceViewWidget::onArrowState);
    connect(mScene, &CResourceScene::sig_screneSelectItem, this,
            &ResourceViewWidget::onSceneSelectChangedSlt);
    connect(mScene, &CResourceScene::sig_upScrene, this, &ResourceViewWidget::onUpScreneSlt);
    connect(mScene, &CResourceScene::sig_sendClearSelectRes, this,
            &ResourceViewWidget::sig_sendDeleteSelectRes);
    connect(mScene, &CResourceScene::sig_sendClearUnSelectRes, this,
            &ResourceViewWidget::sig_sendDeleteUnSelectRes);
    connect(mScene, &CResourceScene::sig_sendClearAllRes, this, &ResourceViewWidget::sig_sendDelectAllRes);
    connect(mScene, &CResourceScene::sig_sendSelectAllRes, this, &ResourceViewWidget::sig_sendSelectAllRes);
    connect(this, &ResourceViewWidget::sendSelectResource, mScene, &CLocalResScene::onSelectResourceSlt);
    // The add tile asks for the file dialog; queued, so that the dialog runs after the click is over.
    connect(
        mScene, &CResourceScene::sig_openImageFiles, this,
        [this](const CellPtr& folder) {
            // A cell that is not a folder casts to null, the same value as a request for the list
            // root.
            mServices.images.openImageFiles(std::dynamic_pointer_cast<LocalResourceFolder>(folder));
        },
        Qt::QueuedConnection);
    // The list's manager is taken at the first show: a main window is built while start-up still
    // loads (the manager, the sample pictures), and shown only once that is over.
}

// Without a manager this returns with mInitAtShow still set, so a later show tries again. The
// scene is given the manager before the root folder taken from it.
void ResourceViewWidget::initResourceView() {
    mScene->resetFilter();
    auto manager = mServices.images.getLocalResourceManager();
    if (!manager) return;
    mInitAtShow = false;
    mScene->setResourceManager(manager);
    mScene->initRootFolder(manager->GetRootFolder());
}

void ResourceViewWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (mInitAtShow && mServices.images.getLocalResourceManager()) initResourceView();
}

// Draws the style sheet background, which a plain QWidget subclass does not paint by itself, and
// lays out the children on each resize.
bool ResourceViewWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this) {
        if (event->type() == QEvent::Paint) {
            QStyleOption option;
            option.initFrom(this);
            QPainter painter(this);
            style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
        } else if (event->type() == QEvent::Resize) {
            layoutChildren();
        }
    }
    // The base filter returns false, so the event still reaches the widget's normal handling.
    return QObject::eventFilter(watched, event);
}

// In the collapsed layout with arrows showing, the view gives up a strip of 20 scaled pixels on
// either side: at scale 1.5 and width 600 it starts at 30 and is 540 wide. Otherwise it takes the
// whole area, also while the window is hidden, since isVisible() is false then.
void ResourceViewWidget::layoutChildren() {
    const int y = (height() - mLeft->height()) / 2;
    mLeft->move(0, y);
    mRight->move(width() - mRight->width(), y);
    if (!mScene->listExpanded() && mLeft->isVisible())
        mView->setGeometry(static_cast<int>(20 * mScale), 0, static_cast<int>(width() - 40 * mScale),
                           height());
    else
        mView->setGeometry(0, 0, width(), height());
    // The scene is sized from the view, so this must follow the setGeometry() calls above.
    if (mScene) mScene->resizeScene(QRectF(0, 0, mView->width(), mView->height()));
}

CellPtr ResourceViewWidget::getCurrentCell() const {
    return mScene ? mScene->getFolderCell() : nullptr;
}

void ResourceViewWidget::removeSelectedRes() {
    mScene->removeSelected();
}

void ResourceViewWidget::removeAllRes() {
    if (isEnabled() && mView->isEnabled()) mScene->removeAll();
}

void ResourceViewWidget::selectAllRes() {
    if (isEnabled() && mView->isEnabled()) mScene->selectAll();
}

// Disabling notes which arrows were enabled, and enabling restores just those: an arrow already
// off because the list is at that end stays off. Drops are locked out too, and an open context
// menu is closed.
void ResourceViewWidget::setViewEnabled(bool enable) {
    mView->setEnabled(enable);
    if (!enable) {
        mLeftEnabled = mLeft->isEnabled();
        mRightEnabled = mRight->isEnabled();
        if (mLeftEnabled) mLeft->setBtnDisable(true);
        if (mRightEnabled) mRight->setBtnDisable(true);
        mScene->setDropLock(true);
        mScene->closeContextMenu();
    } else {
        if (mRightEnabled) mRight->setBtnDisable(false);
        if (mLeftEnabled) mLeft->setBtnDisable(false);
        mScene->setDropLock(false);
    }
}

void ResourceViewWidget::updateUI(const double& scale) {
    mScale = scale;
    mLeft->updateUI(scale);
    mRight->updateUI(scale);
    mScene->setScale(scale);
}

// The width goes to the settings as well as to the scene, so the stored value matches what is
// shown.
void ResourceViewWidget::setItemZoom(int width) {
    mServices.settings.view.setResWidth(width);
    mScene->setItemZoom(width);
}

void ResourceViewWidget::onSceneSelectChangedSlt(QList<CellPtr>) {}

void ResourceViewWidget::onUpScreneSlt() {
    if (mView) mView->viewport()->update();
}

// mPressedArrow is 0 for the left arrow, 1 for the right and -1 for none. It relies on sender(),
// so this has to run as a slot of the buttons.
void ResourceViewWidget::onLeftRBtnPress() {
    mPressedArrow = sender() == mLeft ? 0 : 1;
    mHoldFired = false;
    if (!mHoldTimer->isActive()) mHoldTimer->start();
}

// The timer repeats, so the scroll request is renewed every 300 ms while the arrow is held.
void ResourceViewWidget::onHoldTimeout() {
    if (mPressedArrow < 0) return;
    mScene->scrollToEnd(mPressedArrow == 0, false);
    mHoldFired = true;
}

// A release at 200 ms comes before the first timeout and scrolls one page; a release at 700 ms
// follows two timeouts and only stops the running scroll. The stop is sent first, so that a page
// step does not start on top of it.
void ResourceViewWidget::onLeftRBtnRelease() {
    if (mHoldTimer->isActive()) mHoldTimer->stop();
    if (mPressedArrow >= 0) {
        mScene->scrollToEnd(mPressedArrow == 0, true);
        if (!mHoldFired) mScene->scrollPage(mPressedArrow == 0);
    }
    // With no arrow marked, a stray release or timeout does nothing.
    mPressedArrow = -1;
}

void ResourceViewWidget::onArrowState(bool visibel, bool leftEnabled, bool rightEnabled) {
    if (visibel != mLeft->isVisible()) {
        mLeft->setVisible(visibel);
        mRight->setVisible(visibel);
        // Has to come after setVisible(), since the layout reads the arrow's visibility to decide
        // on the side strips.
        layoutChildren();
    }
    if (!visibel) return;
    mLeft->setBtnDisable(!leftEnabled);
    // At the end of the list there is nothing left to repeat. mPressedArrow stays set, so the
    // release still sends its stop to the scene.
    if (!leftEnabled && mPressedArrow == 0 && mHoldTimer->isActive()) mHoldTimer->stop();
    mRight->setBtnDisable(!rightEnabled);
    if (!rightEnabled && mPressedArrow == 1 && mHoldTimer->isActive()) mHoldTimer->stop();
}
