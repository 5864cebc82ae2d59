/*
 * Links cells to tiles, keeps the selected cells and the current cell, and turns mouse, wheel and
 * drag events into selection and scrolling. Scrolling has one path: wheel, paging and the
 * animations move a slider, whose valueChanged handler stores the position, calls relayoutItems
 * and refreshes an active rubber band. Mouse events reach the tiles first through the base class;
 * a tile that takes a press sets the item mouse lock, which keeps the band from starting. Layout,
 * hit test, popup menu and reactions to a new current cell are virtual hooks that do nothing here
 * and are left to a derived scene.
 */
#include "src/windows/imagelist/CResourceScene.h"

#include <algorithm>
#include <cmath>

#include <QFocusEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QSlider>
#include <QTransform>

#include "src/app/services/AppServices.h"
#include "src/host/resources/LocalResourceManagerEventParams.h"
#include "src/windows/imagelist/CResItemBase.h"
#include "src/foundation/utils/Logging.h"

namespace {
constexpr double kWheelStep = 65 * 0.5;

bool isListData(const QMimeData* data) {
    return data && data->hasFormat(QStringLiteral("Resource"));
}
}  // namespace

CResourceScene::CResourceScene(const AppServices& services, QObject* parent)
    : QGraphicsScene(parent), mServices(services) {
    // Scrolling lays the tiles out again, and a spatial index would have to follow such moves.
    // Without one, Qt searches the items linearly.
    setItemIndexMethod(QGraphicsScene::NoIndex);
    // Registration lets these types travel through queued signal connections.
    qRegisterMetaType<LocalResourceManagerEventParamsPtr>("LocalResourceManagerEventParamsPtr");
    qRegisterMetaType<CellPtr>("CellPtr");
}

CResourceScene::~CResourceScene() {
    // Releases the cells and the links to tiles before the base destructor deletes the tiles
    // themselves.
    mCurrentCell.reset();
    mSelected.clear();
    mCellToItem.clear();
    mItemToCell.clear();
}

bool CResourceScene::listExpanded() const {
    return mServices.window.getListExpanded();
}

std::shared_ptr<LocalResourceManager> CResourceScene::resourceManager() const {
    return mServices.images.getLocalResourceManager();
}

// ---- registry ----

void CResourceScene::addCellItem(CResItemBase* item, CellPtr cell) {
    // Both maps must change together. Adding a known cell with another tile replaces this entry
    // but leaves the old tile in the second map, so such a cell has to be removed first.
    mCellToItem.insert(cell, item);
    mItemToCell.insert(item, cell);
}

void CResourceScene::removeCellItem(CellPtr cell) {
    auto it = mCellToItem.find(cell);
    if (it == mCellToItem.end()) return;
    // The reverse entry goes first, because erasing invalidates the iterator that leads to the
    // tile. The selection and the current cell are left as they are.
    if (it.value()) mItemToCell.remove(it.value());
    mCellToItem.erase(it);
}

void CResourceScene::clearCellMap() {
    // The current cell survives this call, so getCellItem gives null for it until its tile is
    // registered again.
    mCellToItem.clear();
    mItemToCell.clear();
    mSelected.clear();
    LOG_DEBUG("clearCellMap");
}

CResItemBase* CResourceScene::getCellItem(const CellPtr& cell) const {
    if (!cell) return nullptr;
    return mCellToItem.value(cell, nullptr);
}

CellPtr CResourceScene::getItemCell(CResItemBase* item) const {
    return mItemToCell.value(item);
}

// ---- selection and current cell ----

void CResourceScene::onItemSelectChanegd(CellPtr cell, bool isSelect) {
    if (isSelect) {
        // A repeated notice for the same cell must not put it in the list twice.
        if (!mSelected.contains(cell)) mSelected.append(cell);
    } else {
        mSelected.removeAll(cell);
        // A rubber band never drops the current cell from the list.
        if (mRubberMoving && cell == mCurrentCell && mCurrentCell && !mSelected.contains(cell))
            mSelected.append(cell);
    }
    // While a rubber band moves, or with notification switched off, the list changes silently and
    // listeners get it in one piece later. The selectListChanged hook runs in either case.
    if (mImmediateSelect && !mRubberMoving) emit sig_screneSelectItem(mSelected);
    selectListChanged();
}

void CResourceScene::setSelectNotify(bool on) {
    mImmediateSelect = on;
    // Switching on also delivers whatever was collected while notification was off.
    if (on) emit sig_screneSelectItem(mSelected);
}

void CResourceScene::selectOnlyCell(CellPtr cell) {
    mSelected.clear();
    CResItemBase* target = getCellItem(cell);
    // A copy of Qt's selection, so deselecting tiles inside the loop does not disturb the
    // iteration.
    const QList<QGraphicsItem*> selected = selectedItems();
    for (QGraphicsItem* item : selected) {
        auto* tile = dynamic_cast<CResItemBase*>(item);
        if (!tile) {
            item->setSelected(false);
            continue;
        }
        if (tile == target) {
            // The list was emptied above. A target that already carries the flag is therefore put
            // back by hand and announced here.
            if (tile->selectedFlag()) {
                mSelected.append(cell);
                emit sig_screneSelectItem(mSelected);
            } else {
                tile->setSelectedQuiet(true, true);
            }
        } else {
            tile->setSelectedQuiet(false, false);
        }
    }
    // Reaches a target that was not selected before, except when it is the current cell. A null
    // cell, or one without a tile, has no target, and the call just clears the selection.
    if (mCurrentCell != cell && target) target->setSelectedQuiet(true, true);
}

bool CResourceScene::setCurrentCell(CellPtr cell) {
    // The result tells whether the cell was current already; the steps below run even then, so
    // listeners are notified again.
    const bool same = cell == mCurrentCell;
    CResItemBase* previous = getCellItem(mCurrentCell);
    // The old tile has its outline in its cache and must rebuild it. It is looked up before
    // mCurrentCell is overwritten, and both hooks may receive null.
    if (previous) previous->markDirty();
    mCurrentCell = cell;
    currentItemLeave(previous);
    currentItemEnter(getCellItem(mCurrentCell));
    selectListChanged();
    mServices.events.announcePlayerSelectResChanged(mCurrentCell);
    return same;
}

void CResourceScene::updateCellItems(const CellPtr& cell) {
    for (auto it = mCellToItem.cbegin(); it != mCellToItem.cend(); ++it) {
        if (!it.value()) continue;
        // isCurrent() dates from the last paint, so this also catches the tile that was current
        // before and must lose its check mark.
        if (it.key() == cell || it.value()->isCurrent()) it.value()->update();
    }
}

// ---- virtual hooks ----

void CResourceScene::popMenuEvent(QGraphicsSceneMouseEvent*) {}
void CResourceScene::resDragMoveEvent(QGraphicsSceneDragDropEvent*) {}
void CResourceScene::resDragLeaveEvent(QGraphicsSceneDragDropEvent*) {}
void CResourceScene::scaleChangedEvent(double) {}
void CResourceScene::relayoutItems(bool, bool) {}
// With this default no press counts as hitting an item, and only the item mouse lock prevents a
// rubber band.
bool CResourceScene::itemHitTest(const QPointF&) {
    return false;
}
void CResourceScene::selectListChanged() {}
void CResourceScene::currentItemLeave(CResItemBase*) {}
void CResourceScene::currentItemEnter(CResItemBase*) {}

// ---- drag and drop ----

void CResourceScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event) {
    // Without a resource manager there is nowhere to put dropped data, so the drag is refused
    // whatever it carries.
    if (!resourceManager()) {
        event->ignore();
        return;
    }
    // The drop lock applies to files from outside; drags of the list's own data are still taken
    // below.
    if (event->mimeData()->hasUrls() && !mDropLock) {
        event->accept();
        return;
    }
    if (isListData(event->mimeData())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    // The default handler accepts every drag; a refused one must stay refused.
    QGraphicsScene::dragEnterEvent(event);
    event->ignore();
}

void CResourceScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event) {
    if (event->mimeData()->hasUrls() && !mDropLock) {
        event->accept();
        return;
    }
    if (isListData(event->mimeData())) {
        event->accept();
        // Called after accepting, so an override can still refuse the position by ignoring the
        // event.
        resDragMoveEvent(event);
        return;
    }
    // The default handler accepts every drag; a refused one must stay refused.
    QGraphicsScene::dragMoveEvent(event);
    event->ignore();
}

void CResourceScene::dragLeaveEvent(QGraphicsSceneDragDropEvent* event) {
    if (event->mimeData()->hasUrls() && !mDropLock) {
        event->accept();
        return;
    }
    if (isListData(event->mimeData())) {
        event->accept();
        resDragLeaveEvent(event);
        return;
    }
    // The default handler accepts every drag; a refused one must stay refused.
    QGraphicsScene::dragLeaveEvent(event);
    event->ignore();
}

// ---- mouse: rubber band and context menu ----

QSlider* CResourceScene::sliderInUse() const {
    // The expanded list scrolls vertically, the collapsed one horizontally. Callers must allow for
    // null, as no slider exists before it has been handed in.
    return listExpanded() ? mVerSlider : mHorSlider;
}

QPropertyAnimation* CResourceScene::animationInUse() const {
    return listExpanded() ? mVerAnimation : mHorAnimation;
}

void CResourceScene::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    // Must come first: the tile under the pointer sets or leaves the lock during this call, and
    // the next check depends on it.
    QGraphicsScene::mousePressEvent(event);
    mPressPoint = event->pos();
    mPressScenePoint = event->scenePos();
    if (mItemMouseLock) return;
    mRubberMoving = false;
    if (event->button() != Qt::LeftButton) return;
    if (itemHitTest(event->scenePos())) return;
    mRubberActive = true;
    // A press on empty ground reduces the selection to the current cell before the band starts
    // collecting.
    selectOnlyCell(mCurrentCell);
    mRubberOrigin = event->scenePos();
    mRubberCurrent = event->scenePos();
    QSlider* slider = sliderInUse();
    // The scroll value at the press is the reference for moving the band's origin when the list
    // scrolls meanwhile.
    mStartScroll = slider ? slider->value() : 0;
}

void CResourceScene::updateRubberRect(const QPointF& current, int scrollValue) {
    // The origin has to stay on the content where the press happened. If the press was at 100 and
    // the list has since scrolled by 30, the origin is now at 70. The current point stays under
    // the pointer.
    QPointF origin = mRubberOrigin;
    if (listExpanded())
        origin.ry() -= scrollValue - mStartScroll;
    else
        origin.rx() -= scrollValue - mStartScroll;
    // Dragging up or left gives a negative width or height, which normalized() turns into a proper
    // rectangle.
    mSelectRect = QRectF(origin, current).normalized();
    mRubberCurrent = current;
    invalidate(mSelectRect, QGraphicsScene::ForegroundLayer);
    QPainterPath path;
    path.addRect(mSelectRect);
    // Replacing the selection drops tiles the band has left again; onItemSelectChanegd keeps the
    // current cell in the list all the same.
    setSelectionArea(path, Qt::ReplaceSelection, Qt::IntersectsItemShape, QTransform());
}

void CResourceScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    QGraphicsScene::mouseMoveEvent(event);
    if (mItemMouseLock || !mRubberActive) return;
    const QPointF pos = event->pos();
    const double threshold = 4 * mScale;
    if (!(std::abs(mPressPoint.x() - pos.x()) > threshold ||
          std::abs(mPressPoint.y() - pos.y()) > threshold || mRubberMoving))
        return;
    // Once set, the band keeps going even if the pointer returns close to where it started.
    mRubberMoving = true;
    // Holds back the selection signal until endRubberBand, so listeners do not get one for each
    // move.
    mImmediateSelect = false;
    const bool expanded = listExpanded();
    const double coord = expanded ? event->scenePos().y() : event->scenePos().x();
    const double limit = expanded ? height() : width();
    // Leaving the scene before its start or past its end scrolls that way; coming back inside
    // stops the scrolling.
    if (coord < 0) {
        expanded ? autoScrollVer(true, true) : autoScrollHor(true, true);
    } else if (coord > limit) {
        expanded ? autoScrollVer(true, false) : autoScrollHor(true, false);
    } else if (QPropertyAnimation* animation = animationInUse()) {
        animation->stop();
    }
    QPropertyAnimation* animation = animationInUse();
    // While the animation runs, the slider's valueChanged handler updates the band, so this
    // handler leaves it alone. Without a slider the start value is passed and the origin does not
    // shift.
    if (!animation || animation->state() != QAbstractAnimation::Running) {
        QSlider* slider = sliderInUse();
        updateRubberRect(event->scenePos(), slider ? slider->value() : mStartScroll);
    }
    emit sig_upScrene();
}

void CResourceScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    QGraphicsScene::mouseReleaseEvent(event);
    if (mItemMouseLock) return;
    if (mRubberActive) {
        // Releasing another button while the left one is held does not end the band.
        if (event->button() == Qt::LeftButton) endRubberBand();
        return;
    }
    if (event->button() == Qt::RightButton) {
        const QPointF d = event->scenePos() - mPressScenePoint;
        if (std::abs(d.x()) < 4 || std::abs(d.y()) < 4) popMenuEvent(event);
    }
}

void CResourceScene::endRubberBand() {
    // Makes a call without an active band harmless, which WindowBlocked relies on.
    if (!mRubberActive) return;
    mRubberActive = false;
    if (QPropertyAnimation* animation = animationInUse()) animation->stop();
    mSelectRect = QRectF(0, 0, 0, 0);
    // Qt takes a null rectangle as the whole scene, so the band drawn last disappears wherever it
    // was.
    invalidate(mSelectRect, QGraphicsScene::ForegroundLayer);
    mRubberMoving = false;
    // A band that moved has switched immediate signals off, so the collected list goes out here,
    // once.
    if (!mImmediateSelect) emit sig_screneSelectItem(mSelected);
    mImmediateSelect = true;
}

void CResourceScene::drawForeground(QPainter* painter, const QRectF& rect) {
    QGraphicsScene::drawForeground(painter, rect);
    // A band without width or height is not valid and is not drawn.
    if (!mRubberActive || !mSelectRect.isValid() || mSelectRect.isNull()) return;
    painter->save();
    painter->setPen(QColor(0, 100, 179, 255));
    painter->setBrush(QColor(155, 155, 155, 155));
    painter->drawRect(mSelectRect);
    painter->restore();
}

bool CResourceScene::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::FocusOut:
            if (mRubberActive) {
                // After losing focus the real release may never arrive. A made-up left release at
                // the band's last point ends it along the normal path, including the base class's
                // own handling.
                QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
                release.setButton(Qt::LeftButton);
                release.setButtons(Qt::LeftButton);
                release.setScenePos(mRubberCurrent);
                release.setPos(mRubberCurrent);
                mouseReleaseEvent(&release);
            }
            break;
        case QEvent::WindowBlocked:
            // A modal window takes over the input, so the band is closed without waiting for a
            // release.
            endRubberBand();
            break;
        case QEvent::Resize:
        case QEvent::GraphicsSceneResize:
            // The handle length depends on the visible size, so the style is brought up to date
            // before the tiles are laid out.
            listExpanded() ? styleVerSlider(mScale) : styleHorSlider(mScale);
            relayoutItems(false, false);
            break;
        default:
            break;
    }
    return QGraphicsScene::event(event);
}

void CResourceScene::wheelEvent(QGraphicsSceneWheelEvent* event) {
    QSlider* slider = sliderInUse();
    // A maximum of 0 means all content fits and there is nothing to scroll.
    if (slider && slider->maximum() > 0) {
        const int value = slider->value();
        // Each wheel event moves one step whatever its delta, held within the range. From 100 at
        // scale 1, down gives 132 and up gives 67, as the half is cut off.
        if (event->delta() < 0)
            slider->setValue(std::min(slider->maximum(), static_cast<int>(value + mScale * kWheelStep)));
        else
            slider->setValue(std::max(0, static_cast<int>(value - mScale * kWheelStep)));
    }
    QGraphicsScene::wheelEvent(event);
}

// ---- sliders ----

void CResourceScene::setVerSlider(QSlider* slider) {
    adoptSlider(slider, true);
}
void CResourceScene::setHorSlider(QSlider* slider) {
    adoptSlider(slider, false);
}

void CResourceScene::adoptSlider(QSlider* slider, bool vertical) {
    if (!slider) return;
    slider->hide();
    if (vertical) {
        mVerSlider = slider;
        // A vertical QSlider has its minimum at the bottom. Inverting puts 0 at the top, in line
        // with the start of the list.
        slider->setInvertedControls(true);
        slider->setInvertedAppearance(true);
    } else {
        mHorSlider = slider;
    }
    connect(slider, &QSlider::valueChanged, this, [this, slider, vertical](int v) {
        slider->show();
        // Runs before the band is updated, so the band is tested against the tiles after their new
        // layout.
        setScrollPos(v);
        if (mRubberActive) {
            QPointF current = mRubberCurrent;
            updateRubberRect(current, v);
        }
        (void)vertical;
        emit sig_upScrene();
    });
    connect(slider, &QSlider::rangeChanged, this, [this, slider, vertical](int min, int max) {
        // An empty range has nothing to scroll, so the slider is hidden.
        slider->setVisible(max != min);
        if (!vertical) {
            if (slider->value() > max) slider->setValue(max);
            styleHorSlider(mScale);
        } else {
            styleVerSlider(mScale);
        }
    });
    // Animating the value property sends automatic scrolling through the same valueChanged handler
    // as a user's drag.
    auto* animation = new QPropertyAnimation(slider, "value", this);
    (vertical ? mVerAnimation : mHorAnimation) = animation;
    vertical ? styleVerSlider(mScale) : styleHorSlider(mScale);
}

void CResourceScene::styleVerSlider(double scale) {
    if (!mVerSlider) return;
    const int range = mVerSlider->maximum() - mVerSlider->minimum();
    const int length = static_cast<int>(height());
    int handle = static_cast<int>(40 * scale);
    // The handle shows how much is visible but never falls below 40 scaled units. With a height of
    // 500, a range of 200 gives 300, while a range of 480 would give 20 and stays at 40.
    if (40 * scale < height() - range) handle = static_cast<int>(height() - range);
    // Setting a style sheet makes Qt restyle the widget, so it is skipped when neither handle nor
    // length has changed.
    if (handle == mVerHandleCache && length == mVerLengthCache) return;
    mVerHandleCache = handle;
    mVerLengthCache = length;
    // Adding one half rounds to the nearest pixel: scale 1.25 gives 7.5 and so 8.
    const int t = static_cast<int>(6 * scale + 0.5);
    mVerSlider->setStyleSheet(
        QStringLiteral(
            "QSlider::vertical{background:transparent;}QSlider::groove:vertical{background:"
            "transparent;width:%1px;}QSlider::handle:vertical{width:%2px;height:%3px;border-radius:"
            "%4px;background: #666666;}QSlider::handle:vertical:hover{background:rgb(255,255,255);}"
            "QSlider::handle:vertical:pressed{background:rgb(155,155,155);}")
            .arg(t)
            .arg(t)
            .arg(handle)
            .arg(t / 2));
}

void CResourceScene::styleHorSlider(double scale) {
    if (!mHorSlider) return;
    const int range = mHorSlider->maximum() - mHorSlider->minimum();
    const int length = static_cast<int>(width());
    int handle = static_cast<int>(40 * scale);
    // Same rule as for the vertical handle, taken along the width.
    if (40 * scale < width() - range) handle = static_cast<int>(width() - range);
    if (handle == mHorHandleCache && length == mHorLengthCache) return;
    mHorHandleCache = handle;
    mHorLengthCache = length;
    const int t = static_cast<int>(6 * scale + 0.5);
    mHorSlider->setStyleSheet(
        QStringLiteral(
            "QSlider::horizontal{background:transparent;}QSlider::groove:horizontal{background:"
            "transparent;height:%1px;}QSlider::handle:horizontal{height:%2px;width:%3px;border-radius:"
            "%4px;background:#666666;}QSlider::handle:horizontal:hover{background:rgb(255,255,255);}"
            "QSlider::handle:horizontal:pressed{background:rgb(155,155,155);}")
            .arg(t)
            .arg(t)
            .arg(handle)
            .arg(t / 2));
}

void CResourceScene::runAutoScroll(QPropertyAnimation* animation, QSlider* slider, bool run,
                                   bool towardsStart, int msPerUnit) {
    if (!animation || !slider) return;
    if (!run) {
        animation->stop();
        return;
    }
    // Mouse moves call this repeatedly; restarting each time would reset the animation. A change
    // of direction therefore needs a stop first.
    if (animation->state() == QAbstractAnimation::Running) return;
    const int end = towardsStart ? slider->minimum() : slider->maximum();
    animation->setStartValue(slider->value());
    animation->setEndValue(end);
    // The time grows with the distance, which keeps the speed constant: 300 units at 10 ms each
    // take 3 seconds.
    animation->setDuration(std::abs(end - slider->value()) * msPerUnit);
    if (slider->value() != end) animation->start();
}

void CResourceScene::autoScrollVer(bool run, bool towardsStart) {
    runAutoScroll(mVerAnimation, mVerSlider, run, towardsStart, 10);
}

void CResourceScene::autoScrollHor(bool run, bool towardsStart) {
    runAutoScroll(mHorAnimation, mHorSlider, run, towardsStart, 10);
}

void CResourceScene::scrollToEnd(bool towardsStart, bool stop) {
    if (stop) {
        if (mHorAnimation) mHorAnimation->stop();
        return;
    }
    // Works on the horizontal slider only, and at 5 ms per unit runs twice as fast as the
    // scrolling at the edges.
    runAutoScroll(mHorAnimation, mHorSlider, true, towardsStart, 5);
}

void CResourceScene::scrollPage(bool towardsStart) {
    if (!mHorSlider) return;
    // A page is the scene's width, cut off at the ends. With a width of 800, going back from 300
    // lands on 0 and going forward lands on 1100 if the maximum allows it.
    const int value = mHorSlider->value();
    if (towardsStart)
        mHorSlider->setValue(std::max(0, static_cast<int>(value - width())));
    else
        mHorSlider->setValue(std::min(mHorSlider->maximum(), static_cast<int>(width() + value)));
}

void CResourceScene::setScrollValue(bool vertical, int value) {
    // Stored before the slider moves, so the valueChanged handler finds the position unchanged and
    // does no layout. The caller has to lay out the tiles itself, unless the slider limits the
    // value to a different one.
    mScrollPos = value;
    QSlider* slider = vertical ? mVerSlider.data() : mHorSlider.data();
    if (slider) slider->setValue(value);
}

void CResourceScene::setScrollPos(int value) {
    // qFuzzyCompare works relatively and is of no use next to zero, hence the 1.0 added to both
    // sides.
    if (qFuzzyCompare(1.0 + value, 1.0 + mScrollPos)) return;
    mScrollPos = value;
    relayoutItems(false, false);
}

void CResourceScene::resizeScene(const QRectF& rect) {
    // Comes first because width() and height() below are read from the scene rectangle.
    setSceneRect(rect);
    const int t = static_cast<int>(6 * mScale + 0.5);
    if (mVerSlider) mVerSlider->setGeometry(static_cast<int>(width() - t), 0, t, static_cast<int>(height()));
    if (mHorSlider)
        mHorSlider->setGeometry(0, static_cast<int>(height() - 8 * mScale), static_cast<int>(width()), t);
    // A rectangle without width gives the tiles no room, so their layout waits for a real size.
    if (rect.width() > 0) relayoutItems(true, false);
}

void CResourceScene::setScale(double scale) {
    // The new factor has to be in place before the scaleChangedEvent hook runs, as an override may
    // read it.
    mScale = scale;
    styleVerSlider(scale);
    styleHorSlider(scale);
    scaleChangedEvent(scale);
    update();
}

void CResourceScene::setExpand(bool expand) {
    // Switches only which slider is visible. The direction itself is read from the window through
    // listExpanded(), so the window's state should already agree with expand when this is called.
    if (mVerSlider) mVerSlider->setVisible(expand);
    if (mHorSlider) mHorSlider->setVisible(!expand);
    relayoutItems(true, true);
    emit sig_upScrene();
}
