/*
 * Runs a frameless translucent window that carries controls on top of other content and cuts its
 * own shape down to the controls showing. The tip and the loading overlay are created on first use
 * and share the lower right corner, so showing one hides the other, and the auto start bar sits
 * beneath them. Child events and layout changes lead to scheduleShape, which queues one applyShape
 * to rebuild the window mask. Loading flows from onPlayerLoadSuperAi through the overlay's signals
 * to the finish and cancel slots, with mLoading keeping the tip away meanwhile. Popup menus are
 * built from a PopupContent tree, and the chosen entry leaves as a signal.
 */
#include "src/windows/mainwindow/PlayDialog.h"

#include <algorithm>

#include <QActionGroup>
#include <QChildEvent>
#include <QCursor>
#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QVector>

#include "src/app/services/AppServices.h"
#include "src/app/settings/CLanguage.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/platform/desktop/CompositingManager.h"
#include "src/windows/mainwindow/CPlayerScaleWidget.h"
#include "src/windows/mainwindow/NuvrelDecodecWidget.h"
#include "src/windows/mainwindow/NuvrelSuperLoadWidget.h"
#include "src/windows/mainwindow/NuvrelSuperTipWidget.h"
#include "src/ui/kit/UIStyle.h"

namespace {

// The size handed to both corner overlays. The auto start bar repeats the 300 as its own width,
// and its left offset of 324 is this width plus the overlays' 24 right margin, so these numbers
// must change together.
constexpr int kOverlayWidth = 300;
constexpr int kOverlayHeight = 188;

// The radius is text for a style sheet and may be fractional: scale 1.5 gives "6", scale 1.1 gives
// "4.4".
QString scaledRadius(double scale) {
    return QString::number(4 * scale, 'g');
}

// The part of a child's rectangle its own mask leaves, in the dialog's coordinates.
QRegion childArea(const QWidget* child) {
    // A widget without a mask reports an empty region, which here means uncut. Intersecting with
    // it unconditionally would erase the child.
    QRegion area(child->rect());
    if (!child->mask().isEmpty()) area &= child->mask();
    return area.translated(child->pos());
}

// Fainter pixels stay out of the footprint: the strip under the "Auto start next time" box is drawn
// at 5/255 to be all but invisible, while the edges of text and rounded corners stay in.
constexpr int kFootprintAlpha = 32;

// The child's pixels that are not faint, as drawn over nothing, in the dialog's coordinates.
QRegion childFootprint(QWidget* child) {
    // An image without width or height would be null and could not be painted on.
    if (child->width() <= 0 || child->height() <= 0) return {};
    QImage drawn(child->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so leftover pixels would count as drawn without
    // this fill.
    drawn.fill(Qt::transparent);
    // Passing only DrawChildren leaves out DrawWindowBackground, which would fill the whole
    // rectangle and make the footprint a plain box.
    child->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    // One rectangle per run of drawn pixels in a row: rows in order and runs from the left are
    // the banded order QRegion::setRects takes.
    QVector<QRect> runs;
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        // There is no step in the loop head because both paths advance x themselves. For a row
        // with alphas 0, 40, 255, 10 the run starts at 1, x stops at 3, and the rectangle is 2
        // wide and 1 high at x = 1.
        for (int x = 0; x < drawn.width();) {
            if (qAlpha(row[x]) < kFootprintAlpha) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < drawn.width() && qAlpha(row[x]) >= kFootprintAlpha) ++x;
            runs.append(QRect(start, y, x - start, 1));
        }
    }
    QRegion footprint;
    footprint.setRects(runs.constData(), static_cast<int>(runs.size()));
    if (!child->mask().isEmpty()) footprint &= child->mask();
    return footprint.translated(child->pos());
}

}  // namespace

// The child controls are created hidden and the settings are read before the signals are
// connected. Creating a child already reaches event() through ChildAdded, which puts the shape
// filter on it.
PlayDialog::PlayDialog(const AppServices& services, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), mServices(services) {
    // Registration lets these types be stored as signal arguments in queued connections, which
    // copy them by type name.
    qRegisterMetaType<PlayRMenuType>("PlayRMenuType");
    qRegisterMetaType<PopupContent>("PopupContent");
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    setWindowState(Qt::WindowActive);
    setAttribute(Qt::WA_MouseTracking);
    setModal(false);

    // Nothing is shown yet: the window takes neither pixels nor pointer until a control shows.
    setMask(controlsShape(true));

    const QString language = CLanguage::getInstance()->getLang();
    mZoomWidget = new CPlayerScaleWidget(mServices, this);
    mZoomWidget->initSize(language == QLatin1String("ja") ? 100 : 88, 52);
    // An explicit hide is needed for each control built here: Qt shows children that were never
    // hidden explicitly together with their parent.
    mZoomWidget->hide();

    mAutoStartBar = new QWidget(this);
    mAutoStartBar->setAttribute(Qt::WA_StyledBackground);
    applyAutoStartStyle();
    mAutoStartBar->hide();
    mAutoStartCheck = new CCheckBox(mAutoStartBar, tr("Auto start next time"), 5);
    mAutoStartCheck->setLangKey(language);
    mAutoStartCheck->initSize(0, 24);
    // Set before checkChange is connected below, so loading the stored value cannot write it back
    // to the setting.
    mAutoStartCheck->setChecked(mServices.settings.view.getNextImageAutoRand());

    // The keys are the entry names that buildMenu looks up and onRightMenuActClick compares; only
    // the values are translated. A name without an entry here gets an empty label.
    mMenuTexts.insert(QStringLiteral("ExportCurrentImage"), tr("Export Image"));
    mMenuTexts.insert(QStringLiteral("Remove Text"), tr("Remove Text"));
    mMenuTexts.insert(QStringLiteral("Clear All Text"), tr("Remove All Text"));

    mDecodeWidget = new NuvrelDecodecWidget(this);
    mDecodeWidget->initSize(100, 100);
    mDecodeWidget->hide();

    connect(mZoomWidget, &CPlayerScaleWidget::PlayerScaleZero, this, [this] { emit sendPlayerScale(100); });
    // With this dialog as the context object, the connection ends when the dialog is destroyed, so
    // the lambda cannot run afterwards.
    connect(mAutoStartCheck, &CCheckBox::checkChange, this,
            [&view = mServices.settings.view](bool checked) { view.setNextImageAutoRand(checked); });
    connect(mZoomWidget, &CPlayerScaleWidget::PlayerScaleChanged, this,
            [this](int v) { emit sendPlayerScale(v); });
    connect(mZoomWidget, &CPlayerScaleWidget::sendPlayerRefreshClick, this, &PlayDialog::sendPlayerRefresh);
    connect(&mServices.events, &AppEvents::sendUpRandFlag, this, &PlayDialog::onUpPlayerRandFlag);
    placeAutoStartCheck();
}

PlayDialog::~PlayDialog() {
    if (mMenu) delete mMenu.data();
    // QDialog's destructor hides the dialog, and the loading overlay with it, once this object's
    // members are gone: the overlay's hide must not reach this dialog's slots then.
    if (mLoadWidget) mLoadWidget->disconnect(this);
}

bool PlayDialog::appLoadingImages() const {
    return mServices.images.isResourceLoading();
}

// The radius is baked into the style sheet text, so this must run again after mScale changes, as
// updateUI does.
void PlayDialog::applyAutoStartStyle() {
    mAutoStartBar->setStyleSheet(QStringLiteral("QWidget {background:rgba(16,16,16,5); border-radius:%1px;}")
                                     .arg(scaledRadius(mScale)));
}

// Sizes the box to its text and centres it in the bar, so the bar's geometry must be set first. At
// scale 1 with a text 120 wide, the width is 14 + 6 + 120 + 2 = 142, and in a bar of 300 the box
// goes to x = 79.
void PlayDialog::placeAutoStartCheck() {
    // The check box keeps the width of its text (its design width is open).
    QFont font(fontFamily(mAutoStartCheck->getLangKey()));
    // QFont accepts only pixel sizes above zero, hence the floor of 1 for very small scales.
    font.setPixelSize(std::max(1, scaledLength(mAutoStartCheck->getFontSize(), mScale)));
    const int indicator = std::min(mAutoStartCheck->height(), scaledLength(14, mScale));
    mAutoStartCheck->resize(
        indicator + scaledLength(6, mScale) + getTextWidth(font, mAutoStartCheck->getText()) + 2,
        mAutoStartCheck->height());
    mAutoStartCheck->move((mAutoStartBar->width() - mAutoStartCheck->width()) / 2, scaledLength(4, mScale));
    // The box is a child of the bar, not of the dialog, so the event filter does not see it move.
    // Without this call its footprint could stay out of date.
    scheduleShape();
}

// Collects the area of the direct children that are not hidden. With compositing a child counts
// with its whole area; otherwise only its clearly drawn pixels count, as faint ones cannot blend
// with what lies behind the window.
QRegion PlayDialog::controlsShape(bool composited) const {
    QRegion shape;
    for (QObject* object : children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Child windows such as menus have their own surface and do not belong to this shape.
        // isHidden is used rather than isVisible so that children count even before the dialog
        // itself is on screen.
        if (!child || child->isWindow() || child->isHidden()) continue;
        shape += composited ? childArea(child) : childFootprint(child);
    }
    // An empty region would remove the shape, giving the window back its whole rectangle.
    return shape.isEmpty() ? QRegion(-1, -1, 1, 1) : shape;
}

// Merges any number of requests into one rebuild. layoutOverlays alone can move several children,
// and the queued call runs after they have all settled.
void PlayDialog::scheduleShape() {
    if (mShapePending) return;
    mShapePending = true;
    QMetaObject::invokeMethod(this, &PlayDialog::applyShape, Qt::QueuedConnection);
}

void PlayDialog::applyShape() {
    // Cleared before the work, so a change triggered while the children are rendered or the mask
    // is set can queue another pass.
    mShapePending = false;
    // The compositor is asked on each rebuild, so one that starts or stops is taken into account
    // at the next shape change.
    setMask(controlsShape(CompositingManager::isRunning()));
}

// Reads the overlay's position and height, so the overlay must be moved first. At scale 1 in a
// dialog 600 high, an overlay 188 high sits at y = 324, ends at 512, and the bar goes to 514.
void PlayDialog::placeAutoStartBarUnder(QWidget* overlay) {
    const double s = mScale;
    mAutoStartBar->setGeometry(width() - scaledLength(324, s),
                               overlay->y() + overlay->height() + scaledLength(2, s), scaledLength(300, s),
                               scaledLength(28, s));
    placeAutoStartCheck();
}

// Places everything from the lower right corner, except the decode widget, which is centred. The
// zoom, bar and decode widgets are used without a null check, so they must exist before the first
// resize.
void PlayDialog::layoutOverlays() {
    const double s = mScale;
    const int W = width();
    const int H = height();
    // Either pointer may still be null, since the overlays are created on demand. The casts give
    // the list a single element type.
    for (QWidget* overlay : {static_cast<QWidget*>(mTipWidget), static_cast<QWidget*>(mLoadWidget)}) {
        if (overlay)
            overlay->move(W - overlay->width() - scaledLength(24, s),
                          H - overlay->height() - scaledLength(88, s));
    }
    mZoomWidget->move(W - mZoomWidget->width() - scaledLength(20, s),
                      H - mZoomWidget->height() - scaledLength(12, s));
    // The offset 86 is the overlays' bottom margin of 88 less the gap of 2, so the bar lands in
    // the same place as placeAutoStartBarUnder puts it, with or without an overlay.
    mAutoStartBar->setGeometry(W - scaledLength(324, s), H - scaledLength(86, s), scaledLength(300, s),
                               scaledLength(28, s));
    placeAutoStartCheck();
    mDecodeWidget->move((W - mDecodeWidget->width()) / 2, (H - mDecodeWidget->height()) / 2);
}

// Shows the loading overlay and starts loading the given operations; an empty list only shows the
// overlay. The force flag is kept until onPlayerLoadSuperFinish passes it on with the result.
void PlayDialog::onPlayerLoadSuperAi(std::vector<VideoAIEffect::Operation> modelKeys, bool force) {
    mLoadForce = force;
    if (!mLoadWidget) {
        mLoadWidget = new NuvrelSuperLoadWidget(mServices, this);
        mLoadWidget->initSize(kOverlayWidth, kOverlayHeight);
        mLoadWidget->updateUI(mScale);
        connect(mLoadWidget, &NuvrelSuperLoadWidget::sendLoadFinish, this,
                &PlayDialog::onPlayerLoadSuperFinish);
        connect(mLoadWidget, &NuvrelSuperLoadWidget::sendLoadCancel, this,
                &PlayDialog::onPlayerLoadSuperCancel);
        connect(mLoadWidget, &NuvrelSuperLoadWidget::sendUseLocalModelOnlyChanged, this,
                &PlayDialog::sendUseLocalModelOnly);
        connect(mLoadWidget, &NuvrelSuperLoadWidget::sendLoadWidgetState, this,
                &PlayDialog::onLoadModelStateSlt);
    }
    if (mTipWidget && mTipWidget->isVisible()) mTipWidget->hide();
    // Set before the start, so that a finish or cancel reported during startLoadModels is not
    // overwritten afterwards.
    mLoading = true;
    if (!modelKeys.empty()) mLoadWidget->startLoadModels(std::move(modelKeys));

    const double s = mScale;
    mLoadWidget->setStyleSheet(
        QStringLiteral("NuvrelSuperLoadWidget {background:rgba(16,16,16,229); border-radius:%1px;}")
            .arg(scaledRadius(s)));
    mLoadWidget->move(width() - mLoadWidget->width() - scaledLength(24, s),
                      height() - mLoadWidget->height() - scaledLength(88, s));
    mLoadWidget->show();
    mLoadWidget->raise();

    placeAutoStartBarUnder(mLoadWidget);
    mAutoStartBar->show();
    mAutoStartCheck->setChecked(mServices.settings.view.getNextImageAutoRand());
    mZoomWidget->setEnabled(false);
}

void PlayDialog::onPlayerLoadSuperFinish(bool finish, bool local) {
    // Cleared before the signal goes out: a receiver that calls showTip directly would otherwise
    // be turned away.
    mLoading = false;
    emit sendModelLoadFinish(finish, local, mLoadForce);
}

void PlayDialog::onPlayerLoadSuperCancel() {
    mLoading = false;
    mLoadWidget->setLoadState(0);
    emit sendLoacCancel();
}

// A true state means busy, so the zoom control gets the opposite value.
void PlayDialog::onLoadModelStateSlt(bool state) {
    mZoomWidget->setEnabled(!state);
    emit sendLoadModeState(state);
}

// Returns true only when loading is under way and the request was ignored. Both a shown and a
// hidden tip return false, so the result does not tell whether the tip is visible.
bool PlayDialog::showTip(bool show) {
    if (mLoading) return true;
    if (!show) {
        if (mTipWidget && mTipWidget->isVisible()) {
            mTipWidget->hide();
            if (mAutoStartBar->isVisible()) mAutoStartBar->hide();
        }
        return false;
    }
    if (!mTipWidget) {
        mTipWidget = new NuvrelSuperTipWidget(mServices, this);
        mTipWidget->initSize(kOverlayWidth, kOverlayHeight);
        mTipWidget->updateUI(mScale);
        connect(mTipWidget, &NuvrelSuperTipWidget::sendUseLocalModelOnlyChanged, this,
                &PlayDialog::sendUseLocalModelOnly);
    }
    const double s = mScale;
    mTipWidget->setStyleSheet(
        QStringLiteral("NuvrelSuperTipWidget {background:rgba(16,16,16,230); border-radius:%1px;}")
            .arg(scaledRadius(s)));
    mTipWidget->move(width() - mTipWidget->width() - scaledLength(24, s),
                     height() - mTipWidget->height() - scaledLength(88, s));
    // The tip takes over the overlay's corner. State 0 also keeps a later showInferenceFailed from
    // bringing the hidden overlay back.
    if (mLoadWidget) {
        mLoadWidget->setLoadState(0);
        if (mLoadWidget->isVisible()) mLoadWidget->hide();
    }
    mTipWidget->showTip();
    placeAutoStartBarUnder(mTipWidget);
    mAutoStartBar->show();
    mAutoStartCheck->setChecked(mServices.settings.view.getNextImageAutoRand());
    return false;
}

bool PlayDialog::isTipVisible() const {
    return mTipWidget && mTipWidget->isVisible();
}

// When hiding, a completed run whose state is not 0 moves to state 5 instead of being hidden here:
// state 4 becomes 5, while state 0 just hides. If no overlay was ever created, a show request only
// removes the tip.
void PlayDialog::setLoadWidgetVisible(bool show, bool completed) {
    if (mLoadWidget) {
        if (show) {
            mLoadWidget->show();
            mLoading = true;
            placeAutoStartBarUnder(mLoadWidget);
            mAutoStartBar->show();
            mAutoStartCheck->setChecked(mServices.settings.view.getNextImageAutoRand());
        } else {
            if (mLoadWidget->getLoadState() != 0 && completed)
                mLoadWidget->setLoadState(5);
            else
                mLoadWidget->hide();
            mLoading = false;
            // The bar is shared with the tip, so it stays while the tip is up.
            if (mAutoStartBar->isVisible() && !isTipVisible()) mAutoStartBar->hide();
        }
        return;
    }
    if (show && !mLoading && isTipVisible()) {
        mTipWidget->hide();
        if (mAutoStartBar->isVisible()) mAutoStartBar->hide();
    }
}

void PlayDialog::showInferenceFailed() {
    if (!mLoadWidget) return;
    // State 0 means idle after a failure or cancel, so the overlay is not reopened then. The test
    // must come before state 6 is set, which would make it pass every time.
    if (mLoadWidget->isHidden() && mLoadWidget->getLoadState() != 0) mLoadWidget->show();
    mLoadWidget->setLoadState(6);
}

// The overlay takes a bool here, so any value other than zero counts as true.
void PlayDialog::showLoadSuccess(int value) {
    if (mLoadWidget) mLoadWidget->showLoadSuccess(value);
}

void PlayDialog::setInferenceProgress(double progress) {
    if (mLoadWidget) mLoadWidget->setInferenceProgress(progress);
}

void PlayDialog::stopLoad() {
    if (mLoadWidget) mLoadWidget->stopLoadThread();
}

// A hidden overlay reads as 0 whatever state it holds, so callers cannot tell idle from hidden.
int PlayDialog::getLoadState() const {
    return mLoadWidget && mLoadWidget->isVisible() ? mLoadWidget->getLoadState() : 0;
}

void PlayDialog::showDecodeWidget(bool show) {
    if (show) {
        if (isTipVisible()) mTipWidget->hide();
        if (mAutoStartBar->isVisible()) mAutoStartBar->hide();
        // The signal and the zoom lock follow only a real change, so repeated show requests send
        // nothing more. The tip and the bar hidden above are not restored when the decode widget
        // goes away.
        if (mDecodeWidget->isHidden()) {
            mDecodeWidget->show();
            mZoomWidget->setEnabled(false);
            emit sendLoadModeState(true);
        }
        return;
    }
    if (mDecodeWidget->isVisible()) {
        mDecodeWidget->hide();
        mZoomWidget->setEnabled(true);
        emit sendLoadModeState(false);
    }
}

void PlayDialog::setZoomPercent(double percent) {
    // The cast drops the fraction: 66.7 becomes 66.
    mZoomWidget->setScale(static_cast<int>(percent), true);
    if (mZoomWanted && !appLoadingImages()) mZoomWidget->show();
}

void PlayDialog::setZoomVisible(bool visible) {
    // While images load, the request is dropped entirely: mZoomWanted keeps its earlier value, so
    // setZoomPercent later acts on the older wish.
    if (appLoadingImages()) return;
    mZoomWidget->setVisible(visible);
    mZoomWanted = visible;
}

void PlayDialog::onUpPlayerRandFlag() {
    mAutoStartCheck->setChecked(mServices.settings.view.getNextImageAutoRand());
    if (mTipWidget && mTipWidget->syncUseLocalModelOnly()) emit sendUseLocalModelOnly();
}

bool PlayDialog::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::KeyPress:
            emit sendDialogKeyEvent(static_cast<QKeyEvent*>(e)->key());
            // Consuming the key keeps QDialog from handling it, so Escape does not close the
            // window; the receiver of the signal decides what a key does.
            return true;
        case QEvent::ChildAdded:
            // Every control placed on the dialog reshapes the window when it shows, hides or moves.
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child()))
                child->installEventFilter(this);
            break;
        case QEvent::Resize:
            layoutOverlays();
            scheduleShape();
            break;
        case QEvent::Show:
            if (mZoomWidget && !appLoadingImages()) mZoomWidget->show();
            scheduleShape();
            break;
        case QEvent::Hide:
            // The explicit hide keeps the zoom control from returning by itself with the dialog;
            // the Show case brings it back unless images are loading.
            if (mZoomWidget) mZoomWidget->hide();
            break;
        default:
            break;
    }
    return QDialog::event(e);
}

bool PlayDialog::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            // A child moved to another parent keeps this filter, so its parent is checked. The
            // filter runs before the child handles the event, which is one more reason to queue
            // the rebuild.
            if (watched->parent() == this) scheduleShape();
            break;
        default:
            break;
    }
    return QDialog::eventFilter(watched, e);
}

// The order matters: the style and layout code read mScale, and layoutOverlays positions the
// children by the sizes they have after their own updates.
void PlayDialog::updateUI(double scale) {
    mScale = scale;
    if (mTipWidget) mTipWidget->updateUI(scale);
    if (mLoadWidget) mLoadWidget->updateUI(scale);
    mZoomWidget->updateUI(scale);
    mDecodeWidget->updateUI(scale);
    mAutoStartCheck->updateUI(scale);
    applyAutoStartStyle();
    layoutOverlays();
}

// Without a given menu it creates a root and returns it. With one it fills that menu and returns
// it, and the caller attaches it, which is how nested levels recurse. An unnamed or
// "GLViewportCtrl" entry is a mere container whose children go straight into the menu.
QMenu* PlayDialog::buildMenu(const PopupContent& content, QMenu* menu) {
    QMenu* root = menu;
    if (!root) UIStyle::getInstance()->createMenu(&root, mScale, QStringLiteral("base"));
    auto makeAction = [this, root](const PopupContent& entry) {
        const QString name = QString::fromStdString(entry.name);
        auto* action = new QAction(mMenuTexts.value(name), root);
        action->setData(name);
        // An id of 2 marks a plain command. Other ids make the entry checkable, and only 0 starts
        // checked.
        if (entry.id != 2) {
            action->setCheckable(true);
            action->setChecked(entry.id == 0);
        }
        return action;
    };
    if (content.name.empty() || content.name == "GLViewportCtrl") {
        // Parented to the menu so that every replaced menu takes its group along.
        auto* group = new QActionGroup(root);
        group->setExclusive(content.grouped);
        for (const PopupContent& child : content.children) {
            if (child.name.empty()) {
                QMenu* sub = buildMenu(child, nullptr);
                // The flags are passed again because setParent with a parent alone clears the
                // window flags, turning the popup into an embedded child widget.
                sub->setParent(root, sub->windowFlags());
                root->addMenu(sub);
                continue;
            }
            QAction* action = makeAction(child);
            action->setEnabled(child.flag != 0);
            if (content.grouped) group->addAction(action);
            root->addAction(action);
        }
        return root;
    }
    if (content.children.empty()) {
        root->addAction(makeAction(content));
        return root;
    }
    // A named entry with children: its own submenu (the given one when filling a nested level).
    QMenu* sub = menu ? menu : new QMenu(mMenuTexts.value(QString::fromStdString(content.name)), root);
    auto* group = new QActionGroup(sub);
    // The group starts non-exclusive and becomes exclusive with the first grouped child. Only
    // grouped children join it, so the others toggle independently.
    group->setExclusive(false);
    for (const PopupContent& child : content.children) {
        if (!child.children.empty()) {
            auto* nested = new QMenu(mMenuTexts.value(QString::fromStdString(child.name)), sub);
            buildMenu(child, nested);
            sub->addMenu(nested);
            continue;
        }
        QAction* action = makeAction(child);
        // makeAction parents the action to the root; moving it to the submenu ties its lifetime to
        // the menu that shows it.
        action->setParent(sub);
        if (child.grouped) {
            group->setExclusive(true);
            group->addAction(action);
        }
        sub->addAction(action);
    }
    if (menu) return sub;
    root->addMenu(sub);
    return root;
}

void PlayDialog::onPlayerPopMenuSlt(PopupContent popContent) {
    // Deletion is deferred because the old menu may still be on the call stack, for example while
    // delivering its triggered signal.
    if (mMenu) mMenu->deleteLater();
    mMenu = buildMenu(popContent, nullptr);
    // One connection on the root is enough, as QMenu also emits triggered for actions in its
    // submenus.
    connect(mMenu, &QMenu::triggered, this, &PlayDialog::onRightMenuActClick);
    // popup returns at once, unlike exec, so the menu has to live on in mMenu.
    mMenu->popup(QCursor::pos());
}

void PlayDialog::onRightMenuActClick(QAction* act) {
    if (!act) return;
    // Compares the name stored by makeAction, since the visible text is translated. Names not
    // listed below send nothing.
    const QString name = act->data().toString();
    if (name == QLatin1String("ExportCurrentImage"))
        emit sendPlayerRMenuEvent(ExportCurrentImage);
    else if (name == QLatin1String("Remove Text"))
        emit sendPlayerRMenuEvent(RemoveText);
    else if (name == QLatin1String("Clear All Text"))
        emit sendPlayerRMenuEvent(ClearAllText);
}
