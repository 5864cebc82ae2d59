#pragma once
// Graphics scene base of the image list: the cell-tile registry, the ordered selection and the
// current cell, drag acceptance, rubber-band selection with edge auto-scroll, wheel scrolling and
// the two overlay scroll sliders. What depends on the resource model is left to virtuals.

#include <memory>

#include <QGraphicsScene>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QRectF>
#include <QSlider>

#include "src/app/services/AppServices.h"

class Cell;
class CResItemBase;
class LocalResourceManager;
class LocalResourceManagerEventParams;
class QPropertyAnimation;
using CellPtr = std::shared_ptr<Cell>;
using LocalResourceManagerEventParamsPtr = std::shared_ptr<LocalResourceManagerEventParams>;

class CResourceScene : public QGraphicsScene {
    Q_OBJECT

public:
    explicit CResourceScene(const AppServices& services, QObject* parent = nullptr);
    ~CResourceScene() override;

    void addCellItem(CResItemBase* item, CellPtr cell);
    void removeCellItem(CellPtr cell);
    void clearCellMap();
    CResItemBase* getCellItem(const CellPtr& cell) const;
    CellPtr getItemCell(CResItemBase* item) const;
    CellPtr getCurrentCell() const { return mCurrentCell; }
    QList<CellPtr> selectedCells() const { return mSelected; }
    int registeredCount() const { return mCellToItem.size(); }

    void selectOnlyCell(CellPtr cell);
    bool setCurrentCell(CellPtr cell);
    void setSelectNotify(bool on);
    void updateCellItems(const CellPtr& cell);

    double getScale() const { return mScale; }
    void setScale(double scale);
    void setVerSlider(QSlider* slider);
    void setHorSlider(QSlider* slider);
    QSlider* verSlider() const { return mVerSlider; }
    QSlider* horSlider() const { return mHorSlider; }
    void resizeScene(const QRectF& rect);
    void setExpand(bool expand);
    void scrollPage(bool towardsStart);
    void scrollToEnd(bool towardsStart, bool stop);
    void setScrollValue(bool vertical, int value);
    void setScrollPos(int value);
    double scrollPos() const { return mScrollPos; }
    void setItemMouseLock(bool lock) { mItemMouseLock = lock; }
    void setDropLock(bool lock) { mDropLock = lock; }
    bool isDropLocked() const { return mDropLock; }
    void requestOpenImageFiles(CellPtr folder) { emit sig_openImageFiles(std::move(folder)); }
    bool isRubberBandActive() const { return mRubberActive; }
    QRectF selectionRect() const { return mSelectRect; }

    // Whether the list is in its grid (expanded) layout; the application's flag.
    bool listExpanded() const;
    // The manager the list shows; the application's unless a subclass holds its own.
    virtual std::shared_ptr<LocalResourceManager> resourceManager() const;

signals:
    void sig_screneSelectItem(QList<CellPtr> selectItems);
    void sig_upScrene();
    void sig_sendClearSelectRes();
    void sig_sendClearUnSelectRes();
    void sig_sendClearAllRes();
    void sig_sendSelectAllRes();
    void sig_screneClearFilter();
    // A tile asks for the image-file dialog for a folder (empty: the list root).
    void sig_openImageFiles(CellPtr folder);

public slots:
    void onItemSelectChanegd(CellPtr cell, bool isSelect);

protected:
    AppServices mServices;
    virtual void popMenuEvent(QGraphicsSceneMouseEvent* event);
    virtual void resDragMoveEvent(QGraphicsSceneDragDropEvent* event);
    virtual void resDragLeaveEvent(QGraphicsSceneDragDropEvent* event);
    virtual void scaleChangedEvent(double scale);
    virtual void relayoutItems(bool sizeChanged, bool revealCurrent);
    virtual bool itemHitTest(const QPointF& scenePos);
    virtual void selectListChanged();
    virtual void currentItemLeave(CResItemBase* previous);
    virtual void currentItemEnter(CResItemBase* current);

    bool event(QEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

    QSlider* sliderInUse() const;
    QPropertyAnimation* animationInUse() const;
    void endRubberBand();
    void autoScrollVer(bool run, bool towardsStart);
    void autoScrollHor(bool run, bool towardsStart);
    void styleVerSlider(double scale);
    void styleHorSlider(double scale);

private:
    void adoptSlider(QSlider* slider, bool vertical);
    void runAutoScroll(QPropertyAnimation* animation, QSlider* slider, bool run, bool towardsStart,
                       int msPerUnit);
    void updateRubberRect(const QPointF& current, int scrollValue);

    QMap<CellPtr, CResItemBase*> mCellToItem;
    QMap<CResItemBase*, CellPtr> mItemToCell;
    bool mDropLock = false;
    bool mImmediateSelect = true;
    bool mItemMouseLock = false;
    bool mRubberActive = false;
    QPointF mPressPoint;
    // Where the last press was in the scene: the view sets a scene event's scene position always,
    // its pos() only when an item takes the event.
    QPointF mPressScenePoint;
    bool mRubberMoving = false;
    int mStartScroll = 0;
    QPointF mRubberOrigin;
    QPointF mRubberCurrent;
    QRectF mSelectRect;
    QPropertyAnimation* mVerAnimation = nullptr;
    QPropertyAnimation* mHorAnimation = nullptr;
    double mScale = 1.0;
    int mVerHandleCache = 0;
    int mVerLengthCache = 0;
    int mHorHandleCache = 0;
    int mHorLengthCache = 0;
    QList<CellPtr> mSelected;
    CellPtr mCurrentCell;
    QPointer<QSlider> mVerSlider;
    QPointer<QSlider> mHorSlider;
    double mScrollPos = 0;
};

Q_DECLARE_METATYPE(LocalResourceManagerEventParamsPtr)
