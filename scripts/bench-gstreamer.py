#!/usr/bin/python3
"""GStreamer's own native pipeline on a clip, for the playback benchmark: plays it through
ximagesink with sync and sound to PulseAudio, and after a warm-up prints one JSON line with the
frames rendered per second, those dropped, and the CPU seconds per second of this process.

usage: bench-gstreamer.py CLIP WARM_UP_SECONDS SECONDS  (Debian's python3, for its GStreamer bindings)"""
import json
import resource
import sys
import time

import gi

gi.require_version("Gst", "1.0")
from gi.repository import Gst  # noqa: E402

# No h264parse or fpsdisplaysink: both live in GStreamer's "bad" plug-ins, which the set-up leaves
# out because Wine would hand them files the tests expect it to refuse. avdec_h264 takes qtdemux's
# stream as it is, and the sink's own statistics count the frames.
PIPELINE = ("filesrc location=\"%s\" ! qtdemux name=d d.video_0 ! queue ! avdec_h264 ! videoconvert ! "
            "ximagesink name=sink sync=true d.audio_0 ! queue ! decodebin ! audioconvert ! audioresample ! pulsesink")


def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def rendered(sink):
    stats = sink.get_property("stats")
    return stats.get_value("rendered"), stats.get_value("dropped")


def main():
    clip, warm_up, seconds = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    Gst.init(None)
    pipeline = Gst.parse_launch(PIPELINE % clip)
    sink = pipeline.get_by_name("sink")
    pipeline.set_state(Gst.State.PLAYING)
    time.sleep(warm_up)
    (r0, d0), c0, t0 = rendered(sink), cpu_seconds(), time.time()
    time.sleep(seconds)
    (r1, d1), c1, t1 = rendered(sink), cpu_seconds(), time.time()
    pipeline.set_state(Gst.State.NULL)
    took = t1 - t0
    print(json.dumps({"fps": (r1 - r0) / took, "cpu": (c1 - c0) / took, "dropped": d1 - d0}), flush=True)


main()
