/*
 * Declares one item class that serves both as the list's root and as a sub-folder, plus the filter
 * it applies. A relayout goes to the entered folder if there is one and otherwise places this
 * folder's own tiles as a grid or strip; the size that results flows back to the outer folder.
 * Painting also records the tile, cover and add-button rectangles that the mouse handlers and the
 * drag picture read later, so these stay empty until the first paint. Tile sizes are stored
 * unscaled and multiplied by the scale during layout and painting.
 */
#pragma once
// Folder of the image list. The level-0 instance is the list root that lays out every tile (grid
// or one-row strip); each folder cell gets a level-1 instance that is at once the sub-folder's
// card inside its parent and, once entered, the container of its own tiles.

#include <vector>

#include <QColor>
#include <QList>
#include <QStringList>

#include "src/app/services/AppServices.h"
#include "src/windows/imagelist/CResItemBase.h"

class CFolderAddItem;
class CResourceScene;

struct ResFilter {
    QList<int> kinds;
    QString text;
};

class CFolderItem : public CResItemBase {
    Q_OBJECT
    Q_PROPERTY(bool expand READ isExpand WRITE setExpand)

public:
    // Qt reserves the values below UserType for its own items; a distinct value here lets
    // qgraphicsitem_cast tell folders from other tiles.
    enum { Type = QGraphicsItem::UserType + 2 };

    explicit CFolderItem(const AppServices& services, QObject* parent = nullptr, int level = 0);
    ~CFolderItem() override;

    int type() const override { return Type; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Unscaled size; the layout multiplies the same two fields by the scale before it resizes
    // tiles.
    QSizeF baseSize() const override { return QSizeF(mTileWidth, mTileHeight); }
    void setName(const QString& name) override;
    void notifySelectChanged(CellPtr cell, bool selected) override;
    void setCell(CellPtr cell) override;
    void setDpiScale(const double& scale) override;
    bool paintDragImage(QPainter* painter, CellPtr cell, const QRect& area, int step, int count,
                        int index) override;
    void updateTileSize() override;
    void selectRange(CellPtr cell) override;

    // Children, order and resource events.
    void addCell(CellPtr cell, bool relayout, bool select, bool initial);
    void placeItem(CResItemBase* tile, bool relayout);
    int sortedIndex(CResItemBase* tile);
    void insertChild(CResItemBase* tile, int index);
    bool sortLess(CResItemBase* a, CResItemBase* b);
    void setSort(int type, bool direction, bool relayout);
    void setMode(int mode, bool relayout);
    void setFilter(const ResFilter& filter, bool relayout);
    bool passesFilter(CResItemBase* tile) const;
    void removeCell(CellPtr cell, bool deep);
    void removeCells(const std::vector<CellPtr>& cells);
    void syncChildren(const std::vector<CellPtr>& cells);
    void moveCells(CellPtr folder, CellPtr anchor, const std::vector<CellPtr>& cells, bool before);
    void clearChildren();
    void closeProject();
    CResItemBase* findItem(const CellPtr& cell) const;
    void registerItem(CResItemBase* tile, CellPtr cell);
    QList<CResItemBase*> children() const { return mChildren; }
    CellPtr currentFolderCell() const;
    bool hasEnteredFolder() const { return mEnteredFolder != nullptr; }
    CFolderItem* enteredFolder() const { return mEnteredFolder; }
    int availableChildCount() const;
    QStringList subFolderNames(const QString& except) const;
    QString uniqueName(const QString& name) const;
    CFolderItem* subFolderLabelAt(const QPointF& point, const QPointF& origin) const;
    CFolderAddItem* addItem() const { return mAddItem; }
    int level() const { return mLevel; }
    // Holds whatever cell onFolderSelectCellChanged stored last.
    CellPtr anchorCell() const { return mAnchorCell; }

    // Layout and scrolling.
    void setGridMode(bool grid, bool scrollToCurrent);
    bool isGridMode() const { return mGridMode; }
    void setTileWidth(int width);
    int tileWidth() const { return mTileWidth; }
    int tileHeight() const { return mTileHeight; }
    int horizontalSpacing() const { return mHorSpacing; }
    void updateSpacing(bool relayout);
    void setHeightIfChanged(double h);
    void setWidthIfChanged(double w);
    void relayout(bool force);
    void layoutChildren();
    bool isExpand() const { return mExpanded; }
    // The default argument lets the property's WRITE call work with one value. Pass false when the
    // caller runs its own layout afterwards, as onExpandSubFolder does.
    void setExpand(bool expand, bool relayout = true);
    void setScrollOffset(int offset, bool relayout);
    double scrollOffset() const { return mScrollOffset; }
    void ensureVisible(CellPtr cell, bool moveScrollBar);
    void setBackground(const QColor& colour) { mBackground = colour; }
    // The cover picture of a sub-folder card: its first available image scaled to w x h.
    QImage coverImage(int w, int h) const;
    QString badgeText() const;
    // Set while painting: non-empty only after the empty root in grid mode has been drawn, and
    // reset by the next paint in any other state.
    QRectF addButtonRect() const { return mAddButtonRect; }

signals:
    void sig_ItemSelectChanged(CellPtr cell, bool select);
    void sig_verOffsetChanged(int value);
    void expandChanged();
    // Emitted by a double click on a collapsed card; the card does not expand itself. The
    // arguments match those of onExpandSubFolder, which must run on the outer folder.
    void floderExpandChanged(CFolderItem* folder, bool expand);
    void sendFolderExpandChanged();

public slots:
    void onHeadFolderBackClick();
    void onUpHeadFolder();
    void onExpandSubFolder(CFolderItem* folder, bool expand);
    void onHeightChanged() { relayout(false); }
    void onWidthChanged() { relayout(false); }
    void onItemVisibelChanged();
    void onFolderSelectCellChanged(CellPtr cell) { mAnchorCell = std::move(cell); }
    void onResPopMenuSelectSlt(CellPtr cell);
    void onResPopMenuUnExpandSlt();

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    AppServices mServices;
    CResourceScene* listScene() const;
    bool currentLiesHere() const;
    void layoutEntered();
    void layoutGrid();
    void layoutStrip();
    void paintCard(QPainter* painter);
    void paintEmptyList(QPainter* painter);
    void reapplySelection(CResItemBase* tile);
    static void deleteTile(CResItemBase* tile);

    // An entered folder receives this value from its outer folder on each layout, so a mode set
    // directly on it does not last.
    bool mGridMode = false;
    // Offset along the scrolling axis, vertical in the grid and horizontal in the strip. Tile
    // positions already have it subtracted, so add it back to get a position within the content.
    double mScrollOffset = 0;
    bool mExpanded = false;
    // Tile size before scaling; the height follows from the width times mHeightRatio when the
    // width is changed.
    int mTileWidth = 60;
    int mTileHeight = 60;
    int mHeaderHeight = 0;
    int mLeftMargin = 10;
    int mTopMargin = 12;
    int mBottomMargin = 8;
    // Already includes the scale when updateSpacing has computed it, unlike mVerSpacing and the
    // margins, which are scaled where they are used.
    int mHorSpacing = 8;
    int mVerSpacing = 8;
    double mHeightRatio = 1.0;
    // Hit area for presses on the card, refreshed by paintCard.
    QRectF mTileRect;
    QRectF mPictureArea;
    QRectF mNameRect;
    QRectF mCoverRect;
    bool mPressed = false;
    // Set once a press has moved far enough; it keeps the following release from counting as a
    // click.
    bool mDragged = false;
    QPointF mPressPos;
    QRectF mAddButtonRect;
    bool mAddHover = false;
    bool mAddPressed = false;
    int mLevel = 0;
    ResFilter mFilter;
    // The layout code uses this without a null test, so it must exist before the first layout.
    CFolderAddItem* mAddItem = nullptr;
    // Null while this folder shows its own tiles. An entered folder can have an entered folder
    // too, which forms a chain that scrolling follows.
    CFolderItem* mEnteredFolder = nullptr;
    QColor mBackground{23, 23, 23, 255};
    CellPtr mAnchorCell;
    int mMode = 0;
    bool mSortDirection = false;
    int mSortType = 0;
    // Can hold tiles whose parent item is currently another one; the layouts skip those when
    // placing.
    QList<CResItemBase*> mChildren;
};
