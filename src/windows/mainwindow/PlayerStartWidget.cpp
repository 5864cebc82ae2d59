/*
 * Paints the start page and turns mouse, drag and drop events into image imports. Painting and
 * input share the button rectangle: paintPage() computes it from the current width, and event()
 * tests pointer positions against it, so no click or hover can hit the button before the first
 * paint. The pressed and hover flags go the other way: event() sets them and requests a repaint,
 * which picks the matching picture. Clicks end in the image file dialog, drops in importUrls(),
 * and both target the current folder.
 */
#include "src/windows/mainwindow/PlayerStartWidget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "src/app/services/AppServices.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/ui/kit/DroppedFiles.h"

PlayerStartWidget::PlayerStartWidget(const AppServices& services, QWidget* parent)
    : UpdateInterfaceWidget(parent), mServices(services) {
    mBackground.load(QStringLiteral(":/res/png/bg_01.png"));
    mNormal.load(QStringLiteral(":/res/png/reply_nor.png"));
    mHoverPicture.load(QStringLiteral(":/res/png/reply_on.png"));
    mPressed.load(QStringLiteral(":/res/png/reply_down.png"));
    mRunIcon.load(QStringLiteral(":/res/png/run_icon.png"));
    mAddIcon = svg2Pixmap(QStringLiteral(":/res/svg/reswidget/add_nor.svg"), 1.0);
    // Kept separately because paintPage() replaces mBackground with a scaled copy, after which its
    // width no longer tells the loaded size. The minimum of 1 keeps the division there valid if
    // the picture fails to load.
    mLoadedBackgroundWidth = std::max(1, mBackground.width());
    // Without tracking, move events arrive only while a button is held, and the hover picture
    // would not appear.
    setAttribute(Qt::WA_MouseTracking, true);
    setAcceptDrops(true);
}

void PlayerStartWidget::updateUI(const double& scale) {
    mScale = scale;
    applyDesignSize();
    update();
}

QStringList PlayerStartWidget::localPaths(const QMimeData* data) {
    return DroppedFiles::localPaths(data);
}

void PlayerStartWidget::importUrls(const QMimeData* data) {
    const QStringList paths = localPaths(data);
    // A drag is accepted as soon as it carries URLs, local or not, so a drop of web links alone
    // gets this far and is answered with a message.
    if (paths.isEmpty()) {
        mServices.dialogs.showMessage(QString(), tr("Add file failed"),
                                      tr("Only local files and folders can be added."), {tr("Close")}, -1,
                                      QString(), mServices.dialogs.getMainWindow(), true);
        return;
    }
    mServices.images.loadFiles(paths, mServices.images.getCurrentFolder(), false);
}

bool PlayerStartWidget::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (isEnabled()) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                // Set for a press anywhere on the page, while the pressed picture needs a press on
                // the button itself.
                mPress = true;
                if (mButtonRect.contains(mouse->position().toPoint())) {
                    mPressedOnButton = true;
                    update();
                }
            }
            break;
        case QEvent::MouseButtonRelease:
            if (isEnabled()) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                const bool open = mPress && mButtonRect.contains(mouse->position().toPoint());
                // The flags are cleared and a repaint requested before the file dialog opens, so
                // the button does not stay marked as pressed meanwhile.
                mPress = false;
                mPressedOnButton = false;
                update();
                if (open) {
                    mServices.images.openImageFiles(mServices.images.getCurrentFolder());
                }
            }
            break;
        case QEvent::MouseMove:
            // Hover is frozen while a press is held, and a repaint is requested only when the
            // pointer crosses the button's edge.
            if (isEnabled() && !mPress) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                const bool hover = mButtonRect.contains(mouse->position().toPoint());
                if (hover != mHover) {
                    mHover = hover;
                    update();
                }
            }
            break;
        case QEvent::FocusOut:
            if (mPressedOnButton || mHover) {
                mPressedOnButton = false;
                mHover = false;
                update();
            }
            break;
        case QEvent::Paint:
            paintPage();
            // Painting ends here; the other cases go on to the base class after their own work.
            return true;
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            if (isEnabled() && drag->mimeData()->hasUrls()) drag->acceptProposedAction();
            break;
        }
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (drag->mimeData()->hasUrls()) drag->acceptProposedAction();
            break;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (isEnabled() && drop->mimeData()->hasUrls()) {
                drop->acceptProposedAction();
                importUrls(drop->mimeData());
            }
            break;
        }
        default:
            break;
    }
    return UpdateInterfaceWidget::event(event);
}

void PlayerStartWidget::paintPage() {
    const int W = width();
    const int H = height();
    const double s = mScale;
    QPainter painter(this);
    int w = 0;
    int h = 0;
    getScaledSize(QSize(W, H), mBackground.size(), w, h);
    if (w > 0 && h > 0) {
        mBackground = mBackground.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        painter.drawPixmap((W - w) / 2, (H - h) / 2, mBackground);
    }

    // Button size and top follow the page width, not the interface scale: with a loaded width of
    // 1000 and a page 500 wide, f is 0.5 and the button's top is at 75.
    const double f = static_cast<double>(W) / mLoadedBackgroundWidth;
    // Pressed wins over hover when both flags are set.
    const QPixmap& source = mPressedOnButton ? mPressed : (mHover ? mHoverPicture : mNormal);
    const QPixmap button = source.scaled(std::max(1, static_cast<int>(source.width() * f)),
                                         std::max(1, static_cast<int>(source.height() * f)),
                                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    mButtonRect = QRect((W - button.width()) / 2, static_cast<int>(f * 150), button.width(), button.height());
    painter.drawPixmap(mButtonRect.topLeft(), button);

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(QColor(200, 200, 200));
    QFont font(mServices.settings.fonts.getFontFamily());
    font.setPixelSize(std::max(1, static_cast<int>(13 * s)));
    painter.setFont(font);
    const QString first = tr("1. Drag and drop image files or folders here, or click the Add button.");
    const int u = QFontMetrics(font).boundingRect(first).width();
    const int v = static_cast<int>(4 * s + u);
    // The first line's width sets the left edge of all three lines. At scale 1, a page 800 wide
    // and a text 400 wide give v = 404 and x0 = (800 - 30 - 404) / 2 = 183.
    const int x0 = static_cast<int>((W - 30 * s - v) / 2);
    painter.drawText(QRect(x0, static_cast<int>(244 * s), v, static_cast<int>(26 * s)), Qt::AlignCenter,
                     first);
    // Given a point instead of a rectangle, drawText() takes y as the baseline, so 300 and 340 are
    // baselines while 244 above is the top of a box.
    painter.drawText(QPoint(x0, static_cast<int>(300 * s)), tr("2. Configure AI Model and Upscale."));
    painter.drawText(QPoint(x0, static_cast<int>(340 * s)),
                     tr("3. Click the \"Export\" button to start processing images."));
}
