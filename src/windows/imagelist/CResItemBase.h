/*
 * Joins Qt's graphics item with QObject, so a tile has geometry, painting and selection as well as
 * signals and properties. Derived tiles override the virtual hooks for size, scale, cell and
 * painting, while the scene reaches them through this type. The state held here is shared: the
 * scene reads the selection and current flags, and a tile such as CResShortcutItem consults the
 * dirty flag when painting to decide whether its cached look must be rebuilt.
 */
#pragma once
// Base of every tile of the image list: binds a graphics item to one cell of the resource list
// and keeps size, name, scale, selection and repaint state and the facts read from the cell.

#include <memory>

#include <QColor>
#include <QGraphicsItem>
#include <QObject>
#include <QSizeF>
#include <QString>

// A forward declaration is enough for the shared pointer and keeps the cell's own header out of
// each file that includes this one.
class Cell;
using CellPtr = std::shared_ptr<Cell>;

// Kinds of a tile: 2 video, 5 audio, 6 text, 7 image, 8 other.
enum TileKind { TileVideo = 2, TileAudio = 5, TileText = 6, TileImage = 7, TileOther = 8 };

class CResItemBase : public QObject, public QGraphicsItem {
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
    Q_PROPERTY(QSizeF size READ itemSize WRITE setSize)
    Q_PROPERTY(QPointF pos READ itemPos WRITE setItemPos)

public:
    // qgraphicsitem_cast compares this number exactly, so a derived class needs its own value, as
    // CResShortcutItem has with UserType + 5. Casting a derived tile to this base therefore takes
    // dynamic_cast.
    enum { Type = QGraphicsItem::UserType + 1 };

    explicit CResItemBase(QObject* parent = nullptr);

    // Goes through the virtual setSize, so an override there also covers this call.
    virtual void resize(double w, double h) { setSize(QSizeF(w, h)); }
    virtual void setSize(const QSizeF& size);
    virtual QSizeF baseSize() const { return mBaseSize; }
    virtual void setName(const QString& name);
    virtual void notifySelectChanged(CellPtr cell, bool selected);
    virtual void setCell(CellPtr cell);
    virtual void setDpiScale(const double& scale);
    virtual bool paintDragImage(QPainter* painter, CellPtr cell, const QRect& area, int step, int count,
                                int index);
    // Hook for tiles that keep pixmaps rendered for one scale; CResShortcutItem renders its check
    // mark again at mScale.
    virtual void updateScaledPixmaps() {}
    virtual void updateTileSize() {}
    // Folders select the range from their anchor to cell (Shift click on a child).
    virtual void selectRange(CellPtr /*cell*/) {}

    // Starts at the tile's own origin and depends on mSize alone. Qt requires
    // prepareGeometryChange() before mSize changes, or the scene keeps using stale bounds.
    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), mSize); }
    int type() const override { return Type; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QSizeF itemSize() const { return mSize; }
    double itemWidth() const { return mSize.width(); }
    double itemHeight() const { return mSize.height(); }
    QPointF itemPos() const { return pos(); }
    void setItemPos(const QPointF& pos);
    void setBaseSize(const QSizeF& size) { mBaseSize = size; }
    QString name() const { return mName; }
    CellPtr cell() const { return mCell; }
    double scale() const { return mScale; }
    // Tells what the tile last drew, not what the scene holds now. The scene uses the difference
    // to find a tile that still shows an outdated current mark.
    bool isCurrent() const { return mCurrent; }
    bool isInView() const { return mInView; }
    bool isDirty() const { return mDirty; }
    void markDirty();
    void setSelectedQuiet(bool selected, bool notify);
    // Separate from QGraphicsItem::isSelected(); the scene's selectOnlyCell reads it to choose how
    // to handle a tile that stays selected.
    bool selectedFlag() const { return mSelectedFlag; }
    void setSelectedFlag(bool selected) { mSelectedFlag = selected; }
    QString itemPath() const;
    void refreshInfo();
    static int tileKindOf(const CellPtr& cell);

    int kind() const { return mKind; }
    int secondKind() const { return mSecondKind; }
    double duration() const { return mDuration; }
    qint64 cellIndex() const { return mIndex; }
    void refreshIndex();
    bool isInitial() const { return mInitial; }
    void setInitial(bool initial) { mInitial = initial; }
    int dropHint() const { return mDropHint; }
    void setDropHint(int hint);
    bool heightNotify() const { return mHeightNotify; }
    void setHeightNotify(bool notify) { mHeightNotify = notify; }
    bool isAvailable() const { return mAvailable; }
    void setAvailable(bool available) { mAvailable = available; }
    bool isSelectableTile() const { return mSelectable; }
    void setSelectableTile(bool selectable) { mSelectable = selectable; }

signals:
    void sizeChanged();
    void posChanged();
    void widthChanged();
    void heightChanged();
    void visiableChanged(CResItemBase* item);
    void selectChanged(CellPtr cell, bool isSelect);
    void pressItemCell(CellPtr cell);
    void sendShowMediaInfo(QString path);
    void sendResItemChanged();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

    QSizeF mSize;
    QSizeF mBaseSize;
    bool mInView = false;
    CellPtr mCell;
    double mScale = 1.0;
    QString mName;
    double mDuration = 0;
    qint64 mIndex = 0;
    int mKind = 0;
    int mSecondKind = 0;
    QString mPath;
    bool mInitial = false;
    int mDropHint = 0;
    bool mSelectedFlag = false;
    bool mHeightNotify = true;
    bool mAvailable = true;
    bool mCurrent = false;
    bool mSelectable = true;
    // Starts true so that the first paint builds the look.
    bool mDirty = true;
    QColor mTextColor{178, 178, 178, 255};
};
