#pragma once
// The application's only top-level window: a frameless window with the head bar across the top,
// the property column on the right and, in the left column, the preview, the bottom bar and the
// image list, whose height the user drags. It disables its panels while models load, asks before
// closing with unexported images, offers the previous run's images at start and shows the
// promotion popup the update service announces.

#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "src/app/context/ProDateStu.h"
#include "src/app/services/AppServices.h"
#include "src/platform/component/CFramelessWindow.h"
#include "src/windows/mainwindow/BtLineState.h"

class Cell;
class CSplitLine;
class LocalResourceFolder;
class MainHeadWidget;
class MainWindowPanels;
class NuvrelBtmWidget;
class NuvrelPlayerWidget;
class NuvrelProWidget;
class PromotionFetcher;
class PromotionWidget;
class ResourceManageWidget;

class MainWindow : public CFramelessWindow {
    Q_OBJECT
public:
    // The application's services, passed on to the panels it makes.
    explicit MainWindow(const AppServices& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    void showCenteredMaximized();
    Q_INVOKABLE std::shared_ptr<Cell> getCurrentCell() const;
    std::shared_ptr<LocalResourceFolder> getCurrentFolder() const;
    void deleteSelectedRes();
    void selectAllRes();
    void releasePlayDialog();

    // The panels, for the application and the tests.
    MainHeadWidget* headBar() const { return mHead; }
    NuvrelPlayerWidget* playerPanel() const { return mPlayer; }
    NuvrelProWidget* sidePanel() const { return mSide; }
    ResourceManageWidget* imageList() const { return mList; }
    NuvrelBtmWidget* bottomBar() const { return mBottom; }
    PromotionFetcher* promotionFetcher() const { return mPromotion; }
    QWidget* promotionPopup() const { return mPopup; }
    int listHeight() const { return mListHeight; }
    double listRatio() const { return mListRatio; }
    bool isDragging() const { return mDragging; }
    int expandedMaximum() const { return mExpandedMax; }
    int expandedMinimum() const { return mExpandedMin; }
    // The smallest size the window allows, from the screen's available area (design pixels).
    static QSize minimumSizeFor(const QSize& available, double scale);
    // Runs the layout (also what every list height change does).
    void relayout() { windowReLayout(); }

signals:
    void sig_PopDataInfo(ProDateStu dataStu);

public slots:
    void setPlayerEnabled(bool enabled);
    void onResExpandSlt(bool expand);
    void onResBtLineMoveSlt(BtLineState state, int move);
    void onResZoomChangedSlt(int value);
    void onPopWebUrlStart(std::vector<std::string> urls);
    void onpopUrlDataInfoSlt(ProDateStu dataStu);
    void onLastResCheckSlt();
    void initMoveDialogPos();
    void onHeadCloseWindow();
    void onLoadModelStateSlt(bool start, bool disMain = true);

protected:
    void windowReLayout() override;
    void windowDpiChanged() override;
    void windowMaxChanged(int state) override;
    bool windowCloseCheck() override;
    void windowClose() override;
    void windowMoveBegin() override;
    void windowMoved() override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AppServices mServices;
    void showPromotion(const ProDateStu& record);

    MainHeadWidget* mHead = nullptr;
    NuvrelPlayerWidget* mPlayer = nullptr;
    NuvrelProWidget* mSide = nullptr;
    ResourceManageWidget* mList = nullptr;
    QPointer<QWidget> mPopup;
    NuvrelBtmWidget* mBottom = nullptr;
    CSplitLine* mSplitLine = nullptr;
    bool mDragging = false;
    int mListHeight = 158;
    double mListRatio = 0.2;
    int mDragStartHeight = 0;
    PromotionFetcher* mPromotion = nullptr;
    int mExpandedMax = 0;
    int mExpandedMin = 0;
    std::unique_ptr<MainWindowPanels> mPanels;
    bool mClosed = false;
    // The previous run's images are offered once the window is first shown: the window may be
    // built ahead, hidden, while the splash still shows.
    bool mLastResCheckPending = true;
    // The first show and the first paint after it are logged (start-up's figures are read there).
    bool mFirstShowLogged = false;
    bool mFirstPaintPending = false;
};
