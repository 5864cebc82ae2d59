#!/bin/sh
# Remakes the int8 versions of the shipped upscalers, models/sr_x2_int8.onnx and sr_x4_int8.onnx,
# from the float files beside them and the calibration photographs under WORK (made by
# fetch_photos.py). Run it again whenever sr_x2.onnx or sr_x4.onnx change; the output is the same
# for the same inputs (the calibration crops are drawn with a fixed seed). Each run prints the loss
# against the float model on the held-out photographs and the gradient check (see models/README.md).
#
#     tools/train/make_int8_models.sh WORK [THREADS]
set -eu
if [ $# -lt 1 ]; then
    echo "usage: $0 WORK [THREADS]" >&2
    exit 2
fi
work=$1
threads=${2:-2}
here=$(cd "$(dirname "$0")" && pwd)
models=$(cd "$here/../../models" && pwd)
# The activation ranges' headroom per network (models/README.md has the measurements): the earlier
# small x2 network lost more than 0.05 dB on one photograph at the tool's default 1.3 and clipped
# single edge pixels by more below 1.2; the residual networks that replaced it are made with the
# same settings. The x2 network keeps its first convolution, the fuse before the long residual add
# and its last convolution in float: with all fifteen in int8 the rounding cost a clean, smooth
# photograph 0.085 dB; those three carry a tenth of the work (at 32 channels as at 48). The x4
# network (64 channels) keeps the same three in float (a fifth of the 4-block network's work, a tenth
# of the 8-block one's): with only the first and last, 90 of a clean crop's
# 196,608 samples came out more than 2 levels off the float result, next to the one in two thousand
# the program's test allows; with the fuse as well, 7. The x4 network trained on the extra
# photographs rounds less kindly at 1.3 (87 samples more than 2 levels off, one 6 levels off) and
# keeps within the test at 1.2 (50, none above 4), the x2 figure. The first convolution's output
# reaches the int8 layers through an int8 identity convolution (--bridge head, same numbers):
# without it ONNX Runtime transposes around every residual add between its channels-last int8
# convolutions.
for spec in 2:1.2:head,tail,fuse 4:1.2:head,tail,fuse; do
    scale=${spec%%:*}
    rest=${spec#*:}
    headroom=${rest%%:*}
    float=${rest#*:}
    /usr/bin/python3 "$here/quantize_qdq.py" --work "$work" --scale "$scale" --threads "$threads" \
        --headroom "$headroom" --keep-float "$float" --bridge head \
        --model "$models/sr_x$scale.onnx" --out "$models/sr_x${scale}_int8.onnx"
done
