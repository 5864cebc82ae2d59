#!/usr/bin/env bash
# Pictures per second of pixelmend-cli on one machine with the batch split into 1, 2 and 4 shares
# run at once, the inference threads divided among them (--threads), against one share with every
# thread. Generates the pictures (PIL), runs each layout twice and keeps the faster run.
#
#   bench/cli-shards.sh [--cli build/bin/pixelmend-cli] [--count 96] [--size 640x480] [--threads N]
#                       [--scale 2] [--format png]
set -euo pipefail
cli=build/bin/pixelmend-cli count=96 size=640x480 threads=$(nproc) scale=2 format=png
while (($#)); do
  case $1 in
    --cli) cli=$2 ;;
    --count) count=$2 ;;
    --size) size=$2 ;;
    --threads) threads=$2 ;;
    --scale) scale=$2 ;;
    --format) format=$2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work/in" "$count" "$size" <<'PY'
import os, sys, random
from PIL import Image, ImageDraw, ImageFilter
folder, count, size = sys.argv[1], int(sys.argv[2]), sys.argv[3]
w, h = map(int, size.split("x"))
os.makedirs(folder)
for i in range(count):
    rnd = random.Random(i)
    im = Image.effect_noise((w, h), 60).convert("RGB")
    d = ImageDraw.Draw(im)
    for _ in range(12):
        x, y = rnd.randrange(w), rnd.randrange(h)
        d.ellipse([x, y, x + w // 5, y + h // 5], fill=(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)))
    im.filter(ImageFilter.GaussianBlur(1.5)).save(f"{folder}/p{i:04d}.jpg", quality=92)
PY
export PIXELMEND_DATA_DIR="$work/data" DISPLAY=
echo "pixelmend-cli shares: $count pictures of $size, x$scale $format, $threads threads on $(nproc) usable CPUs"
# The models are copied into the data folder on the first run; not timed.
"$cli" enhance "$work/in/p0000.jpg" -o "$work/warm" --threads 1 >/dev/null 2>&1
base=
for shares in 1 2 4; do
  per=$(( threads / shares )); (( per < 1 )) && per=1
  best=
  for attempt in 1 2; do
    rm -rf "$work/out"
    start=$(date +%s.%N)
    pids=()
    for ((i = 0; i < shares; i++)); do
      "$cli" enhance "$work/in" -o "$work/out" --scale "$scale" --format "$format" --threads "$per" \
        --shard "$i/$shares" >/dev/null 2>"$work/err_$i" &
      pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || { cat "$work"/err_*; exit 1; }; done
    seconds=$(echo "$(date +%s.%N) - $start" | bc -l)
    [[ -z "$best" ]] || (( $(echo "$seconds < $best" | bc -l) )) && best=$seconds
  done
  rate=$(echo "$count / $best" | bc -l)
  [[ -n "$base" ]] || base=$rate
  printf "%d share(s) x %d threads: %6.2f pictures/s (x%.2f)\n" "$shares" "$per" "$rate" "$(echo "$rate / $base" | bc -l)"
done
