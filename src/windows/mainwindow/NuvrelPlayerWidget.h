#pragma once
// The preview area of the main window. It owns the image player and what the player renders with
// the selected image (the super-resolution effect, the face effect and the text blocks), shows the
// player's screens as one split before/after view or two views side by side under a thin head bar
// (captions, resolutions, view-mode buttons), keeps the preview dialog over the views and shows the
// start page while no image is selected. It also runs the refresh cycle that brings in the models.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWindow>

#include "src/app/services/AppServices.h"
#include "src/ai/effects/SRSScale.h"
#include "src/ai/effects/VideoAIEffect.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "src/platform/component/UpdateInterfaceWidget.h"
#include "src/effects/controls/PopupContent.h"
#include "src/ui/kit/IPreviewPlayer.h"
#include "src/windows/mainwindow/LoadModelState.h"
#include "src/windows/mainwindow/PlayDialog.h"
#include "src/windows/mainwindow/PlayRMenuType.h"
#include "src/foundation/utils/PairF.h"

class AttributeCommand;
class BlockAttribute;
class CLoadModelInfoThread;
class CPngButton;
class CSvgButton;
class CTextLabel;
class Cell;
class EventManagerSender;
class FaceEnhancer;
class IPlayerZELQ;
class QTimer;
class Resource;
class SRScalingPipeline;
class VideoEffect;

using CellPtr = std::shared_ptr<Cell>;

// It is also the preview player the settings page and the prompt dialog reach.
class NuvrelPlayerWidget : public UpdateInterfaceWidget, public IPreviewPlayer {
    Q_OBJECT
public:
    using BlockList = std::vector<std::shared_ptr<BlockAttribute>>;
    // Makes the player (CreatePlayerZELQ by default; the refresh tests give a player of their own).
    using PlayerFactory = std::function<IPlayerZELQ*(NuvrelPlayerWidget* panel)>;

    // The application's services (it registers itself as the application's player panel). With
    // playerAfterFirstExpose the player is made once the panel's window is first exposed (and so
    // painted on the screen), after the panel's first show, instead of after its construction: the
    // main window may be built ahead, hidden, while the splash still shows, and making the player
    // then would hold the window back; made at the show, it held back the window's first paint.
    explicit NuvrelPlayerWidget(const AppServices& services, QWidget* parent = nullptr,
                                PlayerFactory factory = {}, bool playerAfterFirstExpose = false);
    ~NuvrelPlayerWidget() override;

    IPlayerZELQ* getPlayer() const { return mPlayer; }
    std::shared_ptr<BlockList> getBlocks() const { return mBlocks; }
    std::shared_ptr<Resource> getCurResource() const { return mResource; }
    std::shared_ptr<Resource> getCurResource() override { return mResource; }
    CellPtr getCurrentCell() const { return mCell; }
    bool hasResource() const { return mResource != nullptr || mStandIn; }
    bool hasResource() override { return std::as_const(*this).hasResource(); }
    PairF getImageSize() const;
    void resetView();
    void resetPlayer();
    void setCurrentBlock(const std::shared_ptr<VideoEffect>& effect,
                         const std::shared_ptr<BlockAttribute>& block);
    // The text the Text panel lists: the selected one, else the one it listed last, else the
    // first; null when no text is drawn. A drawn text is always listed, selected or not.
    std::shared_ptr<BlockAttribute> listedBlock() const;
    // Removes the listed text (the Delete key over the preview, "Remove Text" in its menu).
    void removeListedText();
    void exportCurrentImage();
    void exportCurrent() { exportCurrentImage(); }
    void hideInfoOverlay();
    void updateZoomDisplay();
    void refreshViewZoom() { updateZoomDisplay(); }
    void releasePlayDialog();
    void setPlayerEnabled(bool enabled);
    void releasePlayer();
    void syncDialogGeometry();
    void updateUI(const double& scale) override;

    // Refresh and models.
    void playerTryRefresh(bool autoLoad) override;
    void loadAndRefresh();
    void checkCustomScale();
    std::vector<VideoAIEffect::Operation> getRequiredModels();
    void updateScalingPipeline() override;
    void applyFaceEnhanceSettings();
    void updateResolutionLabels();
    void reinitPipeline();
    std::shared_ptr<SRScalingPipeline> createScalingPipeline();

    // Stands an entry and its displayed size in for a decoded picture (hosts and tests of the side
    // panels that have no decoders); an empty cell ends it.
    void setCurrentImage(CellPtr cell, std::shared_ptr<Resource> resource, const PairF& size);
    // The operations other panels asked of this one, oldest first ("playerTryRefresh(true)",
    // "updateScalingPipeline", "checkCustomScale", "applyFaceEnhanceSettings", "exportCurrent",
    // "refreshViewZoom"); the last 100 are kept.
    QStringList calls() const { return mCalls; }
    // Lends the panel a player its caller keeps owning (the navigator's tests); null gives the panel
    // its own player back.
    void setPlayer(IPlayerZELQ* player);
    void clearCalls() { mCalls.clear(); }

    // For the window and the tests.
    int viewMode() const { return mViewMode; }
    PlayDialog* playDialog() const { return mDialog; }
    QWidget* viewHost() const { return mViewHost; }
    QWidget* headBar() const { return mHeadBar; }
    QWidget* startContainer() const { return mStartContainer; }
    CSvgButton* singleButton() const { return mSingleButton; }
    CSvgButton* doubleButton() const { return mDoubleButton; }
    QWidget* splitScreen() const { return mSplitScreen; }
    QWidget* resultScreen() const { return mResultScreen; }
    QWidget* sourceScreen() const { return mSourceScreen; }
    QString sourceSizeText() const;
    QString outputSizeText() const;
    CTextLabel* outputSizeLabel() const { return mOutputSizeLabel; }
    QSize outputSize() const { return mOutputSize; }
    std::shared_ptr<SRScalingPipeline> scalingEffect() const { return mScaling; }
    std::shared_ptr<FaceEnhancer> faceEffect() const { return mFace; }
    bool modelsStarted() const { return mModelsStarted; }
    // Whether the player's contexts are being made (the player then follows by itself).
    bool isPreparingPlayer() const { return mPreparing; }
    bool autoLoad() const { return mAutoLoad; }
    bool userRefresh() const { return mUserRefresh; }
    bool isPanelEnabled() const { return mEnabled; }
    CLoadModelInfoThread* modelInfoThread() const { return mModelThread; }
    // The application's player panel, null without one.
    static NuvrelPlayerWidget* of(const IAppPlayer& player);
    // The left edge and width of the source and result views in view mode 0 (host coordinates).
    static int halfWidth(int hostWidth, double scale);
    // The index path of the menu entry of that name in a control's menu (empty when absent).
    static std::vector<int> popupPath(const PopupContent& menu, const std::string& name);
    // The style to plan with: the application's when the super-resolution catalogue lists it, else
    // the catalogue's first style (logged), so a stale setting never fails the pipeline.
    static std::string usableStyle(const std::string& style);
    // The scaling target of an upscale value: -1 the custom size (a missing side completed from the
    // stored image size, each side kept within 32..4096; `w`/`h` then hold what is to be saved),
    // below 9 a ratio, else the preset resolution upscale / 1000. False when the custom size cannot
    // be completed (no stored size). SRSScale refuses impossible values by throwing.
    static bool makeTarget(int upscale, int& w, int& h, const QSize& stored, SRSScale& target);

signals:
    void sendLoadModeState(bool start, bool disMain);
    void sendPlayPopMenu(PopupContent popContent);
    // Every end of a refresh, as the player reported it (the refresh tests and the benchmark wait on it).
    void sendRefreshEnded(bool finish, bool renderFail);
    // The player is about to be deleted (the window's shutdown): whoever borrowed it lets go now.
    void playerReleasing();

public slots:
    // Makes the player now, its GL contexts on the GUI thread unless prepared (see preparePlayer).
    void initPlayer();
    // Has the player's GL contexts made on another thread and then makes the player (initPlayer);
    // what the panel makes by itself after its construction or its window's first expose.
    void preparePlayer();
    void onPlayerHeadBtnClickSlt();
    void onResSelectResourceSlt(CellPtr resource);
    void onPlayerScaleChanged(int value);
    void onPlayerScaleChanged();
    void upPlayerScaleInfo();
    void onPlayerRMenuSlt(PlayRMenuType type);
    void onPlayerModeState(bool enabled);
    void onPlayerTipState(bool show);
    void onCellInfoClicked() {}
    void onPlayerRefreshSlt(bool finish, bool renderFail);
    // The preview's progress (0..1, the AI inference and then the screen levels), shown in the
    // processing overlay.
    void onPlayerRefreshProgressSlt(double progress);
    void onPlayerLoadSuperAi(std::vector<VideoAIEffect::Operation> models);
    void onModeLoadFinish(bool finish, bool load, bool force = false);
    void onModelChangedSlt();
    void onPlayerCancelSlt();
    void onAiModelChanged(bool isLocal);
    void onRefreshBtnSlt();
    void initResLoadFinish(bool initPlayer);
    void onLoadMediaInfoSlt(bool finish, ModelError error, bool force);
    void onLoadModelStopSlt(LoadModelState state);
    void onUseLocalModelOnlySlt();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    AppServices mServices;
    void layoutChildren();
    CSvgButton* makeHeadButton(const QString& prefix, bool separator);
    // The "Image Loading" wait of a refresh: shown a moment after a posted request, ended by its
    // report, or at once when the player posted nothing or dropped the request (reset).
    void restartBusyTimer();
    void endBusyWait();
    // The scaling target of the current upscale value; false when the custom size is incomplete
    // and there is no image to complete it from.
    bool scalingTarget(SRSScale& target);
    void initScaling(const std::shared_ptr<SRScalingPipeline>& scaling);
    bool appLoadingImages() const;
    // Shows a control's menu through the preview dialog and hands the choice (or none) back to the
    // screen control that waits for it.
    void showControlMenu(const PopupContent& menu);
    void deliverPopupChoice(const std::vector<int>& path);

    PlayerFactory mFactory;
    QWidget* mHeadBar = nullptr;
    CSvgButton* mSingleButton = nullptr;
    CSvgButton* mDoubleButton = nullptr;
    CTextLabel* mBeforeCaption = nullptr;
    CTextLabel* mAfterCaption = nullptr;
    CPngButton* mInfoButton = nullptr;
    CTextLabel* mSourceSize = nullptr;
    CTextLabel* mOutputSizeLabel = nullptr;
    QWidget* mViewHost = nullptr;
    PlayDialog* mDialog = nullptr;
    QTimer* mBusyTimer = nullptr;
    QWidget* mStartContainer = nullptr;
    UpdateInterfaceWidget* mStartPage = nullptr;
    CLoadModelInfoThread* mModelThread = nullptr;

    int mViewMode = 1;
    CellPtr mCell;
    std::shared_ptr<Resource> mResource;
    std::shared_ptr<EventManagerSender> mSender;
    IPlayerZELQ* mPlayer = nullptr;
    QWidget* mSplitScreen = nullptr;
    QWidget* mResultScreen = nullptr;
    QWidget* mSourceScreen = nullptr;
    std::shared_ptr<BlockList> mBlocks;
    std::shared_ptr<SRScalingPipeline> mScaling;
    std::shared_ptr<FaceEnhancer> mFace;
    // The effects the model thread's last run attached models to.
    std::weak_ptr<SRScalingPipeline> mLoadingScaling;
    std::weak_ptr<FaceEnhancer> mLoadingFace;
    QSize mOutputSize;
    bool mModelsStarted = false;
    // The player is still to be made once the window is first exposed; a released panel drops it.
    bool mPlayerAfterExpose = false;
    // The panel's window, watched for its first expose from the panel's first show on.
    QPointer<QWindow> mExposeWatched;
    void preparePlayerAfterExpose();
    // The player's contexts are being made; initPlayer follows.
    bool mPreparing = false;
    bool mAutoLoad = true;
    bool mUserRefresh = false;
    bool mEnabled = true;
    std::shared_ptr<BlockAttribute> mCurrentBlock;
    // The text the Text panel was last given (kept while a refresh deselects it).
    std::weak_ptr<BlockAttribute> mListedBlock;
    bool mStandIn = false;
    // While a player is lent, the panel's own one waits here.
    bool mLent = false;
    IPlayerZELQ* mOwnPlayer = nullptr;
    PairF mStandInSize;
    QStringList mCalls;
    void record(const QString& call);
};
