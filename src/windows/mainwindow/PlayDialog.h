#pragma once
// The frameless, translucent tool window the player panel keeps over the preview picture. It
// carries the preview's floating controls (zoom control, tip, model-loading overlay, "Image
// Loading" overlay, the "Auto start next time" strip), places them, relays their signals, and
// shows the right-click menu built from the on-canvas controls' menu entries. Its window shape
// covers only the controls it shows, so the picture and the pointer reach the preview screens
// below everywhere else, with or without a compositing manager.

#include <vector>

#include <QDialog>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QRegion>
#include <QString>

#include "src/app/services/AppServices.h"
#include "src/ai/effects/VideoAIEffect.h"
#include "src/effects/controls/PopupContent.h"
#include "src/windows/mainwindow/PlayRMenuType.h"

class CCheckBox;
class CPlayerScaleWidget;
class NuvrelDecodecWidget;
class NuvrelSuperLoadWidget;
class NuvrelSuperTipWidget;
class QAction;

Q_DECLARE_METATYPE(PopupContent)

class PlayDialog : public QDialog {
    Q_OBJECT
public:
    PlayDialog(const AppServices& services, QWidget* parent, Qt::WindowFlags flags = Qt::WindowFlags());
    ~PlayDialog() override;

    // Shows or hides the tip; while a model load runs it changes nothing and answers true.
    bool showTip(bool show);
    bool isTipVisible() const;
    void setLoadWidgetVisible(bool show, bool completed);
    void showInferenceFailed();
    void showLoadSuccess(int value);
    // The preview's progress for the processing overlay (0..1).
    void setInferenceProgress(double progress);
    void stopLoad();
    int getLoadState() const;
    void clearLoading() { mLoading = false; }
    void showDecodeWidget(bool show);
    void setZoomPercent(double percent);
    void setZoomVisible(bool visible);
    void updateUI(double scale);

    // The parts, for the player panel's placement and for tests.
    CPlayerScaleWidget* zoomWidget() const { return mZoomWidget; }
    NuvrelSuperTipWidget* tipWidget() const { return mTipWidget; }
    NuvrelSuperLoadWidget* loadWidget() const { return mLoadWidget; }
    NuvrelDecodecWidget* decodeWidget() const { return mDecodeWidget; }
    QWidget* autoStartBar() const { return mAutoStartBar; }
    CCheckBox* autoStartCheck() const { return mAutoStartCheck; }
    QMenu* lastMenu() const { return mMenu; }
    bool isLoading() const { return mLoading; }
    double scale() const { return mScale; }
    // The menu for a menu entry (a root menu when `menu` is null), owned by the caller.
    QMenu* buildMenu(const PopupContent& content, QMenu* menu);
    // The window shape the shown controls need: with a compositing manager the rectangles of the
    // shown controls (their own masks applied); without one only the pixels they draw that are not
    // faint (alpha 32 and more), since the server then shows a translucent window's pixels
    // unblended, transparent ones as black. Never empty: with nothing shown it is one pixel outside
    // the window.
    QRegion controlsShape(bool composited) const;

signals:
    void sendDialogKeyEvent(int key);
    void sendPlayerScale(int scale);
    bool sendModelLoadFinish(bool finish, bool local, bool force = false);
    void sendLoadModeState(bool state);
    void sendLoacCancel();
    void sendUseLocalModelOnly();
    void sendPlayerRefresh();
    void sendPlayerRMenuEvent(PlayRMenuType type);

public slots:
    void onPlayerLoadSuperAi(std::vector<VideoAIEffect::Operation> modelKeys, bool force = false);
    void onPlayerLoadSuperFinish(bool finish, bool local);
    void onPlayerLoadSuperCancel();
    void onLoadModelStateSlt(bool state);
    void onUpPlayerRandFlag();
    void onPlayerPopMenuSlt(PopupContent popContent);
    void onRightMenuActClick(QAction* act);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    AppServices mServices;
    // The shape follows the controls one event loop turn after they show, hide, move or resize.
    void scheduleShape();
    void applyShape();
    void layoutOverlays();
    // The strip goes right under the overlay it belongs to.
    void placeAutoStartBarUnder(QWidget* overlay);
    void placeAutoStartCheck();
    void applyAutoStartStyle();
    bool appLoadingImages() const;

    NuvrelSuperTipWidget* mTipWidget = nullptr;
    CPlayerScaleWidget* mZoomWidget;
    bool mZoomWanted = true;
    NuvrelDecodecWidget* mDecodeWidget;
    NuvrelSuperLoadWidget* mLoadWidget = nullptr;
    QWidget* mAutoStartBar;
    CCheckBox* mAutoStartCheck;
    bool mLoading = false;
    bool mLoadForce = false;
    QMap<QString, QString> mMenuTexts;
    QPointer<QMenu> mMenu;
    double mScale = 1.0;
    bool mShapePending = false;
};
