#!/usr/bin/python3
"""Writes the 25 fixed tone curves of the colour editor as curve JSON files.

Rows 1-22 map a channel value in [0, 1] to what the adjustment does at full strength; every node
list is increasing so the drawn curve is too. "Up"/"Down" of one channel lie on opposite sides of
the identity. Rows 23-25 are the weights of the three colour wheels by luma.

Usage: make_fixed_curves.py OUTPUT_FOLDER
"""
import json
import os
import sys


def bend(amount, centre=0.5, width=0.5):
    """Nodes of a tone curve lifted (amount > 0) or lowered around `centre`."""
    nodes = [(0.0, 0.0)]
    for x in (centre - width / 2, centre, centre + width / 2):
        if 0.0 < x < 1.0:
            # the bend fades towards both ends so the curve stays inside [0, 1] and increasing
            fade = 1.0 - abs(x - centre) / width
            nodes.append((round(x, 4), round(min(max(x + amount * fade, 0.0), 1.0), 4)))
    nodes.append((1.0, 1.0))
    return nodes


CURVES = [
    # White balance: cooling ("Up", temperature below 0) lifts blue, warming lifts red.
    ("TempUpR_Curve", bend(-0.08)),
    ("TempUpG_Curve", bend(-0.02)),
    ("TempUpB_Curve", bend(0.10)),
    ("TempDownR_Curve", bend(0.10)),
    ("TempDownG_Curve", bend(0.02)),
    ("TempDownB_Curve", bend(-0.08)),
    # Tint below 0 ("Up") turns green, above 0 magenta.
    ("TintUpR_Curve", bend(-0.05)),
    ("TintUpG_Curve", bend(0.08)),
    ("TintUpB_Curve", bend(-0.05)),
    ("TintDownR_Curve", bend(0.05)),
    ("TintDownG_Curve", bend(-0.08)),
    ("TintDownB_Curve", bend(0.05)),
    ("ExposureUp_Curve", [(0.0, 0.0), (0.25, 0.4), (0.5, 0.7), (0.75, 0.9), (1.0, 1.0)]),
    ("ExposureDown_Curve", [(0.0, 0.0), (0.25, 0.12), (0.5, 0.3), (0.75, 0.58), (1.0, 1.0)]),
    ("HighLightsUp_Curve", bend(0.12, centre=0.75, width=0.5)),
    ("HighLightsDown_Curve", bend(-0.12, centre=0.75, width=0.5)),
    ("ShadowsUp_Curve", bend(0.12, centre=0.25, width=0.5)),
    ("ShadowsDown_Curve", bend(-0.12, centre=0.25, width=0.5)),
    ("WhitesUp_Curve", bend(0.07, centre=0.9, width=0.2)),
    ("WhitesDown_Curve", bend(-0.07, centre=0.9, width=0.2)),
    ("BlacksUp_Curve", bend(0.07, centre=0.1, width=0.2)),
    ("BlacksDown_Curve", bend(-0.07, centre=0.1, width=0.2)),
    # Wheel weights by luma: highlights rise to the top, shadows fall from the bottom, mid tones peak.
    ("HighLights_Curve", [(0.0, 0.0), (0.5, 0.15), (1.0, 1.0)]),
    ("Halftone_Curve", [(0.0, 0.0), (0.5, 1.0), (1.0, 0.0)]),
    ("Shadows_Curve", [(0.0, 1.0), (0.5, 0.15), (1.0, 0.0)]),
]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, nodes in CURVES:
        curve = {
            "mMinValue": 0.0,
            "mMaxValue": 1.0,
            "ColorCurve": {"keyLoop": False, "nodes": [{"key": float(x), "val": float(y)} for x, y in nodes]},
        }
        with open(os.path.join(folder, name), "w", encoding="utf-8") as out:
            json.dump(curve, out, indent=1)
            out.write("\n")


if __name__ == "__main__":
    main()
