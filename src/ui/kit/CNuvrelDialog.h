#pragma once
// Base of every dialog of the application: a frameless window with a rounded content frame and a
// drawn shadow band, a title bar (title, close and zoom buttons), keys (Escape closes, Return
// confirms, five shortcut hooks), centring on its parent or screen before each exec, and
// registration of non-modal dialogs with the application's registry. The modal loop (exec, done,
// result) is CBaseDialog's: every close ends it, and a dialog deleted while exec waits makes exec
// return -1 without touching the freed object.
// Without a compositing manager the window is cut to its rounded content frame: the translucent
// shadow band would otherwise show black.

#include <array>

#include <QColor>
#include <QPixmap>

#include "src/platform/component/CBaseDialog.h"

class CSvgButton;
class CTextLabel;
class QAction;

class CNuvrelDialog : public CBaseDialog {
    Q_OBJECT
public:
    explicit CNuvrelDialog(QWidget* parent = nullptr, bool modal = false,
                           const QColor& background = QColor(41, 41, 41, 255));
    ~CNuvrelDialog() override;

    void setTitle(const QString& title, int height);
    void setTitleColor(const QColor& normal, const QColor& second);
    void setTitlePixSize(int size, bool flag);
    void setDialogSize(int width, int height);
    void setResizeDisabled(bool disabled);
    void setCloseBtnDisabled(bool disabled);
    void setKeyCloseDisabled(bool disabled);
    bool isKeyCloseDisabled() const { return mKeyCloseDisabled; }
    void hideTitleButtons(bool hideTitleBar);
    void hideHeadWidget();
    void setNoticeFlag(bool flag) { mNoticeFlag = flag; }
    bool getNoticeFlag() const { return mNoticeFlag; }
    QWidget* getHeadWidget() const { return mTitleBar; }
    CTextLabel* getTitleLabel() const { return mTitleLabel; }
    QWidget* getContentWidget() const { return mContent; }
    // Width in pixels of the shadow band around the content frame (not scaled).
    static int shadowBand();
    CSvgButton* getCloseButton() const { return mCloseBtn; }
    CSvgButton* getZoomButton() const { return mZoomBtn; }
    bool isModalDialog() const { return mModal; }
    bool isShadowDirty() const { return mShadowDirty; }
    // How often the shadow cache was rebuilt (each resize or scale change rebuilds it once).
    int shadowBuildCount() const { return mShadowBuilds; }
    // Whether the window is cut to its content frame (no compositing manager when last shown).
    bool isCutToFrame() const { return !mask().isEmpty(); }

public slots:
    virtual void dialogCloseBtnClick();
    void onMaxBtnStateSlt(CFramelessWidget::MaxBtnState state);
    void onDialogMaxClick();
    void initCurScreen();

protected:
    // Hooks, in this order.
    virtual void upDialogPoint();
    virtual void reMoveDialog();
    virtual void subDialogSizeChange();
    virtual void subDialogDpiChange();
    virtual void subDialogAttrChange();
    virtual void dialogKeyEvent(QEvent* event);
    virtual void dialogKeyEnter();
    virtual void undoKey();
    virtual void redoKey();
    virtual void leftKey();
    virtual void rightKey();
    virtual void spaceKey();
    virtual void dialogMovePress();
    virtual void dialogMoveRelease();

    // Places and shows the dialog (reMoveDialog) before each exec.
    void prepareExec() override;
    void subKeyEvent(QKeyEvent* event) override;
    void widgetMovePress() override;
    void widgetMoveRelease() override;
    void widgetClose() override;
    void subWidgetSizeChange() override;
    void subWidgetDpiChange() override;
    QRect headArea() const override;

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

    QWidget* mContent;

private:
    void rebuildShadow();
    // The window's shape for the desktop asked at the last show: whole with a compositing
    // manager, else the rounded content frame (the frame's edge then takes the resize grip).
    void applyShape();
    void registerWithApp();
    void unregisterFromApp();

    bool mNoticeFlag = false;
    QWidget* mTitleBar;
    CSvgButton* mCloseBtn;
    CSvgButton* mZoomBtn;
    CTextLabel* mTitleLabel = nullptr;
    QPixmap mShadow;
    bool mShadowDirty = true;
    bool mComposited = true;
    bool mCompositionKnown = false;
    int mShadowBuilds = 0;
    // left, right, top, bottom edges; left-top, left-bottom, right-top, right-bottom corners
    std::array<QPixmap, 8> mEdges;
    std::array<QAction*, 5> mShortcuts{};
    bool mKeyCloseDisabled = false;
    bool mModal;
    bool mRegistered = false;
};
