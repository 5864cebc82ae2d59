/*
 * Keeps one process-wide table of curves that is filled from files at most once and afterwards
 * read and replaced by index. One mutex makes loading a single step that other callers wait for; a
 * shared mutex guards the table itself, so several readers can copy at the same time. LoadOnce
 * takes both, the loading mutex first. Readers receive copies, never references into the table.
 */
#include "src/effects/color/ColorEditor/FixedCurves.h"

#include <exception>
#include <mutex>
#include <shared_mutex>

#include "src/foundation/utils/Logging.h"

namespace {

// The position is the id: LoadOnce builds each file path from kNames[id], so the order has to
// match the Id enum.
constexpr const char* kNames[FixedCurves::kCount] = {
    "TempUpR_Curve",    "TempUpG_Curve",      "TempUpB_Curve",      "TempDownR_Curve",
    "TempDownG_Curve",  "TempDownB_Curve",    "TintUpR_Curve",      "TintUpG_Curve",
    "TintUpB_Curve",    "TintDownR_Curve",    "TintDownG_Curve",    "TintDownB_Curve",
    "ExposureUp_Curve", "ExposureDown_Curve", "HighLightsUp_Curve", "HighLightsDown_Curve",
    "ShadowsUp_Curve",  "ShadowsDown_Curve",  "WhitesUp_Curve",     "WhitesDown_Curve",
    "BlacksUp_Curve",   "BlacksDown_Curve",   "HighLights_Curve",   "Halftone_Curve",
    "Shadows_Curve",
};

// The process-wide state: the curves, the lock around their reads and writes, and the one-time
// loading (FixedCurveMutex and FixedCurvesLoaded).
struct State {
    std::array<SmoothBezierCurve, FixedCurves::kCount> curves;
    std::shared_mutex curvesMutex;
    std::mutex FixedCurveMutex;
    bool FixedCurvesLoaded = false;

    State() {
        // Until the load, each entry is a curve without nodes whose 256 samples are 0.
        for (auto& curve : curves) curve = SmoothBezierCurve(0.0, 1.0, false);
    }
};

State& Shared() {
    static State state;
    return state;
}

bool Valid(int id) {
    return id >= 0 && id < FixedCurves::kCount;
}

}  // namespace

const char* FixedCurves::Name(int id) {
    return Valid(id) ? kNames[id] : "";
}

SmoothBezierCurve FixedCurves::Neutral(int id) {
    SmoothBezierCurve curve(0.0, 1.0, false);
    // Relies on the enum order: ids 0 to 21 get the identity, 22 to 24 the flat zero line.
    if (id < HighLights_Curve)
        curve.SetNodes({{0.0, 0.0}, {1.0, 1.0}});
    else
        curve.SetNodes({{0.0, 0.0}, {1.0, 0.0}});
    return curve;
}

void FixedCurves::LoadOnce(const std::string& programFolder) {
    State& state = Shared();
    // Held for the whole load, so Loaded also blocks until a running load has ended.
    std::lock_guard loading(state.FixedCurveMutex);
    if (state.FixedCurvesLoaded) return;
    // Set first: a failed attempt is not repeated by every later editor.
    state.FixedCurvesLoaded = true;
    const std::string folder = programFolder + "/preset/FixedCurve/";
    for (int id = 0; id < kCount; ++id) {
        const std::string path = folder + kNames[id];
        // The file is read into a local curve, outside the table's lock.
        SmoothBezierCurve read(0.0, 1.0, false);
        try {
            read.Load(path);
            if (read.nodes.empty()) {
                LOG_WARN("fixed curve %s holds no usable nodes; a neutral curve is used", path.c_str());
                read = Neutral(id);
            }
        } catch (const std::exception& error) {
            LOG_WARN("fixed curve %s not read (%s); a neutral curve is used", path.c_str(), error.what());
            read = Neutral(id);
        }
        // Locked for one assignment at a time, so readers never wait for the disk. A curve passed
        // to Set before the first load is overwritten here.
        std::unique_lock write(state.curvesMutex);
        state.curves[id] = read;
    }
}

bool FixedCurves::Loaded() {
    State& state = Shared();
    std::lock_guard loading(state.FixedCurveMutex);
    return state.FixedCurvesLoaded;
}

SmoothBezierCurve FixedCurves::Get(int id) {
    if (!Valid(id)) return SmoothBezierCurve(0.0, 1.0, false);
    State& state = Shared();
    std::shared_lock read(state.curvesMutex);
    return state.curves[id];
}

std::vector<uint8_t> FixedCurves::Samples(int id) {
    // An unknown id still yields 256 values, so the caller gets a row of the usual length.
    if (!Valid(id)) return std::vector<uint8_t>(256, 0);
    State& state = Shared();
    std::shared_lock read(state.curvesMutex);
    return state.curves[id].samples;
}

void FixedCurves::Set(int id, const SmoothBezierCurve& curve) {
    if (!Valid(id)) return;
    State& state = Shared();
    std::unique_lock write(state.curvesMutex);
    state.curves[id] = curve;
}
