/*
 * Wires the bar's controls to signals and to the shared services, and lays them out by hand.
 * Import choices are queued towards the image service, and a change of list mode is stored in the
 * window state and the settings before it is announced. An event filter on the top line turns
 * mouse events into pressed, moved and released reports, with mPressed marking a drag in progress.
 * Positions are design pixels times mScale, so updateUI rescales the children first and then runs
 * the layout again.
 */
#include "src/windows/mainwindow/NuvrelBtmWidget.h"

#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include "src/app/services/AppServices.h"
#include "src/app/settings/CLanguage.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CSvgWidget.h"
#include "src/platform/component/CTextSvgButton.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/CResModeWidget.h"
#include "src/ui/kit/ImporActWidget.h"
#include "src/windows/mainwindow/NuvelResMenuWidget.h"
#include "src/windows/imagelist/CResSlider.h"
#include "src/ui/kit/UIStyle.h"

// Initial values are set before the connections at the end, so building the bar reports nothing
// through its own signals.
NuvrelBtmWidget::NuvrelBtmWidget(const AppServices& services, QWidget* parent)
    : UpdateInterfaceWidget(parent), mServices(services) {
    setStyleSheet(QStringLiteral("QWidget {background:rgb(38,38,38);}"));

    mAddButton = new CTextSvgButton(this, QStringLiteral("reswidget/add"), tr("Add"));
    mAddButton->setBtnLangKey(CLanguage::getInstance()->getLang());
    mAddButton->setBtnBgTrans(true, true);
    mAddButton->setPngPlace(0);
    mAddButton->initTextSvgHeight(24, false);
    mAddButton->setBtnTextColor(QColor(210, 210, 210), QColor(255, 189, 0), QColor(170, 126, 0),
                                QColor(96, 96, 96));
    QFont addFont;
    addFont.setPixelSize(12);
    // The button is the text width at 12 pixels plus 44, but at least 64: a text 30 wide gives 74,
    // a text 10 wide gives 64.
    mAddButton->initSize(qMax(64, QFontMetrics(addFont).horizontalAdvance(tr("Add")) + 44), 24);

    UIStyle::getInstance()->createMenu(&mImportMenu, 1.0, QStringLiteral("base"));
    // The window flags are passed on because setParent with a parent alone clears them, and the
    // menu would then become an embedded child instead of a popup. The bar owns the menu from here
    // on.
    mImportMenu->setParent(this, mImportMenu->windowFlags());
    QFont font;
    font.setPixelSize(12);
    const QString addImages = tr("Add Images");
    const QString addFolder = tr("Add Folder");
    // One width is computed from both texts and given to both rows, so a longer translation of
    // either one widens the two alike.
    const int textWidth = getTextGroupWidth(font, {addImages, addFolder}) + 4;
    auto* images = new ImporActWidget(mImportMenu, QStringLiteral(":/res/svg/reswidget/addpic_nor.svg"),
                                      addImages, textWidth);
    // The numbers 0 and 1 stored on the rows are what onImportMenuTig switches on; the two places
    // must agree.
    images->setData(0);
    images->setText(addImages);
    auto* folder = new ImporActWidget(mImportMenu, QStringLiteral(":/res/svg/reswidget/addfolder_nor.svg"),
                                      addFolder, textWidth);
    folder->setData(1);
    folder->setText(addFolder);
    mImportMenu->addAction(images);
    mImportMenu->addAction(folder);

    mSplitLine = new CSplitLine(this, 2, false);
    mSplitLine->setSplitColors({QColor(13, 85, 166), QColor(13, 85, 166)});
    mSplitLine->setStyleSheet(QStringLiteral("background:rgb(38,38,38);"));
    mSplitLine->setCursor(Qt::SizeVerCursor);

    mZoomIcon = new CSvgWidget(this, QStringLiteral(":/res/svg/reswidget/icoScale.svg"));
    mZoomSlider = new CResSlider(this);
    mZoomSlider->initSize(164, 28);
    mZoomSlider->setPageStep(1);
    mZoomSlider->setRange(60, 140);
    mZoomSlider->setValue(mServices.settings.view.getResWidth());
    mZoomSlider->setBgColor(QColor(20, 20, 20));
    // The zoom controls start in the state that onResExpandBtnSlt later maintains: visible only in
    // the expanded list mode.
    const bool expanded = mServices.window.getListExpanded();
    mZoomIcon->setVisible(expanded);
    mZoomSlider->setVisible(expanded);

    mModeSwitch = new CResModeWidget(this);
    mModeSwitch->initSize(108, 30);
    mSeparator = new CSvgWidget(this, QStringLiteral(":/res/svg/reswidget/line.svg"));
    mFolderHead = new NuvelResMenuWidget(mServices, this);
    mFolderHead->initSize(320, 30);
    mDeleteButton = new CSvgButton(this);
    mDeleteButton->setImagePrefixName(QStringLiteral("reswidget/delete"));
    mDeleteButton->initSize(24, 24);
    mDeleteButton->setToolTip(tr("Remove Selected"));
    // Disabled until sendDelResEnabeld reports otherwise through onDelResBtnEnabled.
    mDeleteButton->setEnabled(false);

    connect(mModeSwitch, &CResModeWidget::sendResModeChanged, this, &NuvrelBtmWidget::onResExpandBtnSlt);
    connect(mDeleteButton, &CBaseButton::clicked, this, &NuvrelBtmWidget::sig_deleteSelectRes);
    connect(mAddButton, &CBaseButton::clicked, this, &NuvrelBtmWidget::onImportBtnClick);
    // The slider reports a double and the bar's signal carries an int, so the fraction is cut off:
    // 99.9 is sent as 99.
    connect(mZoomSlider, &CBaseSlider::valueChanged, this,
            [this](double value) { emit sig_zoomValueChanged(static_cast<int>(value)); });
    connect(mImportMenu, &QMenu::triggered, this, &NuvrelBtmWidget::onImportMenuTig);
    connect(&mServices.events, &AppEvents::sendDelResEnabeld, this, &NuvrelBtmWidget::onDelResBtnEnabled);
    // The filter lets the bar follow drags on the line without a subclass of CSplitLine.
    mSplitLine->installEventFilter(this);
}

// The top-level window is looked up on show because the bar may be built before it is placed in
// its final window. Showing it again in the same window installs nothing new.
void NuvrelBtmWidget::showEvent(QShowEvent* event) {
    UpdateInterfaceWidget::showEvent(event);
    // A modal dialog blocks the whole window: the window hears it, so the bar listens there.
    if (QWidget* top = window(); top && top != mWatchedWindow) {
        // mWatchedWindow is a QPointer, so a window destroyed in the meantime reads as null and is
        // skipped here.
        if (mWatchedWindow) mWatchedWindow->removeEventFilter(this);
        mWatchedWindow = top;
        top->installEventFilter(this);
    }
}

// Watches two objects: the split line for the drag, and the top-level window for being blocked. It
// consumes nothing itself; the base class decides what is returned.
bool NuvrelBtmWidget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool onLine = watched == mSplitLine;
    // Once a dialog blocks the window, the mouse release may not reach the line, so the drag is
    // ended here. Clearing mPressed first means a second blocked event, or a late release, sends
    // no second BtLineReleased.
    if (type == QEvent::WindowBlocked && (onLine || watched == mWatchedWindow)) {
        if (mPressed) {
            mPressed = false;
            emit sendResLineState(BtLineReleased, 0);
        }
    } else if (onLine) {
        if (type == QEvent::MouseButtonPress) {
            mPressed = true;
            // The cursor position is a fallback for an event that is not a QMouseEvent. Global
            // coordinates are needed because the line itself can move while it is dragged, which
            // would shift local ones.
            mPressPoint = QCursor::pos();
            if (auto* mouse = dynamic_cast<QMouseEvent*>(event))
                mPressPoint = mouse->globalPosition().toPoint();
            emit sendResLineState(BtLinePressed, 0);
        } else if (type == QEvent::MouseButtonRelease) {
            // A release counts only while a drag is on, so each reported press is matched by at
            // most one report of release.
            if (mPressed) {
                mPressed = false;
                emit sendResLineState(BtLineReleased, 0);
            }
        } else if (type == QEvent::MouseMove && mPressed) {
            QPoint at = QCursor::pos();
            if (auto* mouse = dynamic_cast<QMouseEvent*>(event)) at = mouse->globalPosition().toPoint();
            // The distance runs from the press point, not from the last move: pressed at y 500,
            // the mouse at 480 sends -20 and then at 470 sends -30. A receiver must therefore not
            // add the values up.
            emit sendResLineState(BtLineMoved, at.y() - mPressPoint.y());
        }
    }
    return UpdateInterfaceWidget::eventFilter(watched, event);
}

void NuvrelBtmWidget::onImportBtnClick() {
    // The button's position is in the bar's coordinates, so the menu opens at its lower left
    // corner. popup returns at once; the choice arrives through the triggered signal.
    mImportMenu->popup(mapToGlobal(QPoint(mAddButton->x(), mAddButton->y() + mAddButton->height())));
}

void NuvrelBtmWidget::onImportMenuTig(QAction* action) {
    if (!action) return;
    const QVariant data = action->data();
    // An invalid QVariant converts to 0, so without this check an action that carries no data
    // would be taken for "Add Images".
    if (!data.isValid()) return;
    // The dialogs run after the menu has closed.
    switch (data.toInt()) {
        case 0:
            // The queued call runs from the event loop of the thread that owns the events object
            // and is dropped if that object is destroyed first. The current folder is read when
            // the call runs, not at the moment of the click.
            QMetaObject::invokeMethod(
                &mServices.events,
                [images = &mServices.images] { images->openImageFiles(images->getCurrentFolder()); },
                Qt::QueuedConnection);
            break;
        case 1:
            QMetaObject::invokeMethod(
                &mServices.events,
                [images = &mServices.images] { images->openImageFolder(images->getCurrentFolder()); },
                Qt::QueuedConnection);
            break;
        default:
            break;
    }
}

// The window state and the setting are written before the signal goes out, so a receiver that
// reads them already finds the new mode.
void NuvrelBtmWidget::onResExpandBtnSlt(bool isVerMode) {
    mServices.window.setListExpanded(isVerMode);
    mServices.settings.view.setResVerModel(isVerMode);
    mZoomIcon->setVisible(isVerMode);
    mZoomSlider->setVisible(isVerMode);
    emit sendResExpandState(isVerMode);
}

void NuvrelBtmWidget::onDelResBtnEnabled(bool enabled) {
    mDeleteEnabled = enabled;
    mDeleteButton->setEnabled(enabled);
}

// A QWidget subclass does not paint its style sheet background by itself; drawing PE_Widget with
// the style does it.
void NuvrelBtmWidget::paintEvent(QPaintEvent* event) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    UpdateInterfaceWidget::paintEvent(event);
}

// Centres a child in the space below the split line. At scale 1 the line takes 2 pixels, so a
// child 24 high in a bar 36 high gets 2 + (36 - 24 - 2) / 2 = 7.
int NuvrelBtmWidget::centredY(const QWidget* child) const {
    const int b = int(2 * mScale);
    return b + (height() - child->height() - b) / 2;
}

// Also called by updateUI with a null event to repeat the layout at an unchanged size; the base
// class is then left out.
void NuvrelBtmWidget::resizeEvent(QResizeEvent* event) {
    if (event) UpdateInterfaceWidget::resizeEvent(event);
    const int W = width();
    const int b = int(2 * mScale);
    mSplitLine->setGeometry(0, 0, W, b);
    mAddButton->move(int(4 * mScale), centredY(mAddButton));
    // The left group is a chain in which each step reads the position just set, so the order
    // matters. At scale 1, with an add button 64 wide and a switch 108 wide, the switch is at 4 +
    // 4 + 64 = 72, the separator at 12 + 72 + 108 = 192 and the folder head at 204.
    mModeSwitch->move(int(4 * mScale + mAddButton->x() + mAddButton->width()), b);
    mSeparator->move(int(12 * mScale + mModeSwitch->x() + mModeSwitch->width()), centredY(mSeparator));
    mFolderHead->move(int(12 * mScale + mSeparator->x()), centredY(mFolderHead));
    // The right group is chained from the right edge inwards. In a bar 800 wide at scale 1, a
    // delete button 24 wide is at 756 and a slider 164 wide at 756 - 12 - 164 = 580.
    mDeleteButton->move(int(W - 20 * mScale - mDeleteButton->width()), centredY(mDeleteButton));
    mZoomSlider->move(int(mDeleteButton->x() - 12 * mScale - mZoomSlider->width()),
                      int(centredY(mZoomSlider) - 3 * mScale));
    mZoomIcon->move(int(mZoomSlider->x() - 4 * mScale - mZoomIcon->width()), centredY(mZoomIcon));
}

void NuvrelBtmWidget::updateUI(const double& scale) {
    mScale = scale;
    mAddButton->updateUI(scale);
    mModeSwitch->updateUI(scale);
    mSeparator->updateUI(scale);
    mSplitLine->updateUI(scale);
    mFolderHead->updateUI(scale);
    mZoomIcon->updateUI(scale);
    mZoomSlider->updateUI(scale);
    UIStyle::getInstance()->setMenuStyle(mImportMenu, scale, QStringLiteral("base"));
    // Only the import rows have an updateUI to call; the cast passes over any other kind of action
    // in the menu.
    for (QAction* action : mImportMenu->actions()) {
        if (auto* row = qobject_cast<ImporActWidget*>(action)) row->updateUI(scale);
    }
    mDeleteButton->updateUI(scale);
    // The layout reads the children's sizes, so it runs after all of them are rescaled. A new
    // scale need not change the bar's own size, in which case Qt would send no resize event.
    resizeEvent(nullptr);
}
