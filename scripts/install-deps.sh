#!/usr/bin/env bash
# Installs everything the build, the tests and the application need on Debian 12.
# Idempotent: packages already present are left alone, ONNX Runtime is fetched only when missing.
#   scripts/install-deps.sh              the build, the tests and the application
#   scripts/install-deps.sh --training   also Debian's PyTorch and OpenCV for Python, for remaking the
#                                        models (tools/train); left out by default: the build and the
#                                        tests never need them
set -euo pipefail

training=0
case "${1:-}" in
  "") ;;
  --training) training=1 ;;
  *) echo "usage: $0 [--training]" >&2; exit 2 ;;
esac

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # a faster linker than GNU ld (the build takes it when present)
  mold
  # Qt 6
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools
  qt6-l10n-tools qt6-qpa-plugins libgl-dev libegl-dev libopengl-dev
  # OpenCV modules
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libopencv-photo-dev
  libopencv-calib3d-dev libopencv-video-dev libopencv-dnn-dev
  # FFmpeg
  libavformat-dev libavcodec-dev libavutil-dev libavfilter-dev libswscale-dev
  # the NVIDIA driver loaders (headers only; the driver itself is found at run time)
  libffmpeg-nvenc-dev
  # tests: the media test files are written with the ffmpeg program
  ffmpeg
  # image formats and metadata
  libheif-dev libde265-dev libraw-dev libexiv2-dev libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev
  libwebp-dev libopenjp2-7-dev libtiff-dev zlib1g-dev
  # packages, crypto, json, maths
  libcrypto++-dev liblzma-dev rapidjson-dev libeigen3-dev libtbb-dev uuid-dev
  # text and colour
  libfreetype-dev libharfbuzz-dev libfontconfig-dev libuchardet-dev libopencolorio-dev librlottie-dev
  fonts-dejavu-core fonts-noto-cjk
  # text: the Unicode bidirectional algorithm (embedding levels of mixed-direction paragraphs)
  libfribidi-dev
  # tests: faces of the text engine (extra DejaVu styles, a colour face, a bitmap-only face)
  fonts-dejavu-extra fonts-noto-color-emoji fonts-terminus-otb
  # tests: the references of text shaping and layout (HarfBuzz's hb-shape, libraqm under PIL) and a
  # Devanagari face with half forms (Lohit Devanagari)
  libharfbuzz-bin libraqm0 fonts-lohit-deva
  # tests: the whole program under Xvfb (its windows by PID, screenshots)
  xvfb xdotool imagemagick
  # The install check: the desktop entry's and the AppStream metadata's validators
  desktop-file-utils appstream
  # tests: another program's window (xmessage) and the window stack (xwininfo)
  x11-utils
  # tests: the preview on a compositing desktop (a compositing manager on the test's own Xvfb)
  xcompmgr
  # Vulkan
  libvulkan-dev
  # tests: the Vulkan adapter source runs on lavapipe
  # tests: lavapipe, a processor Vulkan 1.3 device for the extension library
  mesa-vulkan-drivers
  # tests: GoogleTest, software OpenGL/EGL, a virtual display
  libgtest-dev libgmock-dev libegl-mesa0 libgl1-mesa-dri libgbm-dev xvfb xauth
  # tests: a metadata reader independent of Exiv2
  libimage-exiftool-perl
  # tests: the opens of a source an export makes, counted from outside the program
  strace
  # the program brings its window to the front through xcb; widget tests send window-system
  # messages through it
  libxcb1-dev
  # benchmark peer of the update engine's downloads
  curl
  # tests: xz streams the project's packer never writes (no integrity check)
  xz-utils
  # tests: the certificate of the loopback HTTPS server (tests/support/TestHttpsServer)
  openssl
  # model tooling (system interpreter)
  python3-onnx python3-numpy
  # still-image test files: heif-enc, TIFF/DNG and PIL writers, a camera RAW sample (read in place)
  libheif-examples python3-tifffile python3-pil rawtran-doc
  # tests: locale sources for a comma-decimal locale (generated below)
  locales
  # the command-line program's argument parsing (header-only)
  libcli11-dev
  # tests: a single-node Slurm cluster for the job-array script (slurmctld, slurmd, sbatch; munge)
  slurm-wlm munge
  # ONNX Runtime comes from npm
  nodejs npm
)
# the model training tools (with python3-pil, python3-numpy and python3-onnx above); OpenCV's Python
# module and its data (Haar cascades, BRISQUE model) for the face and detail tools
((training)) && packages+=(python3-torch python3-opencv opencv-data)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# nodejs/npm may come from outside Debian's packages; a working npm is enough.
if command -v npm >/dev/null 2>&1; then
  filtered=()
  for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "install-deps: missing packages (run as root to install): ${missing[*]}" >&2
    exit 1
  fi
  echo "install-deps: installing ${#missing[@]} packages"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Number parsing is tested under a locale whose decimal separator is a comma.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [[ $(id -u) -eq 0 ]]; then
    localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "install-deps: could not generate de_DE.UTF-8" >&2
  else
    echo "install-deps: no de_DE.UTF-8 locale (run as root to generate it)" >&2
  fi
fi

"$here/scripts/fetch-onnxruntime.sh"
"$here/scripts/fetch-blazeface.sh"
