#!/usr/bin/python3
"""The face pass's measure of how sharp a face is in its source picture, at the source's own scale
(FaceRestorationPass in C++ computes the same): the energy of the luma above a Gaussian of sigma 1
over the energy between the Gaussians of sigma 1 and 2, inside the face box. Natural pictures keep
roughly the same ratio at any scale (their spectrum falls as a power of the frequency), so a clean
face measures alike whether it is large or small; blur and JPEG take the top band first and lower
it, noise raises it. The blend weight of the face restorer falls from 1 to 0 between two limits
set on the training faces and photographs (fit_face_weight.py)."""

import cv2
import numpy as np

# Limits of the ratio (fit_face_weight.py on the training faces and photographs, models/README.md).
FULL = 0.45   # at or below: weight 1
NONE = 0.60   # at or above: weight 0 (the face is left as the export made it)
MINIMUM_SIDE = 8


def luma_f(rgb_u8):
    r, g, b = [rgb_u8[..., c].astype(np.float32) for c in range(3)]
    return 0.299 * r + 0.587 * g + 0.114 * b


def sharpness(rgb_u8, box):
    """The ratio for the box (x, y, w, h) of an RGB picture, the box clipped to the picture; a box
    under 8 pixels a side is measured on a square of 8 about its centre. NaN when nothing of the
    box lies in the picture or it is flat."""
    x, y, w, h = box
    H, W = rgb_u8.shape[:2]
    if H < MINIMUM_SIDE or W < MINIMUM_SIDE or x >= W or y >= H or x + w < 0 or y + h < 0:
        return float("nan")
    x0, y0, x1, y1 = max(0, x), max(0, y), min(W, x + w), min(H, y + h)
    if x1 - x0 < MINIMUM_SIDE or y1 - y0 < MINIMUM_SIDE:
        side = max(MINIMUM_SIDE, x1 - x0, y1 - y0)
        sw, sh = min(side, W), min(side, H)
        x0 = int(np.clip(x + w // 2 - sw // 2, 0, W - sw))
        y0 = int(np.clip(y + h // 2 - sh // 2, 0, H - sh))
        x1, y1 = x0 + sw, y0 + sh
    grey = luma_f(rgb_u8[y0:y1, x0:x1])
    g1 = cv2.GaussianBlur(grey, (0, 0), 1.0, borderType=cv2.BORDER_REFLECT)
    g2 = cv2.GaussianBlur(grey, (0, 0), 2.0, borderType=cv2.BORDER_REFLECT)
    high = float(np.mean((grey - g1) ** 2))
    mid = float(np.mean((g1 - g2) ** 2))
    if mid < 1e-6:
        return float("nan")
    return high / mid


def weight(ratio, full=FULL, none=NONE):
    if not np.isfinite(ratio):
        return 0.0
    return float(np.clip((none - ratio) / (none - full), 0.0, 1.0))
