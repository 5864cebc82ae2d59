/*
 * Draws a one-line path head and handles its mouse input, all from an event filter the widget
 * installs on itself. Application events deliver the selected folder and image cells; the slots
 * turn them into cached names and refill the popup, then request a repaint. Painting also measures
 * the two clickable areas, and the mouse branches test against those rectangles, so hit testing
 * always refers to the last painted layout. Leaving a folder is only announced as an event here;
 * the folder state changes when a new folder cell arrives through the slot.
 */
#include "src/windows/mainwindow/NuvelResMenuWidget.h"

#include <QEvent>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>

#include "src/model/effectmodel/Resource.h"
#include "src/app/services/AppServices.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ProjectResource.h"
#include "src/windows/mainwindow/NuvrelResMenuPopWidget.h"
#include "src/foundation/utils/FileOperations.h"

// The popup is a child of this widget and starts hidden. Mouse tracking is needed because the
// hover states come from moves without a pressed button, which Qt does not deliver otherwise.
NuvelResMenuWidget::NuvelResMenuWidget(const AppServices& services, QWidget* parent)
    : UpdateInterfaceWidget(parent), mServices(services) {
    loadPictures();
    mPopup = new NuvrelResMenuPopWidget(mServices, this);
    mPopup->hide();
    connect(&mServices.events, &AppEvents::sendResViewSelect, this, &NuvelResMenuWidget::onFolderSelectSlt);
    connect(&mServices.events, &AppEvents::sendPlayerResSelect, this,
            &NuvelResMenuWidget::onResourceSelectSlt);
    connect(&mServices.events, &AppEvents::loadResAddFinish, this, &NuvelResMenuWidget::onResAddFinishSlt);
    setMouseTracking(true);
    installEventFilter(this);
    mPopup->installEventFilter(this);
}

// Renders the pictures from SVG at the current scale, so this must run again after each scale
// change or the icons would keep their old size.
void NuvelResMenuWidget::loadPictures() {
    const QString base = QStringLiteral(":/res/svg/reswidget/backHead/");
    mBackBg = svg2Pixmap(base + "backBg.svg", mScale);
    mBackSpace = svg2Pixmap(base + "backSpace.svg", mScale);
    mFolderIcon = svg2Pixmap(base + "folder.svg", mScale);
    mFolderBg = svg2Pixmap(base + "folderBg.svg", mScale);
    mBackNormal = svg2Pixmap(base + "Back_nor.svg", mScale);
    mBackHover = svg2Pixmap(base + "Back_hover.svg", mScale);
    mBackDown = svg2Pixmap(base + "Back_down.svg", mScale);
    mDropDown = svg2Pixmap(base + "xiala.svg", mScale);
}

// The count is left out when it is zero: 12 images give "All Images (12)", none gives plain "All
// Images".
QString NuvelResMenuWidget::titleText() const {
    QString title = tr("All Images");
    const int count = mServices.images.countImages();
    if (count > 0) title += QStringLiteral(" (%1)").arg(count);
    return title;
}

// A null cell, or one that is not a ProjectResource, gives an empty name, and the head then leaves
// out the image part. The result depends on mInFolder, so that flag has to be current before the
// call.
QString NuvelResMenuWidget::imageNameOf(const CellPtr& cell) const {
    auto shortcut = std::dynamic_pointer_cast<ProjectResource>(cell);
    if (!shortcut) return {};
    auto fileNameOf = [&shortcut]() -> QString {
        auto pack = shortcut->GetPackResource();
        if (!pack || !pack->GetResource()) return {};
        return QString::fromStdString(FileOperations::GetFileName(pack->GetResource()->GetFullPath()));
    };
    // Inside a folder the image's own file name is shown. Outside, an image whose owner is neither
    // the current folder nor a cell without an owner is shown under that owner's name, so an image
    // nested in a folder reads as the folder.
    if (mInFolder) return fileNameOf();
    CellPtr owner = cell->GetOwner();
    if (owner && owner != mFolderCell && owner->GetOwner()) {
        return QString::fromStdString(FileOperations::GetFileName(owner->GetPath()));
    }
    return fileNameOf();
}

// The folder state is settled first because imageNameOf reads it. A folder cell without an owner
// is the top level and clears the folder part; a cell that is null or of another type leaves the
// folder name and flag as they were.
void NuvelResMenuWidget::updateNames() {
    if (auto folder = std::dynamic_pointer_cast<LocalResourceFolder>(mFolderCell)) {
        if (folder->GetOwner()) {
            mFolderName = QString::fromStdString(folder->GetTitle());
            mInFolder = true;
        } else {
            mFolderName.clear();
            mInFolder = false;
        }
    }
    if (mImageCell) mImageName = imageNameOf(mImageCell);
    // The painted name may be shortened in the middle, so the tooltip carries it in full.
    if (mInFolder) setToolTip(mImageName);
    update();
}

// Selecting the same cell again does nothing. A new one updates the names before the popup is
// filled from it.
void NuvelResMenuWidget::onFolderSelectSlt(CellPtr cell) {
    if (cell == mFolderCell) return;
    mFolderCell = cell;
    updateNames();
    mPopup->fill(mFolderCell);
}

// Added resources can change the contents of the folder already selected, so the popup is refilled
// here without the same-cell test used on selection.
void NuvelResMenuWidget::onResAddFinishSlt(bool) {
    updateNames();
    mPopup->fill(mFolderCell);
}

// The name is worked out again only when the cell differs; a change of folder refreshes it through
// updateNames instead.
void NuvelResMenuWidget::onResourceSelectSlt(CellPtr cell) {
    if (cell != mImageCell) {
        mImageCell = cell;
        mImageName = imageNameOf(cell);
    }
    if (mInFolder) setToolTip(mImageName);
    update();
}

bool NuvelResMenuWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != this) return UpdateInterfaceWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    // Filters run before the widget's own event handling, so mouse events for a disabled widget
    // still reach this point and have to be turned away here.
    const bool usable = isEnabled();
    if (type == QEvent::MouseButtonPress && usable) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const bool wasBack = mPressedBack;
        const bool wasName = mPressedName;
        mPressed = true;
        mPressedBack = mBackArea.contains(at);
        // The back area takes precedence, so a single press never marks both parts.
        mPressedName = !mPressedBack && mNameArea.contains(at);
        if (wasBack != mPressedBack || wasName != mPressedName) update();
    } else if (type == QEvent::MouseButtonRelease && usable) {
        mPressed = false;
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (mPressedBack && mInFolder) {
            mServices.events.announceResPopMenuUnExpand();
        }
        // A click on the image name opens the folder's entries under the head.
        if (mPressedName && mNameArea.contains(at) && !mPopup->entries().empty()) {
            mPopup->move(mapToGlobal(QPoint(mNameArea.x(), height())));
            mPopup->show();
        }
        if (mPressedBack || mPressedName) {
            mPressedBack = false;
            mPressedName = false;
            update();
        }
    } else if (type == QEvent::MouseMove && usable) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Hover is frozen while a button is held, so dragging across the head does not change the
        // highlight.
        if (mouse->buttons() == Qt::NoButton) {
            const QPoint at = mouse->position().toPoint();
            const bool back = mBackArea.contains(at);
            const bool name = !back && mNameArea.contains(at);
            if (back != mHoverBack || name != mHoverName) {
                mHoverBack = back;
                mHoverName = name;
                update();
            }
        }
    } else if (type == QEvent::Leave) {
        if (mHoverBack || mHoverName) {
            mHoverBack = false;
            mHoverName = false;
            update();
        }
    } else if (type == QEvent::WindowBlocked) {
        // A modal dialog can open between press and release, and the release then never arrives.
        // Clearing the pressed state here keeps the head from staying drawn as pressed.
        mPressed = false;
        if (mPressedBack || mPressedName) {
            mPressedBack = false;
            mPressedName = false;
            update();
        }
    } else if (type == QEvent::Paint) {
        paintHead();
        // Returning true ends the Paint event here, so the widget's regular paint handler does not
        // run. The mouse branches fall through to the base filter instead.
        return true;
    }
    return UpdateInterfaceWidget::eventFilter(watched, event);
}

// Lays the parts out from left to right, each starting where the previous one ended, and stores
// the hit rectangles along the way. Fonts are kept at one pixel or more because Qt rejects a pixel
// size of zero.
void NuvelResMenuWidget::paintHead() {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const int W = width();
    const int H = height();
    const QString family = mServices.settings.fonts.getFontFamily();
    QFont f12(family), f11(family), f10(family);
    f12.setPixelSize(qMax(1, int(12 * mScale)));
    f11.setPixelSize(qMax(1, int(11 * mScale)));
    f10.setPixelSize(qMax(1, int(10 * mScale)));
    const int g = int(8 * mScale);
    const int m = g / 2;

    const QString title = titleText();
    const int titleWidth = getTextWidth(f12, title);
    const QPixmap& arrow = mPressedBack ? mBackDown : (mHoverBack ? mBackHover : mBackNormal);
    const QColor titleColour =
        mPressedBack ? QColor(Qt::white) : (mHoverBack ? QColor(224, 224, 224) : QColor(178, 178, 178));
    // A pixmap's width is in device pixels while the painter works in logical ones: 32 pixels at a
    // ratio of 2 take up 16.
    const int arrowWidth = int(arrow.width() / arrow.devicePixelRatio());
    const int arrowHeight = int(arrow.height() / arrow.devicePixelRatio());
    const int Wt = 2 * g + arrowWidth + titleWidth;
    painter.drawPixmap(m, (H - arrowHeight) / 2, arrow);
    mBackArea = QRect(m, 0, Wt, H);
    painter.setFont(f12);
    painter.setPen(titleColour);
    painter.drawText(QRect(arrowWidth + m + g, 0, titleWidth + m, H), Qt::AlignCenter, title);
    int x = Wt;

    if (mInFolder) {
        painter.setPen(QColor(224, 224, 224));
        painter.drawText(QRect(m + Wt, 0, m, H), Qt::AlignCenter, QStringLiteral("/"));
        const int iconWidth = int(mFolderIcon.width() / mFolderIcon.devicePixelRatio());
        const int iconHeight = int(mFolderIcon.height() / mFolderIcon.devicePixelRatio());
        painter.drawPixmap(2 * g + Wt, (H - iconHeight) / 2, mFolderIcon);
        // The folder name gets its text width plus a little slack, capped at 100 design units. At
        // scale 1, a 60 pixel name gets 64, while a 150 pixel name gets 100 and is elided.
        const int u = qMin(int(100 * mScale), int(4 * mScale + getTextWidth(f10, mFolderName)));
        painter.setFont(f10);
        painter.setPen(mHoverName || mPressedName ? QColor(Qt::white) : QColor(233, 233, 233));
        painter.drawText(QRect(Wt + iconWidth + 3 * g, 0, g + u, H), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(f10).elidedText(mFolderName, Qt::ElideMiddle, u));
        x = 2 * g + Wt + u + iconWidth + 2 * g;
    }

    if (!mImageName.isEmpty()) {
        painter.setFont(f12);
        painter.setPen(QPen(Qt::white, 2 * mScale));
        painter.drawText(QRect(m + x, 0, m, H), Qt::AlignCenter, QStringLiteral("/"));
        const int x0 = 2 * g + x;
        const int spacerWidth = int(mBackSpace.width() / qMax(1.0, mBackSpace.devicePixelRatio()));
        // The image name gets at most what remains of the widget less 20 design units. With a
        // width of 320, x0 at 200 and scale 1, that is 100 pixels; longer text is elided in the
        // middle.
        const int nw = qMin(spacerWidth + 2 * g + getTextWidth(f11, mImageName), int(W - x0 - 20 * mScale));
        const int dropWidth = int(mDropDown.width() / qMax(1.0, mDropDown.devicePixelRatio()));
        mNameArea = QRect(x0, 0, nw + dropWidth + g, H);
        painter.setFont(f11);
        painter.setPen(mPressedName ? QColor(Qt::white)
                                    : (mHoverName ? QColor(204, 204, 204) : QColor(Qt::white)));
        painter.drawText(QRect(x0, 0, nw, H), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(f11).elidedText(mImageName, Qt::ElideMiddle, nw));
    } else {
        // An empty rectangle contains no point, so without an image name nothing can be hovered or
        // clicked to open the popup.
        mNameArea = QRect();
    }
}

// The scale is stored before the pictures are loaded because they are rendered with it. The design
// size is 320 by 30, so scale 1.5 gives 480 by 45.
void NuvelResMenuWidget::updateUI(const double& scale) {
    mScale = scale;
    loadPictures();
    mPopup->updateUI(scale);
    resize(int(320 * scale), int(30 * scale));
}
