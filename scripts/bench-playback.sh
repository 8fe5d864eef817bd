#!/usr/bin/env bash
# Playback benchmark (not part of the test command): plays a 1920x1080 60 fps and a 3840x2160
# 30 fps H.264 clip in the player under Wine and in GStreamer's own native pipeline on the same
# decoder, one after the other in one run, and prints for each clip the frames painted per second
# and the CPU seconds per second (the player with the Wine server; gst-launch alone).
#   scripts/bench-playback.sh [SECONDS]     (8 s of steady playback by default)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/session.sh"
"$JK_ROOT/scripts/setup.sh"
"$JK_ROOT/scripts/build.sh" win
if ! /usr/bin/python3 -c "import gi; gi.require_version('Gst', '1.0')" 2>/dev/null || [ ! -e /usr/lib/x86_64-linux-gnu/gstreamer-1.0/libgstximagesink.so ]; then
    jk_as_root apt-get install -y -q gstreamer1.0-x gir1.2-gstreamer-1.0 python3-gi >/dev/null
fi

media="$JK_BUILD/bench-media"
mkdir -p "$media"
make_clip() { # name size rate
    [ -f "$media/$1" ] && return
    ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=$2:rate=$3:duration=30" \
        -f lavfi -i sine=frequency=440:sample_rate=48000:duration=30 -c:v libx264 -preset veryfast -crf 23 \
        -pix_fmt yuv420p -c:a aac -shortest "$media/$1.tmp.mp4"
    mv "$media/$1.tmp.mp4" "$media/$1"
}
make_clip play-1080p60.mp4 1920x1080 60
make_clip play-2160p30.mp4 3840x2160 30

trap jk_session_cleanup EXIT
jk_start_xvfb
jk_start_null_audio "$JK_BUILD/bench-run/pulse"
jk_prepare_prefix "$JK_BUILD/bench-run/prefix" keep
jk_start_wineserver
jk_unmanaged_windows
touch "$WINEPREFIX/.complete"
python3 "$JK_ROOT/scripts/bench-playback.py" "$JK_BUILD/win/app/Jaskel Player.exe" "$JK_BUILD/bench-run" \
    "${1:-8}" "$media/play-1080p60.mp4:60" "$media/play-2160p30.mp4:30"
