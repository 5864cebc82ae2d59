/*
 * Holds the state of key points and their two handles, and moves, snapshots, copies and serializes
 * them together. A key point creates its handles in its constructor; handles have none, so each
 * recursive call from a point to its controls stops after one level. An unset handle is marked by
 * its coordinates, and IsValid is what keeps it from being dragged or written out as a position.
 * Reading runs in two steps: Parse checks everything into a Parsed tree, then Apply copies it in.
 */
#include "src/model/effectmodel/Attribute/AttributeCurve/BezierPoint.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

constexpr const char* kUnserialize = "BezierPoint::Unserialize";

bool IsFiniteNumber(double value) {
    return std::isfinite(value);
}

bool IsFinitePair(const PairF& value) {
    return IsFiniteNumber(value.x.value) && IsFiniteNumber(value.y.value);
}

// A member read as a finite number; absent is nullopt, any other kind or a non-finite number throws.
std::optional<double> ReadNumber(const rapidjson::Value& object, const char* key) {
    auto member = object.FindMember(key);
    if (member == object.MemberEnd()) return std::nullopt;
    if (!member->value.IsNumber() || !std::isfinite(member->value.GetDouble())) {
        throw SerializationException(std::string("bezier point value has a wrong ") + key,
                                     BV_ORIGIN(kUnserialize));
    }
    return member->value.GetDouble();
}

}  // namespace

// Staging area for Unserialize. An empty pos means no position was given and the current one is
// kept; prev and next are filled only for a key point.
struct BezierPoint::Parsed {
    std::optional<PairF> pos;
    double time = 0.0;
    int curveType = 0;
    int intpType = 240;
    bool usePosXasTime = false;
    std::unique_ptr<Parsed> prev;
    std::unique_ptr<Parsed> next;
};

PairF BezierPoint::UnsetPos() {
    const double lowest = std::numeric_limits<double>::lowest();
    return PairF(lowest, lowest);
}

// A negative time is a switch, not a value: the point then takes its x as time. The controls get a
// raw pointer to this because no shared pointer owns the object yet during construction, so
// shared_from_this could not be used here.
BezierPoint::BezierPoint(const ValueKey& x, const ValueKey& y, const TimeKey& time) : pos(x, y) {
    if (time < TimeKey(0.0)) {
        usePosXasTime = true;
        this->time = x.value;
    } else {
        this->time = time.value;
    }
    prevControl = std::make_shared<BezierPoint>(this);
    nextControl = std::make_shared<BezierPoint>(this);
}

BezierPoint::BezierPoint(const PairF& pos, const TimeKey& time) : BezierPoint(pos.x, pos.y, time) {}

// Creates no controls of its own, which is what ends the construction chain.
BezierPoint::BezierPoint(BezierPoint* parent) : pos(UnsetPos()), parent(parent) {}

BezierPoint::~BezierPoint() = default;

// For an x-as-time point the position decides, and the stored time is not updated when the point
// moves.
TimeKey BezierPoint::GetTime() const {
    return usePosXasTime ? TimeKey(pos.x.value) : time;
}

BezierPoint::Ptr BezierPoint::GetParent() const {
    if (parent == nullptr) return nullptr;
    return parent->shared_from_this();
}

// Moving a point from (10, 5) to (12, 8) gives the offset (2, 3), so a control at (14, 5) goes to
// (16, 8). The offset has to be taken before pos changes.
void BezierPoint::SetPos(const PairF& position) {
    const PairF delta = position - pos;
    // Every target is checked before anything moves, so a refused move leaves the whole point alone.
    bool finite = IsFinitePair(position);
    for (const Ptr& control : {prevControl, nextControl}) {
        if (finite && control && control->IsValid()) finite = IsFinitePair(control->pos + delta);
    }
    CHECK_FATAL(finite, "Wrong BezierPoint Pos");
    for (const Ptr& control : {prevControl, nextControl}) {
        // Unset controls are skipped: adding an offset to the marker value could make them look
        // set.
        if (control && control->IsValid()) control->SetPos(control->pos + delta);
    }
    pos.x = position.x;
    pos.y = position.y;
}

void BezierPoint::SetPosX(const ValueKey& x) {
    SetPos(PairF(x, pos.y));
}

void BezierPoint::SetPosY(const ValueKey& y) {
    SetPos(PairF(pos.x, y));
}

// On an x-as-time point this goes through SetPos, so the handles are dragged and a non-finite time
// is refused; the stored time stays as it was.
void BezierPoint::SetTime(const TimeKey& newTime) {
    if (usePosXasTime) {
        SetPos(PairF(ValueKey(newTime.value), pos.y));
    } else {
        time = newTime.value;
    }
}

// The unset marker is itself a finite number, so the finiteness test alone would let it through.
// One coordinate at the marker value is enough to make the point invalid.
bool BezierPoint::IsValid() const {
    const double lowest = std::numeric_limits<double>::lowest();
    return IsFinitePair(pos) && pos.x.value != lowest && pos.y.value != lowest;
}

void BezierPoint::SavePosition(bool save) {
    if (prevControl) prevControl->SavePosition(save);
    if (nextControl) nextControl->SavePosition(save);
    savedPos = save ? std::make_shared<PairF>(pos) : nullptr;
}

// Each point restores from its own snapshot; one without a snapshot keeps its current position.
void BezierPoint::RestorePosition() {
    if (savedPos) pos = *savedPos;
    if (prevControl) prevControl->RestorePosition();
    if (nextControl) nextControl->RestorePosition();
}

void BezierPoint::SetRefPos(const PairF& position) {
    refPos = std::make_shared<PairF>(position);
}

// Needs a reference position to have been set; HasRefPos tells whether there is one.
PairF BezierPoint::GetRefPos() const {
    return *refPos;
}

// The constructor argument only selects the time axis, so the stored time is copied over
// afterwards. Control positions are assigned directly, which leaves unset ones unset. The snapshot
// and the reference position are not carried over.
BezierPoint::Ptr BezierPoint::Clone() const {
    auto copy = std::make_shared<BezierPoint>(pos.x, pos.y, TimeKey(usePosXasTime ? -1.0 : 1.0));
    copy->time = time.value;
    copy->curveType = curveType;
    copy->intpType = intpType;
    copy->usePosXasTime = usePosXasTime;
    copy->marked = marked;
    if (prevControl) copy->prevControl->pos = prevControl->pos;
    if (nextControl) copy->nextControl->pos = nextControl->pos;
    return copy;
}

// From (2, 1) to a control at (6, 9) the slope is 8 / 4 = 2, and the result is the point (6, 2).
// The control should be set beforehand; BezierCurve::GetControlSlopes asks only for controls that
// take part.
BezierPoint::Ptr BezierPoint::GetSlopeToNext() {
    if (!nextControl) return nullptr;
    const ValueKey slope = (nextControl->pos.y - pos.y) / (nextControl->pos.x - pos.x);
    if (!IsFiniteNumber(slope.value)) return nullptr;
    auto point = std::make_shared<BezierPoint>(this);
    point->SetPos(PairF(nextControl->pos.x, slope));
    return point;
}

BezierPoint::Ptr BezierPoint::GetSlopeFromPrev() {
    if (!prevControl) return nullptr;
    const ValueKey slope = (pos.y - prevControl->pos.y) / (pos.x - prevControl->pos.x);
    if (!IsFiniteNumber(slope.value)) return nullptr;
    auto point = std::make_shared<BezierPoint>(this);
    point->SetPos(PairF(prevControl->pos.x, slope));
    return point;
}

rapidjson::Value BezierPoint::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    // An unset position is left out, so reading the object back into a fresh control leaves it
    // unset.
    if (IsValid()) {
        object.AddMember("PosX", pos.x.value, allocator);
        object.AddMember("PosY", pos.y.value, allocator);
    }
    object.AddMember("time", time.value, allocator);
    object.AddMember("curveType", curveType, allocator);
    object.AddMember("intpType", intpType, allocator);
    object.AddMember("usePosXasTime", usePosXasTime, allocator);
    if (prevControl) object.AddMember("prevControl", prevControl->Serialize(document), allocator);
    if (nextControl) object.AddMember("nextControl", nextControl->Serialize(document), allocator);
    if (refPos) {
        object.AddMember("RefPosX", refPos->x.value, allocator);
        object.AddMember("RefPosY", refPos->y.value, allocator);
    }
    return object;
}

void BezierPoint::Parse(const rapidjson::Value& value, Parsed& parsed, bool isControl) {
    if (!value.IsObject())
        throw SerializationException("bezier point value is not object", BV_ORIGIN(kUnserialize));
    // PosX decides whether there is a position: with PosX alone y becomes 0, while PosY alone is
    // ignored.
    if (auto x = ReadNumber(value, "PosX")) parsed.pos = PairF(*x, ReadNumber(value, "PosY").value_or(0.0));
    // Checked up front because the reads below dereference and index these members without testing
    // for them again. Nested controls must carry all four as well.
    for (const char* key : {"time", "curveType", "usePosXasTime", "intpType"}) {
        if (!value.HasMember(key)) {
            throw SerializationException("bezier point value lost key information", BV_ORIGIN(kUnserialize));
        }
    }
    parsed.time = *ReadNumber(value, "time");
    for (auto [key, target] :
         {std::pair{"curveType", &parsed.curveType}, std::pair{"intpType", &parsed.intpType}}) {
        const rapidjson::Value& member = value[key];
        // A number written as 1.0 is refused here, since RapidJSON holds it as a double.
        if (!member.IsInt()) {
            throw SerializationException(std::string("bezier point value has a wrong ") + key,
                                         BV_ORIGIN(kUnserialize));
        }
        *target = member.GetInt();
    }
    // Anything but a JSON true reads as false, without an error.
    parsed.usePosXasTime = value["usePosXasTime"].IsTrue();
    // A control point has no controls of its own; nested ones under a control are ignored.
    if (isControl) return;
    if (value.HasMember("prevControl")) {
        parsed.prev = std::make_unique<Parsed>();
        Parse(value["prevControl"], *parsed.prev, true);
    }
    if (value.HasMember("nextControl")) {
        parsed.next = std::make_unique<Parsed>();
        Parse(value["nextControl"], *parsed.next, true);
    }
}

// Writes the members directly instead of through SetPos, so the handles are not dragged and keep
// exactly the positions parsed for them. A control missing from the input keeps its state.
void BezierPoint::Apply(const Parsed& parsed) {
    if (parsed.pos) pos = *parsed.pos;
    time = parsed.time;
    curveType = parsed.curveType;
    intpType = parsed.intpType;
    usePosXasTime = parsed.usePosXasTime;
    if (parsed.prev && prevControl) prevControl->Apply(*parsed.prev);
    if (parsed.next && nextControl) nextControl->Apply(*parsed.next);
}

// Refusal comes as an exception from Parse, never as a false result.
bool BezierPoint::Unserialize(const rapidjson::Value& value) {
    Parsed parsed;
    Parse(value, parsed, parent != nullptr);
    Apply(parsed);
    return true;
}
