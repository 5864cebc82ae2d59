#pragma once
// The base of every keyframed curve: key points (Bezier points with two handles) over a duration,
// the Bezier segments between consecutive key points, evaluation at a time, the interactive edit of
// a key point or a handle, re-timing with the block that plays the owning setting, and the JSON and
// preset forms. Segments are derived from the key points and rebuilt after every change. The curve
// mutex guards only rebuilding and evaluation; callers guard everything else.

#include <functional>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/AttributeCurve/BezierCurve.h"
#include "src/model/effectmodel/Attribute/AttributeCurve/BezierPoint.h"
#include "src/model/effectmodel/Attribute/KeyframeMap.h"
#include "src/model/effectmodel/Attribute/StretchedInfoVec.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/TimeKey.h"
#include "src/foundation/utils/ValueKey.h"

class BlockDuration;
class EffectSettingBase;

class AttributeCurve : public SerializationBase {
public:
    using PointPtr = std::shared_ptr<BezierPoint>;
    using CurvePtr = std::shared_ptr<BezierCurve>;
    using PointMap = KeyframeMap<PointPtr>;
    using CurveMap = KeyframeMap<CurvePtr>;
    using SettingPtr = std::shared_ptr<EffectSettingBase>;

    AttributeCurve(const TimeKey& duration, const PairF& defaultPosition);
    AttributeCurve(const AttributeCurve&) = delete;
    AttributeCurve& operator=(const AttributeCurve&) = delete;
    ~AttributeCurve() override;

    // ---- virtual operations, in slot order ----
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // Refuses a value of the wrong JSON kind with SerializationException before changing anything.
    bool Unserialize(const rapidjson::Value& value) override;
    virtual std::unique_ptr<AttributeCurve> Clone() const = 0;
    virtual bool CopyFrom(const AttributeCurve& other);
    // Replaces the key points in [start, end] with copies of the other curve's, placed over [start,
    // end] (length 0) or over [start, start + length].
    virtual bool PasteKeyPoints(const AttributeCurve& other, const TimeKey& start, const TimeKey& end,
                                const TimeKey& length);
    virtual PointPtr FindKeyPointNear(const PairF& value, const ValueKey& tolerance, int skip) = 0;
    // Empty for a time outside [0, duration]; value is in/out (the concrete curve may adjust it).
    virtual PointPtr AddKeyPoint(const TimeKey& time, PairF& value, int mode) = 0;
    // A key point at the time on the curve's own path; empty outside [0, duration].
    virtual PointPtr AddKeyPointAt(const TimeKey& time);
    virtual bool SetKeyPointCurveType(const PointPtr& point, int type);
    virtual bool SetKeyPointInterpolation(const PointPtr& point, int code);
    virtual bool RemoveKeyPoint(const PointPtr& point) = 0;
    virtual bool BeginEdit(const PointPtr& point, bool bySlope);
    virtual PointPtr MoveEditPointX(const ValueKey& x, int mode);
    virtual PointPtr MoveEditPointY(const ValueKey& y, int mode);
    // Non-finite positions are refused by the concrete curves and change nothing.
    virtual PointPtr MoveEditPoint(PairF& position, int mode) = 0;
    // Commit keeps the moves (true); cancel restores the positions saved at BeginEdit (false).
    // False, and nothing changes, without an edit in progress.
    virtual bool EndEdit(bool commit);
    virtual bool OffsetValues(const PairF& delta);
    virtual bool ShiftKeyPoints(const SettingPtr& setting, const TimeKey& offset);

    // ---- queries (no lock; the caller guards the curve) ----
    std::vector<PointPtr> GetKeyPoints() const;
    std::vector<CurvePtr> GetCurvePoints() const;
    PointPtr GetKeyPointAt(const TimeKey& time) const;
    CurvePtr GetCurvePointOf(const PointPtr& point) const;
    CurvePtr GetPrevCurvePointOf(const PointPtr& point) const;
    TimeKey GetFirstKeyTime() const;
    TimeKey GetLastKeyTime() const;
    std::vector<TimeKey> GetKeyTimes() const;
    std::size_t GetKeyPointCount() const { return keyPoints.size(); }
    TimeKey GetDuration() const { return duration; }
    PairF GetDefaultPosition() const { return defaultPosition; }
    bool IsEditing() const { return editKeyPoint != nullptr; }
    // The value at a time: with plainBezier the segment's own point at the time, otherwise re-timed
    // by the earlier key point's easing.
    PairF ValueAt(const TimeKey& time, bool plainBezier);

    // ---- changes ----
    void ClearKeyPoints();
    // Keeps the curve's shape inside [start, end] of the setting's block and re-bases the times to
    // the cut start (or, on a block with a speed curve, drops the points outside the cut).
    void Cut(const TimeKey& start, const TimeKey& end, const SettingPtr& setting);
    void CutRebased(const TimeKey& start, const TimeKey& end, const SettingPtr& setting);
    // Re-times key points just copied from the source setting's curve into the target's time.
    void CopyValueRange(const TimeKey& newDuration, const SettingPtr& target, const SettingPtr& source,
                        const std::shared_ptr<BlockDuration>& block);
    // Follows a block stretch; frozen frames hold the value flat. Throws CHECK_FATAL when the new
    // time line does not add up to the record's duration; the curve is then left as it was. The
    // stretched curve holds new point objects (points handed out before keep their old times).
    void Stretch(StretchedInfoVec info);
    // The key points of [start, end] as a JSON array of points; the curve is left as it was.
    rapidjson::Value PresetSerialize(rapidjson::Document& document, const TimeKey& start, const TimeKey& end,
                                     const SettingPtr& setting);
    // Lays a preset array over [start, end]; a value that is not an array throws
    // SerializationException "AttributeCurve Preset Unserialize failed" with nothing changed.
    void PresetUnserialize(const rapidjson::Value& value, const TimeKey& start, const TimeKey& end);

protected:
    struct Neighbours {
        PointPtr point;
        PointPtr previous;
        PointPtr next;
    };

    void RebuildCurves();
    PointMap::iterator FindKeyPoint(const PointPtr& point);
    Neighbours GetKeyPointNeighbours(const PointPtr& point);
    void AutoSmoothKeyPoint(const PointPtr& point, const PointPtr& previous, const PointPtr& next);
    void AutoSmoothKeyPoint(const PointPtr& point);
    void AlignOppositeControl(const PointPtr& control);
    void StoreEditReference(bool store);
    void RestoreEditReference();
    // Files a key point under its time unless one is filed there already.
    void File(const PointPtr& point, const TimeKey& time) { keyPoints.TryEmplace(time, point); }
    // The segment in effect at a time, or end().
    CurveMap::iterator SegmentAt(const TimeKey& time);

    TimeKey duration;
    PairF defaultPosition;
    PointMap keyPoints;
    CurveMap curves;
    PointPtr editKeyPoint;
    PointPtr editControl;
    bool prevControlBySlope = false;
    bool nextControlBySlope = false;
    std::mutex curveMutex;

private:
    struct StretchSegment;
    // Lays the key points (clones, with their own segments) on the new time line of `segments`
    // into `stretched`; returns the new time line's length.
    TimeKey StretchInto(std::vector<StretchSegment>& segments, PointMap& stretched);
    void ReplaceByTime(PointMap& store, const std::function<TimeKey(const TimeKey&)>& retime);
};
