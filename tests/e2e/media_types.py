#!/usr/bin/env python3
"""Every file type the player accepts (playlist/media_types.h), opened by the real player under
Wine: one short clip of each (two of FLV, whose two video codecs fare differently), made with
ffmpeg, is played to its end or refused with a message, and either way the player stays alive,
keeps its state up to date, answers a key and closes with Escape and exit code 0. What plays
under Wine depends on the GStreamer plug-ins Wine finds; the expected outcomes in the table below
are what was measured here, and the test prints the table it measures.

usage: media_types.py PLAYER_EXE WORK_DIR
Needs the session of scripts/test.sh: DISPLAY, WINEPREFIX and PULSE_SERVER."""
import collections
import pathlib
import re
import shutil
import sys
import time

from e2e_support import Player, Screenshot, check, escape_closes, focus_window, key, near, run, run_main

PLAYER, WORK = sys.argv[1], pathlib.Path(sys.argv[2])
MEDIA_TYPES_H = pathlib.Path(__file__).resolve().parents[2] / "playlist" / "media_types.h"
SECONDS = 1.6
PICTURE = (50, 200, 50)  # the clips' flat colour

PLAYS, SOUND_ONLY, CANNOT_OPEN, CANNOT_PLAY = "plays", "sound only", "cannot open", "cannot play"
OPEN_REFUSAL, PLAY_REFUSAL = "Cannot open this file.", "Cannot play this file"

H264 = ("-c:v", "libx264", "-pix_fmt", "yuv420p")
AAC = ("-c:a", "aac", "-ar", "48000", "-ac", "2")
MP3 = ("-c:a", "libmp3lame", "-ar", "44100", "-ac", "2")
MP2 = ("-c:a", "mp2", "-ar", "48000", "-ac", "2")
VORBIS = ("-c:a", "libvorbis", "-ar", "48000", "-ac", "2")
OPUS = ("-c:a", "libopus", "-ar", "48000", "-ac", "2")
WMA = ("-c:a", "wmav2", "-ar", "48000", "-ac", "2")
M2TS = ("-f", "mpegts", "-mpegts_m2ts_mode", "1")  # 192-byte packets, as Blu-ray and camcorders write

# name, extension, ffmpeg's video codec (None for audio), audio codec and container options,
# the outcome expected under Wine.
Kind = collections.namedtuple("Kind", "name ext video audio expected")
KINDS = [
    Kind("MP4 H.264/AAC", "mp4", H264, AAC, PLAYS),
    Kind("M4V H.264/AAC", "m4v", H264, AAC + ("-f", "mp4"), PLAYS),
    Kind("Matroska H.264/AAC", "mkv", H264, AAC, PLAYS),
    Kind("AVI MPEG-4 ASP/MP3", "avi", ("-c:v", "mpeg4", "-vtag", "xvid"), MP3, PLAYS),
    Kind("QuickTime H.264/AAC", "mov", H264, AAC, PLAYS),
    # Wine plays through the system's GStreamer; the set-up installs its base, good and libav
    # plug-ins only. There is no ASF demuxer (it is in gst-plugins-ugly) ...
    Kind("ASF WMV2/WMA2", "wmv", ("-c:v", "wmv2"), WMA, CANNOT_OPEN),
    Kind("WebM VP9/Opus", "webm", ("-c:v", "libvpx-vp9", "-b:v", "300k"), OPUS, PLAYS),
    # ... and no MPEG-TS or MPEG-PS demuxer (both in gst-plugins-bad).
    Kind("MPEG-TS H.264/AAC", "ts", H264, AAC, CANNOT_OPEN),
    Kind("MPEG-1 system stream", "mpg", ("-c:v", "mpeg1video"), MP2 + ("-f", "mpeg"), CANNOT_OPEN),
    Kind("MPEG-2 program stream", "mpeg", ("-c:v", "mpeg2video"), MP2 + ("-f", "vob"), CANNOT_OPEN),
    # FLV's H.264 stream is not offered by Wine's media source (GStreamer would need a parser from
    # gst-plugins-bad for it), so the sound plays alone; the older Sorenson Spark video plays.
    Kind("FLV H.264/AAC", "flv", H264, AAC, SOUND_ONLY),
    Kind("FLV Sorenson Spark/MP3", "flv", ("-c:v", "flv"), MP3, PLAYS),
    Kind("3GP H.264/AAC", "3gp", H264, AAC, PLAYS),
    Kind("M2TS H.264/AAC", "m2ts", H264, AAC + M2TS, CANNOT_OPEN),
    Kind("MTS H.264/AAC", "mts", H264, AAC + M2TS, CANNOT_OPEN),
    Kind("Ogg Theora/Vorbis", "ogv", ("-c:v", "libtheora"), VORBIS, PLAYS),
    Kind("MP3", "mp3", None, MP3, PLAYS),
    Kind("M4A AAC", "m4a", None, AAC + ("-f", "ipod"), PLAYS),
    Kind("ADTS AAC", "aac", None, AAC, PLAYS),
    Kind("FLAC", "flac", None, ("-c:a", "flac", "-ar", "48000", "-ac", "2"), PLAYS),
    Kind("WAV PCM", "wav", None, ("-c:a", "pcm_s16le", "-ar", "48000", "-ac", "2"), PLAYS),
    Kind("ASF WMA2", "wma", None, WMA, CANNOT_OPEN),
    Kind("Ogg Vorbis", "ogg", None, VORBIS, PLAYS),
    Kind("Ogg Opus", "opus", None, OPUS, PLAYS),
]


def accepted_extensions():
    """The player's own lists: every accepted type, and the audio ones."""
    text = MEDIA_TYPES_H.read_text(encoding="utf-8")

    def listed(name):
        body = text.split(name, 1)[1].split("};", 1)[0]
        return re.findall(r'u"\.(\w+)"', body)

    return listed("kMediaExtensions"), listed("kAudioExtensions")


def make_clip(kind, folder):
    """A flat green 160x120 picture (video types) and a 440 Hz tone, alone in its folder."""
    folder.mkdir(parents=True)
    path = folder / ("clip." + kind.ext)
    inputs = ("-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=%s" % SECONDS)
    if kind.video:
        inputs = ("-f", "lavfi", "-i", "color=c=0x32C832:s=160x120:r=25:d=%s" % SECONDS) + inputs
    run("ffmpeg", "-loglevel", "error", "-y", *inputs, *(kind.video or ()), *kind.audio, "-shortest", str(path))
    return path


def follow(player, shot):
    """Watches the player until the list is held at its end or the item is refused. Returns the
    last state, the last position seen while playing, and the colour at the picture's centre once
    frames were painted (None without)."""
    last_position, centre = 0.0, None
    deadline = time.time() + SECONDS + 10
    while time.time() < deadline:
        s = player.state()
        if s.get("positionSec", -1) > 0:
            last_position = s["positionSec"]
        if centre is None and s.get("framesPainted", 0) > 3 and not s.get("paused"):
            main, video = s["windows"]["main"], s["windows"]["video"]
            centre = Screenshot(shot).pixel(main["x"] + video["x"] + video["width"] // 2,
                                            main["y"] + video["y"] + video["height"] // 2)
        if s.get("paused") is True or s.get("statusText", "").startswith((OPEN_REFUSAL, PLAY_REFUSAL)):
            return s, last_position, centre
        time.sleep(0.04)
    return player.state(), last_position, centre


def outcome(kind, s, last_position):
    """What happened, in the words of the table."""
    text = s.get("statusText", "")
    if not s:
        return "no state.json"
    if text.startswith(OPEN_REFUSAL):
        return CANNOT_OPEN
    if text.startswith(PLAY_REFUSAL):
        return CANNOT_PLAY
    duration = s.get("durationSec", -1)
    if s.get("paused") is not True:
        return "no end (at %.2f s)" % last_position
    if abs(duration - SECONDS) > 0.2 or last_position < duration - 0.45:
        return "ends at %.2f of %.2f s" % (last_position, duration)
    if kind.video and not (s.get("hasVideo") and s.get("framesConverted", 0) > 0):
        return SOUND_ONLY
    if not kind.video and s.get("hasVideo"):
        return "audio shown as video"
    return PLAYS


def still_answers(player, path, name):
    """The player is alive: state.json is still rewritten, a key reaches it, Escape ends it."""
    state_file = player.diag / "state.json"
    before = state_file.stat().st_mtime_ns if state_file.exists() else None
    time.sleep(0.6)
    if not check(player.process.poll() is None and before is not None and state_file.stat().st_mtime_ns > before,
                 "%s: the player runs on and keeps state.json up to date (exit code %s)" %
                 (name, player.process.poll())):
        return
    if not check(focus_window("%s - Jaskel Player" % path.name), "%s: its window is found and focused" % name):
        return
    key("c")
    s = player.wait(lambda s: abs(s.get("speed", 0) - 1.1) < 0.001, 3)
    check(abs(s.get("speed", 0) - 1.1) < 0.001, "%s: its window answers a key (C: speed %s)" % (name, s.get("speed")))
    escape_closes(player, "%s: Escape closes the player with 0" % name)


def try_kind(kind, index):
    path = make_clip(kind, WORK / ("clip%02d" % index))
    diag = WORK / ("diag%02d" % index)
    diag.mkdir(parents=True)
    player = Player(PLAYER, path, diag)
    s, last_position, centre = follow(player, WORK / ("shot%02d.ppm" % index))
    measured = outcome(kind, s, last_position)
    check(measured == kind.expected, "%s (.%s): %s, as expected (%s)" % (kind.name, kind.ext, measured, kind.expected))
    if measured == PLAYS and kind.video:
        check(centre is not None and near(centre, PICTURE, 30), "%s: the picture shows its colour %s (%s)" %
              (kind.name, PICTURE, centre))
    still_answers(player, path, kind.name)
    details = "duration %s, last position %.2f, frames %s, status %r" % (
        s.get("durationSec"), last_position, s.get("framesConverted"), s.get("statusText", "").split("\n")[0])
    return kind, measured, details


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    WORK.mkdir(parents=True)
    every, audio = accepted_extensions()
    check(len(every) == 23 and sorted({kind.ext for kind in KINDS}) == sorted(every),
          "the table has a clip of each of the %d accepted types" % len(every))
    check(all((kind.video is None) == (kind.ext in audio) for kind in KINDS),
          "the audio types (%s) get sound-only clips, the others a picture" % " ".join(audio))
    rows = [try_kind(kind, index) for index, kind in enumerate(KINDS)]
    print("\n%-24s %-5s %-12s %-12s %s" % ("clip", "type", "expected", "measured", "details"))
    for kind, measured, details in rows:
        print("%-24s %-5s %-12s %-12s %s" % (kind.name, kind.ext, kind.expected, measured, details))
    print()


if __name__ == "__main__":
    run_main(main)
