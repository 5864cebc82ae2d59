#!/usr/bin/env bash
# Writes the media test files into the folder given as the only argument, with the ffmpeg program
# and its generated (lavfi) sources: clips in several containers and codecs, stills, audio with a
# cover picture, subtitles and files that must not open.
set -euo pipefail

out=${1:?usage: make_media_fixtures.sh OUTPUT_DIR}
mkdir -p "$out"
cd "$out"

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

video="testsrc2=size=320x240:rate=25"
audio="sine=frequency=440:sample_rate=44100"

# H.264 + AAC, one second, in three containers.
ff -f lavfi -i "$video:duration=1" -f lavfi -i "$audio:duration=1" -c:v libx264 -pix_fmt yuv420p -g 10 \
   -c:a aac -shortest h264_aac.mp4
ff -i h264_aac.mp4 -c copy h264_aac.mkv
ff -i h264_aac.mp4 -c copy -bsf:v h264_mp4toannexb h264_aac.ts
cp h264_aac.mp4 CAPS.MP4
# A 2 s clip with a key frame every second and no B frames, in three containers, and plain AAC.
ff -f lavfi -i "$video:duration=2" -c:v libx264 -pix_fmt yuv420p -g 25 -bf 0 clip2s.mp4
ff -i clip2s.mp4 -c copy clip2s.mkv
ff -i clip2s.mp4 -c copy -bsf:v h264_mp4toannexb clip2s.ts
ff -f lavfi -i "$audio:duration=2" -c:a aac clip2s.aac
# The movie box first, then the file cut short: its sample table points past the end.
ff -i h264_aac.mp4 -c copy -movflags +faststart faststart.mp4
head -c 20000 faststart.mp4 > truncated.mp4

# Two video tracks: a small MPEG-4 track first (a key frame every 6 frames), then the H.264 track
# that FFmpeg takes as the best stream (the default one; a key frame every 10 frames).
ff -f lavfi -i "testsrc2=size=160x120:rate=25:duration=1" -f lavfi -i "testsrc=size=320x240:rate=25:duration=1" \
   -map 0 -map 1 -c:v:0 mpeg4 -q:v:0 31 -g:v:0 6 -c:v:1 libx264 -pix_fmt yuv420p -g:v:1 10 \
   -disposition:v:0 0 -disposition:v:1 default two_video.mp4
# H.264 with B-frames: the first picture is shown two frames after it is decoded (an edit list start
# delay), in MP4 and MOV.
ff -f lavfi -i "$video:duration=2" -c:v libx264 -pix_fmt yuv420p -g 12 -bf 3 bframes.mp4
ff -i bframes.mp4 -c copy bframes.mov
# ffprobe's key packet times (stream time base) of the picture streams above, one a line.
keys() { ffprobe -v error -select_streams "$2" -show_entries packet=pts,flags -of csv=p=0 "$1" | awk -F, '$2 ~ /K/ { print $1 }'; }
keys two_video.mp4 1 > two_video.mp4.keys
keys bframes.mp4 v:0 > bframes.mp4.keys
keys bframes.mov v:0 > bframes.mov.keys

# Other codecs in MP4 (video only).
ff -f lavfi -i "$video:duration=1" -c:v libx265 -tag:v hvc1 -pix_fmt yuv420p -x265-params log-level=error hevc.mp4
ff -f lavfi -i "$video:duration=1" -c:v mpeg4 mpeg4.mp4
ff -f lavfi -i "$video:duration=1" -c:v libvpx-vp9 -b:v 200k vp9.mp4
# VP9 with an alpha channel in WebM, which libvpx decodes as YUVA420P, with no colour matrix tagged
# (as such clips usually come): four flat 64 x 64 patches, three of them translucent. Beside it its
# first picture as the ffmpeg program decodes it with libvpx (raw yuva420p), and ffprobe's colour
# description of the stream.
ff -f lavfi -i "color=c=0xE02010:size=64x64:rate=25:duration=0.2,format=rgba,colorchannelmixer=aa=0.75" \
   -f lavfi -i "color=c=0x10C040:size=64x64:rate=25:duration=0.2,format=rgba" \
   -f lavfi -i "color=c=0x2030E0:size=64x64:rate=25:duration=0.2,format=rgba,colorchannelmixer=aa=0.5" \
   -f lavfi -i "color=c=0xF0E020:size=64x64:rate=25:duration=0.2,format=rgba,colorchannelmixer=aa=0.25" \
   -filter_complex "[0][1][2][3]xstack=inputs=4:layout=0_0|w0_0|0_h0|w0_h0" \
   -c:v libvpx-vp9 -pix_fmt yuva420p -crf 10 -b:v 0 alpha_vp9.webm
ff -c:v libvpx-vp9 -i alpha_vp9.webm -frames:v 1 -f rawvideo -pix_fmt yuva420p alpha_vp9.yuva
ffprobe -v error -select_streams v:0 -show_entries stream=color_space,color_primaries,color_transfer \
   -of default=noprint_wrappers=1 alpha_vp9.webm > alpha_vp9.webm.colour
# Odd width and height (4:4:4 allows them).
ff -f lavfi -i "testsrc2=size=320x240:rate=25:duration=1" -vf scale=321:241 -c:v libx264 -pix_fmt yuv444p odd.mp4
# One frame of H.264 in MP4: a still picture.
ff -f lavfi -i "$video:duration=1" -frames:v 1 -c:v libx264 -pix_fmt yuv420p still.mp4
# Sound only.
ff -f lavfi -i "$audio:duration=1" -c:a aac audio_only.mp4

# One-frame stills.
ff -f lavfi -i "$video:duration=1" -frames:v 1 one.png
ff -f lavfi -i "$video:duration=1" -frames:v 1 one.jpg
cp one.jpg one.jfif
cp one.png 'img%03d.png'
ff -f lavfi -i "color=c=0xC81E5A:size=400x300:rate=1" -frames:v 1 -pix_fmt rgb24 solid.png
# A PNG carrying an sRGB ICC profile (Pillow with littleCMS writes the profile).
/usr/bin/python3 - <<'PY'
from PIL import Image, ImageCms
profile = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()
Image.new("RGB", (64, 48), (40, 90, 200)).save("icc.png", icc_profile=profile)
PY
# Stills the decoders must refuse: a PNG cut short, and a PNG whose header states 15000 x 15000
# pixels (above the decoders' budget, within FFmpeg's own limit) with a few rows of data.
head -c "$(( $(stat -c %s one.png) / 2 ))" one.png > truncated_still.png
/usr/bin/python3 - <<'PY'
import struct, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
rows = zlib.compress(b"\x00" * 15001 * 4)
header = struct.pack(">IIBBBBB", 15000, 15000, 8, 0, 0, 0, 0)
open("bomb.png", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", rows) + chunk(b"IEND", b""))
PY
for size in 1920x1080 1080x1920 250x150 301x301; do
  ff -f lavfi -i "testsrc2=size=$size:rate=1" -frames:v 1 "box_$size.png"
done

# MP3 with a cover picture.
ff -f lavfi -i "$audio:duration=1" -i one.png -map 0:a -map 1:v -c:a libmp3lame -c:v png \
   -disposition:v attached_pic cover.mp3

# 720x576 with 4:3 sample aspect ratio, and a PQ-tagged clip.
ff -f lavfi -i "testsrc2=size=720x576:rate=25:duration=1" -vf setsar=4/3 -c:v libx264 -pix_fmt yuv420p sar.mkv
ff -f lavfi -i "$video:duration=1" -c:v libx264 -pix_fmt yuv420p -color_primaries bt2020 -color_trc smpte2084 \
   -colorspace bt2020nc pq.mkv

# Subtitles: SubRip, ASS (a cue at 1.50 s lasting 2 s) and plain text (LRC).
cat > subs.srt <<'SRT'
1
00:00:01,000 --> 00:00:02,500
First line

2
00:00:03,000 --> 00:00:04,000
Second line
SRT
cat > subs.ass <<'ASS'
[Script Info]
ScriptType: v4.00+
PlayResX: 384
PlayResY: 288

[V4+ Styles]
Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding
Style: Default,Arial,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0

[Events]
Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text
Dialogue: 0,0:00:01.50,0:00:03.50,Default,,0,0,0,,Hello
ASS
cat > subs.lrc <<'LRC'
[00:01.00]First line
[00:02.50]Second line
LRC

# Two subtitle streams and nothing else; and a clip that also carries a subtitle stream.
ff -i subs.srt -i subs.ass -map 0 -map 1 -c:s copy two_subs.mkv
ff -i h264_aac.mp4 -i subs.srt -map 0:v -map 1 -c:v copy -c:s srt video_subs.mkv

# Two picture streams: two stills, and a still beside a clip.
ff -i one.png -i box_250x150.png -map 0 -map 1 -c copy two_stills.mkv
ff -i one.png -i h264_aac.mp4 -map 0:v -map 1:v -c copy still_and_clip.mkv

# Files that reference other files: an HLS playlist and a concat script, both named ".mp4".
cat > playlist.mp4 <<'M3U'
#EXTM3U
#EXT-X-TARGETDURATION:1
#EXTINF:1.0,
h264_aac.ts
#EXT-X-ENDLIST
M3U
printf "ffconcat version 1.0\nfile 'h264_aac.mp4'\n" > concat.mp4
