#pragma once
// One point of a keyframed Bezier chain. A key point has a position, a time (or uses its x as time),
// a curve type, an interpolation code and two control points (the handles before and after it),
// created with it and living exactly as long as it does; a control point knows its key point.
// Always held through shared pointers. Positions are finite: a move to a non-finite place is
// refused and leaves the point where it was.

#include <memory>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/AttributeCurve/IBezierPoint.h"

class BezierPoint : public IBezierPoint, public std::enable_shared_from_this<BezierPoint> {
public:
    using Ptr = std::shared_ptr<BezierPoint>;

    // A key point. A time below 0 makes the point use its x as time.
    BezierPoint(const ValueKey& x, const ValueKey& y, const TimeKey& time);
    BezierPoint(const PairF& pos, const TimeKey& time);
    // A control point owned by `parent`; its position starts unset.
    explicit BezierPoint(BezierPoint* parent);
    BezierPoint(const BezierPoint&) = delete;
    BezierPoint& operator=(const BezierPoint&) = delete;
    ~BezierPoint() override;

    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // Reads into temporaries first: a refused object changes nothing.
    bool Unserialize(const rapidjson::Value& value) override;

    TimeKey GetTime() const override;
    ValueKey GetPosX() const override { return pos.x; }
    ValueKey GetPosY() const override { return pos.y; }
    PairF GetPos() const override { return pos; }
    int GetCurveType() const override { return curveType; }
    int GetIntpType() const override { return intpType; }
    // Throws std::bad_weak_ptr when the owner is not (or no longer) held by a shared pointer.
    Ptr GetParent() const override;

    void SetCurveType(int type) { curveType = type; }
    void SetIntpType(int code) { intpType = code; }
    bool UsesPosXAsTime() const { return usePosXasTime; }
    // The time as stored, whatever the time axis.
    TimeKey GetStoredTime() const { return time; }

    Ptr GetPrevControl() const { return prevControl; }
    Ptr GetNextControl() const { return nextControl; }

    // Moves the point and drags its valid control points by the same offset. A non-finite target
    // (for the point or any dragged control) logs "Wrong BezierPoint Pos" and throws
    // std::runtime_error("CHECK_FATAL") with nothing moved.
    void SetPos(const PairF& position);
    void SetPosX(const ValueKey& x);
    void SetPosY(const ValueKey& y);
    // Stores the time, or moves the point horizontally when its x is its time.
    void SetTime(const TimeKey& newTime);

    // Set and finite (the unset value is the lowest double in both coordinates).
    bool IsValid() const;

    // Snapshot (true) or drop of the snapshot (false) of this point and its controls.
    void SavePosition(bool save);
    // Puts the snapshot positions back, without dragging controls; the snapshots stay.
    void RestorePosition();

    void SetRefPos(const PairF& position);
    PairF GetRefPos() const;
    bool HasRefPos() const { return refPos != nullptr; }

    void SetMarked(bool flag) { marked = flag; }
    bool IsMarked() const { return marked; }

    // A new key point with the same position, times, flags and control positions.
    Ptr Clone() const;
    // Control-type points whose y is the slope of the line from this point to its next control
    // (or from its previous control to it); empty when that slope is not finite.
    Ptr GetSlopeToNext();
    Ptr GetSlopeFromPrev();

private:
    struct Parsed;
    static void Parse(const rapidjson::Value& value, Parsed& parsed, bool isControl);
    void Apply(const Parsed& parsed);
    static PairF UnsetPos();

    PairF pos;
    std::shared_ptr<PairF> savedPos;
    TimeKey time;
    int curveType = 0;
    int intpType = 240;
    bool usePosXasTime = false;
    Ptr prevControl;
    Ptr nextControl;
    BezierPoint* parent = nullptr;
    std::shared_ptr<PairF> refPos;
    bool marked = false;
};
