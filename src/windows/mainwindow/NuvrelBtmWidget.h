#pragma once
// The bar between the preview and the image list: "Add" with its import menu, the list-mode
// switch, the folder head, the tile zoom and the delete button. Its top edge is the drag line that
// resizes the list; the bar reports the gestures and the main window resizes.

#include <QPoint>
#include <QPointer>

#include "src/app/services/AppServices.h"
#include "src/platform/component/UpdateInterfaceWidget.h"
#include "src/windows/mainwindow/BtLineState.h"

class CResModeWidget;
class CResSlider;
class CSplitLine;
class CSvgButton;
class CSvgWidget;
class CTextSvgButton;
class NuvelResMenuWidget;
class QAction;
class QMenu;

class NuvrelBtmWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit NuvrelBtmWidget(const AppServices& services, QWidget* parent = nullptr);

    void updateUI(const double& scale) override;

    // For the window and its tests.
    CTextSvgButton* addButton() const { return mAddButton; }
    CSplitLine* splitLine() const { return mSplitLine; }
    CResModeWidget* modeSwitch() const { return mModeSwitch; }
    CResSlider* zoomSlider() const { return mZoomSlider; }
    CSvgWidget* zoomIcon() const { return mZoomIcon; }
    CSvgButton* deleteButton() const { return mDeleteButton; }
    NuvelResMenuWidget* folderHead() const { return mFolderHead; }
    QMenu* importMenu() const { return mImportMenu; }

signals:
    void sendResExpandState(bool expand);
    void sendResLineState(BtLineState state, int move);
    void sig_zoomValueChanged(int value);
    void sig_deleteSelectRes();

public slots:
    void onResExpandBtnSlt(bool isVerMode);
    void onImportBtnClick();
    void onImportMenuTig(QAction* action);
    void onDelResBtnEnabled(bool enabled);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    AppServices mServices;
    int centredY(const QWidget* child) const;

    CTextSvgButton* mAddButton = nullptr;
    CSplitLine* mSplitLine = nullptr;
    CResModeWidget* mModeSwitch = nullptr;
    bool mPressed = false;
    QPoint mPressPoint;
    CSvgWidget* mSeparator = nullptr;
    QMenu* mImportMenu = nullptr;
    CSvgWidget* mZoomIcon = nullptr;
    CResSlider* mZoomSlider = nullptr;
    NuvelResMenuWidget* mFolderHead = nullptr;
    CSvgButton* mDeleteButton = nullptr;
    bool mDeleteEnabled = false;
    QPointer<QWidget> mWatchedWindow;
};
