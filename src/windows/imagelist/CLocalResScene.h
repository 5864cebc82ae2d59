#pragma once
// The image list's scene over the local resource model: owns the root folder tile, turns the
// manager's model events (re-posted to the GUI thread) into tile operations, lays out grid or
// strip and keeps the sliders and strip arrows in step, offers the context menu, loads dropped
// files and feeds the missing-file watcher.

#include <memory>

#include <QMenu>
#include <QMutex>
#include <QPointer>
#include <QStringList>

#include "src/windows/imagelist/CResourceScene.h"

class CFolderItem;
class EventParams;
class LocalFileWatcher;

class CLocalResScene : public CResourceScene {
    Q_OBJECT

public:
    explicit CLocalResScene(const AppServices& services, QObject* parent = nullptr);
    ~CLocalResScene() override;

    void setResourceManager(std::shared_ptr<LocalResourceManager> manager);
    void initRootFolder(CellPtr rootFolder);
    void resetFilter();
    CellPtr getFolderCell() const;
    void removeSelected();
    void removeAll();
    void selectAll();
    void setItemZoom(int zoom);
    void closeContextMenu();

    std::shared_ptr<LocalResourceManager> resourceManager() const override;
    CFolderItem* rootFolder() const { return mRoot; }
    LocalFileWatcher* watcher() const { return mWatcher; }
    QMenu* contextMenu() const { return mMenu; }
    // Tiles the context menu and the removal act on (see removeSelected).
    QList<CResItemBase*> takenTiles() const;

signals:
    void sendHorLRBtnState(bool visibel, bool leftEnabled, bool rightEnabled);
    // Every relayout decision of a resource-added event (for tests and diagnostics).
    void resourceAddedLayout(bool relayout);

public slots:
    void onSelectResourceSlt(CellPtr cell);

private slots:
    void onResourceChanged(LocalResourceManagerEventParamsPtr lrmParams);
    void onLocalFileMiss(QString filePath);
    void onLocalFolderMiss(QStringList paths);

protected:
    void popMenuEvent(QGraphicsSceneMouseEvent* event) override;
    void resDragMoveEvent(QGraphicsSceneDragDropEvent*) override {}
    void resDragLeaveEvent(QGraphicsSceneDragDropEvent*) override {}
    void scaleChangedEvent(double scale) override;
    void relayoutItems(bool sizeChanged, bool revealCurrent) override;
    bool itemHitTest(const QPointF& scenePos) override;
    void selectListChanged() override;
    void currentItemLeave(CResItemBase* previous) override;
    void currentItemEnter(CResItemBase* current) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    static void relayEvent(void* userData, std::shared_ptr<EventParams> event);
    void watchCell(const CellPtr& cell);
    QList<CResItemBase*> selectedTiles() const;
    void onMenuAction(QAction* action);
    CellPtr shownFolder() const;
    void relayoutPass(bool sizeChanged, bool revealCurrent);
    void checkMissing(const std::vector<std::string>& paths, bool isFolder);

    QPointer<QMenu> mMenu;
    std::shared_ptr<LocalResourceManager> mManager;
    CFolderItem* mRoot = nullptr;
    int mAddedCount = 0;
    CellPtr mLastAdded;
    CellPtr mFirstOfLoad;
    bool mSelectNextAdded = true;
    LocalFileWatcher* mWatcher = nullptr;
    QStringList mPendingMissing;
    QMutex mPendingMutex;
    bool mRelayouting = false;
    bool mRelayoutAgain = false;
};
