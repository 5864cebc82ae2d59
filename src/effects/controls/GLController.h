#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/effects/controls/ControllerHint.h"
#include "src/effects/controls/PopupContent.h"
#include "src/foundation/utils/MouseShape.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/TimeKey.h"
#include "src/foundation/utils/ValueKey.h"

class CBaseCommand;
class GLControlFactory;
class GLCtrlBase;
class GLDevice;
class GLPainter;
class IBlockAttribute;
class VideoEffect;
struct NormalRect;
struct RefLine;

// Stands between a preview screen's device and its on-canvas controls: owns the controls, offers every
// input event of the device to them in a fixed precedence (a busy control first, then the split
// control, the active control, the other built-in controls), paints them, shows their menus and gives
// them host services, each with a fallback when its owner set no callback.
class GLController {
public:
    using Target = std::shared_ptr<void>;
    using Block = std::shared_ptr<IBlockAttribute>;
    struct HostEntry {
        Target target;
    };
    struct RecordedPopupContent {
        GLCtrlBase* control = nullptr;
        PopupContent menu;
    };

    // Query callbacks.
    using EditTimeCallback = std::function<TimeKey(const Target&, int)>;
    using TargetTimeCallback = std::function<TimeKey(const Target&, const TimeKey&)>;
    using HostListCallback = std::function<std::vector<HostEntry>()>;
    using BlocksCallback = std::function<std::vector<Block>(const Target&)>;
    // Geometry callbacks.
    using RepaintCallback = std::function<int()>;
    using VoidCallback = std::function<void()>;
    using TargetChosenCallback = std::function<void(const Target&, int)>;
    using SeekCallback = std::function<void(const TimeKey&)>;
    using CommandCallback = std::function<void(const std::shared_ptr<CBaseCommand>&, int)>;
    using NotifyCallback = std::function<void(int)>;
    // Mapping callbacks.
    using SizeCallback = std::function<PairF()>;
    using ValueCallback = std::function<ValueKey()>;
    using MapCallback = std::function<PairF(PairF)>;
    using PointCallback = std::function<void(PairF)>;
    using ZoomStepCallback = std::function<void(ValueKey, PairF)>;
    using RecordListCallback = std::function<std::vector<Target>(const Target&)>;
    using HintCallback = std::function<void(const std::vector<ControllerHint>&)>;
    // Shows a menu and answers the index path of the chosen entry; an empty answer means the host
    // shows it later and hands the choice back through DeliverPopupChoice.
    using PopupQueryCallback = std::function<std::vector<int>(const PopupContent&)>;

    static constexpr int kRefLineControl = 1;
    static constexpr int kSplitControl = 2;
    static constexpr int kViewportControl = 4;

    // Installs the event handlers on the device. Without a transform control the factory makes the
    // default one; without a factory the plain default factory is used.
    GLController(GLDevice* device, GLPainter* painter, std::function<void()> update, int flags,
                 std::unique_ptr<GLCtrlBase> transformControl = nullptr,
                 std::shared_ptr<GLControlFactory> factory = nullptr);
    ~GLController();
    GLController(const GLController&) = delete;
    GLController& operator=(const GLController&) = delete;

    void SetQueryCallbacks(EditTimeCallback editTime, EditTimeCallback displayTime,
                           TargetTimeCallback targetTime, HostListCallback hostList, BlocksCallback blocks,
                           BlocksCallback placementBlocks);
    void SetGeometryCallbacks(RepaintCallback repaint, VoidCallback render, TargetChosenCallback targetChosen,
                              SeekCallback seek, CommandCallback pushCommand, VoidCallback stored,
                              VoidCallback targetKept, VoidCallback refLinesChanged, NotifyCallback notify);
    void SetMappingCallbacks(SizeCallback canvasSize, ValueCallback zoom, SizeCallback pixelScale,
                             MapCallback toCanvas, MapCallback toWidget, PointCallback pan,
                             ZoomStepCallback zoomStep, ValueCallback viewZoom, PointCallback fitToggle,
                             VoidCallback refresh, RecordListCallback recordList);

    // The status hints of the controls (nothing happens without a callback).
    void SetHintCallback(HintCallback hints);
    void NotifyHints(const std::vector<ControllerHint>& hints);
    void SetPopupQueryCallback(PopupQueryCallback query);
    // Shows a control's menu through the callback, outside the controller's mutex; an empty answer
    // leaves the control waiting for DeliverPopupChoice.
    std::vector<int> QueryList(GLCtrlBase* control, const PopupContent& menu);
    // The choice of a menu shown later (empty: closed without one), handed under the mutex to the
    // control that asked, which acts on it as on an immediate answer. False when no control waits.
    bool DeliverPopupChoice(const std::vector<int>& path);

    // Host services: the callback's answer, or the fallback without one.
    TimeKey ConvertEditTime(const Target& target, int mode);
    TimeKey ConvertDisplayTime(const Target& target, int mode);
    TimeKey ConvertTargetTime(const Target& target, const TimeKey& time);
    std::vector<HostEntry> GetHostList();
    std::vector<Block> GetBlocks(const Target& target);
    std::vector<Block> GetPlacementBlocks(const Target& target);
    int RequestRepaint();
    void RequestRender();
    void SelectTarget(const Target& target, int hint);
    void SeekTo(const TimeKey& time);
    void PushCommand(const std::shared_ptr<CBaseCommand>& command, int hint);
    void Notify(int value);
    PairF GetCanvasSize();
    ValueKey GetZoom();
    PairF GetPixelScale();
    // The device's pixels per logical pixel, 1 without a device.
    double GetPixelRatio() const;
    PairF MapToCanvas(PairF point);
    PairF MapToWidget(PairF point);
    void NotifyPointA(PairF offset);
    void NotifyPointPair(ValueKey step, PairF anchor);
    ValueKey GetValueOrOne();
    void NotifyPointB(PairF point);
    std::vector<Target> QueryHostList(const Target& record);
    void RequestUpdate();
    void FocusDevice();

    PairF GetScreenSize() const;
    ValueKey GetAspectRatio() const;
    std::shared_ptr<NormalRect> GetCanvasRect();
    bool KeepsTarget() const { return mKeepTarget; }
    int GetMode() const { return mMode; }

    // Set by the controller's owner.
    void SetScreenSize(int width, int height);
    void SetKeepTarget(bool keep) { mKeepTarget = keep; }
    void SetCanvasRect(std::shared_ptr<NormalRect> rect);
    void SetMode(int mode) { mMode = mode; }

    void SetShowControls(bool show);
    bool IsShowControls();
    void SetEnableControls(bool enable);
    void SetAllControlsShown(bool on);

    void SetActiveEffect(const std::shared_ptr<VideoEffect>& effect, const Target& target);
    Target ChooseTarget(PairF point, const Target& current, bool emptyWhenNothing);
    void PaintControls(TimeKey time);
    void ShowPopup(GLCtrlBase* control, const PopupContent& menu);
    void GetRefLines(std::vector<RefLine>& horizontal, std::vector<RefLine>& vertical);
    void GetRefLineSegments(std::vector<RefLine>& segments);
    void SetSplitSource(const std::shared_ptr<VideoEffect>& source);
    void RefreshSplit();

    // The thirteen input handlers installed on the device.
    MouseShape mousePress(PairF pos, int button, int modifiers);
    MouseShape mouseMove(PairF pos, int button, int modifiers);
    MouseShape mouseRelease(PairF pos, int button, int modifiers);
    MouseShape mouseDoubleClick(PairF pos, int button, int modifiers);
    MouseShape keyPress(PairF pos, int key, int modifiers);
    MouseShape keyRelease(PairF pos, int key, int modifiers);
    bool stringInsert(const std::u16string& text);
    bool focusOut();
    bool dragEnter(MouseShape& shape);
    bool dragMove(PairF pos, MouseShape& shape);
    bool dragLeave(MouseShape& shape);
    bool drop(MouseShape& shape);
    bool wheel(PairF pos, int direction, int modifiers);

    GLCtrlBase* GetActiveControl();
    GLCtrlBase* GetTransformControl() const { return mTransformControl; }
    GLCtrlBase* GetRefLineControl() const { return mRefLineControl.get(); }
    GLCtrlBase* GetSplitControl() const { return mSplitControl.get(); }
    GLCtrlBase* GetViewportControl() const { return mViewportControl.get(); }
    GLDevice* GetDevice() const { return mDevice; }
    GLPainter* GetPainter() const { return mPainter; }

    static constexpr int kKeyEscape = 0x01000000;

private:
    // The controls in the order they are offered an event; `pointer`, for pointer events, lets
    // the selected item's handle under it come before the split line.
    std::vector<GLCtrlBase*> DispatchOrder(const PairF* pointer = nullptr);
    // The control filed under the effect's control name, made and filed on first use; null when the
    // effect brings none.
    GLCtrlBase* ControlFor(const std::shared_ptr<VideoEffect>& effect);
    void Attach(GLCtrlBase* control);
    void ApplyFlags(GLCtrlBase* control, bool visible, bool locked);
    void ApplyFlagsToLists();
    MouseShape PointerEvent(PairF pos, int button, int modifiers,
                            bool (GLCtrlBase::*handler)(PairF, int, int, MouseShape&));

    std::recursive_mutex mMutex;
    GLCtrlBase* mActiveControl = nullptr;
    bool mKeepTarget = false;
    GLDevice* mDevice;
    GLPainter* mPainter;
    std::function<void()> mUpdateCallback;
    int mWidth = 0;
    int mHeight = 0;
    int mMode = 0;
    bool mShowControls = true;
    bool mEnableControls = true;

    EditTimeCallback mEditTime, mDisplayTime;
    TargetTimeCallback mTargetTime;
    HostListCallback mHostList;
    BlocksCallback mBlocks, mPlacementBlocks;
    RepaintCallback mRepaint;
    VoidCallback mRender;
    TargetChosenCallback mTargetChosen;
    SeekCallback mSeek;
    CommandCallback mPushCommand;
    VoidCallback mStored, mTargetKept;
    NotifyCallback mNotify;
    SizeCallback mCanvasSize;
    ValueCallback mZoom;
    SizeCallback mPixelScale;
    MapCallback mToCanvas, mToWidget;
    PointCallback mPan;
    ZoomStepCallback mZoomStep;
    ValueCallback mViewZoom;
    PointCallback mFitToggle;
    VoidCallback mRefresh;
    RecordListCallback mRecordList;
    HintCallback mHints;
    PopupQueryCallback mPopupQuery;
    std::shared_ptr<RecordedPopupContent> mAwaitingChoice;

    std::shared_ptr<RecordedPopupContent> mPendingPopup;
    std::shared_ptr<GLControlFactory> mFactory;
    GLCtrlBase* mTransformControl = nullptr;
    std::unique_ptr<GLCtrlBase> mRefLineControl;
    std::unique_ptr<GLCtrlBase> mSplitControl;
    std::unique_ptr<GLCtrlBase> mViewportControl;
    std::map<std::string, std::unique_ptr<GLCtrlBase>> mControls;
    std::vector<GLCtrlBase*> mSplitControls;
    std::vector<GLCtrlBase*> mBuiltInControls;
    bool mAllControlsShown = false;
    std::shared_ptr<NormalRect> mCanvasRect;
};
