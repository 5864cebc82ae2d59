#!/usr/bin/python3
"""The face pass's measure of how sharp a face is in its source picture, at the source's own scale
(FaceRestorationPass in C++ computes the same): the energy of the luma above a Gaussian of sigma 1
over the energy between the Gaussians of sigma 1 and 2, inside the face box. Natural pictures keep
roughly the same ratio at any scale (their spectrum falls as a power of the frequency), so a clean
face measures alike whether it is large or small; blur and JPEG take the top band first and lower
it, noise raises it. The blend weight of the face restorer falls from 1 to 0 between two limits
set on the training faces (evaluate_face.py --role face, models/README.md).

Noise raises the top band, so a noisy face measures sharp; a JPEG's quantisation does not lower it
reliably either. The second measure (FaceCompression in C++) is the JPEG quantisation the source
shows around the face: the step of five low-frequency luma DCT coefficients on the 8x8 grid (found at
any of its 64 offsets), over the standard table's value, so 1 is the table of quality 50, 0.5 of
quality 75, 0.82 of quality 60; about 0.08 (steps of 1) when the source shows no quantisation. A
heavily compressed source (noisy or not: the JPEG quantises the noise too) gets the restorer where
the face is not enlarged; enlarged by the upscalers, whose JPEG networks already undo the
compression, it does not."""

import cv2
import numpy as np

# Limits of the ratio (evaluate_face.py --role face on the training faces, models/README.md).
FULL = 0.50   # at or below: weight 1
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


# Limits of the compression scale (the table's scale, 1 = quality 50), set on the training faces.
COMPRESSED_NONE = 0.60  # at or below (quality 70 and finer): weight 0
COMPRESSED_FULL = 0.80  # at or above (quality 60 and coarser): weight COMPRESSED_TOP
COMPRESSED_TOP = 0.5    # an x1 export's 1x restorer already cleans the face (FaceCompression::kTop)
# Limits of the enlargement from the source to the picture the pass restores, for that weight.
ENLARGED_FULL = 1.25  # at or below: the compression weight whole
ENLARGED_NONE = 2.0   # at or above: none
COMPRESSION_AREA = 128  # side of the square about the face's centre that is measured
# libjpeg's luma table at the coefficients measured, (row, column) of the 8x8 DCT
COMPRESSION_COEFFICIENTS = ((0, 1), (1, 0), (1, 1), (0, 2), (2, 0))
COMPRESSION_TABLE = (11, 12, 12, 10, 14)
STEP_MAX = 48          # largest step tried (quality about 12)
STEP_SCORE = 0.5       # a step counts when the coefficients' mean cos(2 pi c / step) exceeds this
STEP_COUNT = 24        # ... over at least this many coefficients of at least half the step

_DCT8 = np.array([[np.sqrt((1.0 if u == 0 else 2.0) / 8.0) * np.cos((2 * i + 1) * u * np.pi / 16.0)
                   for i in range(8)] for u in range(8)])


def _step(values):
    """(step, score): the largest step of which the values are multiples (mean cos(2 pi c / step)
    over the values of at least half the step above STEP_SCORE), 1 and 0 when none."""
    best, best_score = 1, 0.0
    magnitude = np.abs(values)
    for q in range(2, STEP_MAX + 1):
        chosen = values[magnitude >= q / 2.0]
        if len(chosen) < STEP_COUNT:
            break
        score = float(np.mean(np.cos(2.0 * np.pi * chosen / q)))
        if score > STEP_SCORE:
            best, best_score = q, score
    return best, best_score


def compression(rgb_u8, box):
    """The JPEG quantisation scale of the luma about the box (x, y, w, h) of an RGB picture: the
    median over COMPRESSION_COEFFICIENTS of the step found over COMPRESSION_TABLE, on the 8x8 grid of
    the offset whose steps fit best, in a square of COMPRESSION_AREA (clipped to the picture) about
    the box's centre. About 0.08 (steps of 1) when nothing is quantised; NaN for a picture under 8
    pixels a side."""
    H, W = rgb_u8.shape[:2]
    if H < 8 or W < 8:
        return float("nan")
    x, y, w, h = box
    sw, sh = min(COMPRESSION_AREA, W), min(COMPRESSION_AREA, H)
    x0 = int(np.clip(x + w // 2 - sw // 2, 0, W - sw))
    y0 = int(np.clip(y + h // 2 - sh // 2, 0, H - sh))
    grey = luma_f(rgb_u8[y0:y0 + sh, x0:x0 + sw]).astype(np.float64)
    best_fit, best_scale = -1.0, float("nan")
    for oy in range(8):
        for ox in range(8):
            # blocks start where the picture's coordinates are oy, ox modulo 8
            ys, xs = (oy - y0) % 8, (ox - x0) % 8
            nby, nbx = (sh - ys) // 8, (sw - xs) // 8
            if nby < 1 or nbx < 1:
                continue
            blocks = grey[ys:ys + nby * 8, xs:xs + nbx * 8].reshape(nby, 8, nbx, 8).transpose(0, 2, 1, 3)
            dct = np.einsum("ui,abij,vj->abuv", _DCT8, blocks.reshape(nby, nbx, 8, 8) - 128.0, _DCT8)
            steps, scores = [], []
            for (u, v), base in zip(COMPRESSION_COEFFICIENTS, COMPRESSION_TABLE):
                q, score = _step(dct[:, :, u, v].ravel())
                steps.append(q / base)
                scores.append(score)
            fit = float(np.mean(scores))
            if fit > best_fit:
                best_fit, best_scale = fit, float(np.median(steps))
    return best_scale


def compression_weight(scale, enlargement, enlarged_none=ENLARGED_NONE):
    """The restorer's weight for a compression scale, for a face the pass restores `enlargement`
    times its source's size (`enlarged_none`: the enlargement of weight 0, inf for none)."""
    if not np.isfinite(scale):
        return 0.0
    w = COMPRESSED_TOP * np.clip((scale - COMPRESSED_NONE) / (COMPRESSED_FULL - COMPRESSED_NONE), 0.0, 1.0)
    if not np.isfinite(enlarged_none):
        return float(w)
    e = np.clip((enlarged_none - enlargement) / (enlarged_none - ENLARGED_FULL), 0.0, 1.0)
    return float(w * e)


def face_weight(ratio, scale, enlargement, full=FULL, none=NONE, enlarged_none=ENLARGED_NONE):
    """The face pass's weight: the larger of the sharpness's and the compression's."""
    return max(weight(ratio, full, none), compression_weight(scale, enlargement, enlarged_none))


SECOND_TOP = 1.0      # below (quality about 50 and finer): the second network's faces
SECOND_LARGEST = 4.0  # the largest enlargement it takes (x8 was never measured)


def second_network(weight_of_first, scale, enlargement):
    """Whether the face pass gives a face to the restorer's second network (at full weight): the
    first network leaves it (weight 0), its source is compressed from COMPRESSED_NONE up to
    SECOND_TOP, and the export enlarges it ENLARGED_NONE to SECOND_LARGEST times."""
    return (weight_of_first <= 0.0 and np.isfinite(scale) and COMPRESSED_NONE <= scale < SECOND_TOP
            and ENLARGED_NONE - 1e-3 <= enlargement <= SECOND_LARGEST + 1e-3)
