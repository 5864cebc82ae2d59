#pragma once
// The 25 fixed tone curves every colour editor of the process shares (white balance, basic tone
// and wheel weights), read once from "preset/FixedCurve/<name>" beside the program. A curve whose
// file is missing or unreadable is logged and replaced by a neutral curve (the identity for the
// tone curves, zero weight for the wheels), so rendering never pulls colours to black. Reads,
// replacements and the renderer's sample reads are serialised.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "src/effects/color/ColorEditor/SmoothBezierCurve.h"

class FixedCurves {
public:
    // In load order; the index is the row of the curve table.
    enum Id {
        TempUpR_Curve,
        TempUpG_Curve,
        TempUpB_Curve,
        TempDownR_Curve,
        TempDownG_Curve,
        TempDownB_Curve,
        TintUpR_Curve,
        TintUpG_Curve,
        TintUpB_Curve,
        TintDownR_Curve,
        TintDownG_Curve,
        TintDownB_Curve,
        ExposureUp_Curve,
        ExposureDown_Curve,
        HighLightsUp_Curve,
        HighLightsDown_Curve,
        ShadowsUp_Curve,
        ShadowsDown_Curve,
        WhitesUp_Curve,
        WhitesDown_Curve,
        BlacksUp_Curve,
        BlacksDown_Curve,
        HighLights_Curve,
        Halftone_Curve,
        Shadows_Curve,
        kCount
    };

    // The file name of a curve ("TempUpR_Curve").
    static const char* Name(int id);
    // Reads the files below `programFolder` + "/preset/FixedCurve/" the first time it is called in
    // the process; later calls (on any thread) wait for that first read and return. Never throws.
    static void LoadOnce(const std::string& programFolder);
    // Whether the files have been read (or their reading attempted).
    static bool Loaded();
    // Copies of a curve and of its 256 samples; an unknown id gives an empty curve.
    static SmoothBezierCurve Get(int id);
    static std::vector<uint8_t> Samples(int id);
    // Replaces a curve for every colour editor of the process; unknown ids are ignored.
    static void Set(int id, const SmoothBezierCurve& curve);
    // The curve used when a file cannot be read.
    static SmoothBezierCurve Neutral(int id);
};
