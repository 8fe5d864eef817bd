#!/usr/bin/env python3
"""Subtitles in the real player under Wine, with real keys, seen on screen. A video with
name.en.srt and name.de.srt beside it shows the German lines with --lang de and the English ones
with --lang en (white text in the bottom part of the picture, as wide as that line, and
texts.log); V cycles to Off and the text goes; H shifts which cue shows; a Matroska file's own
S_TEXT/UTF8 track shows its cues; a binary file named .srt and one over 64 MiB leave the video
playing.

usage: subtitles.py PLAYER_EXE WORK_DIR"""
import os
import pathlib
import shutil
import subprocess
import sys
import time

from e2e_support import Player, Screenshot, check, escape_closes, focus_window, key, run, run_main

PLAYER, WORK = sys.argv[1], pathlib.Path(sys.argv[2])
BACKGROUND = "0x204060"  # no white anywhere in the picture but the subtitles
GERMAN = "Guten Tag, liebe Freunde der Nacht"
ENGLISH = "Hello"
FIRST, SECOND = "First cue here", "Second one"


def make_video(path, seconds=14):
    run("ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        "color=c=%s:size=640x360:rate=25:duration=%d" % (BACKGROUND, seconds), "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=48000:duration=%d" % seconds, "-c:v", "libx264", "-pix_fmt", "yuv420p",
        "-c:a", "aac", str(path))


def srt(*cues):
    """SRT text of (start s, end s, text) cues, CR LF as most files have it."""
    def stamp(t):
        ms = int(round(t * 1000))
        return "%02d:%02d:%02d,%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)
    return "".join("%d\r\n%s --> %s\r\n%s\r\n\r\n" % (n, stamp(a), stamp(b), text)
                   for n, (a, b, text) in enumerate(cues, 1))


def start(clip, name, args=()):
    diag = WORK / ("diag-" + name)
    diag.mkdir(parents=True, exist_ok=True)
    player = Player(PLAYER, clip, diag, args)
    s = player.wait(lambda s: (s.get("positionSec") or 0) > 0.8 or (s.get("statusText") and not s.get("examining")))
    focus_window(clip.name + " - Jaskel Player")
    return player, s


def text_ink(player):
    """The white pixels in the lower half of the video window: the columns they span and their
    number (the OSD sits at the top, the time display below the picture)."""
    state = player.wait(lambda s: "windows" in s, 5)
    main, video = state["windows"]["main"], state["windows"]["video"]
    left, top = main["x"] + video["x"], main["y"] + video["y"]
    shot = Screenshot(WORK / "shot.ppm")
    xs = [x for y in range(top + video["height"] // 2, top + video["height"], 2)
          for x in range(left, left + video["width"], 2) if min(shot.pixel(x, y)) >= 235]
    return (max(xs) - min(xs) if xs else 0), len(xs)


def logged(player, text):
    log = player.diag / "texts.log"
    return log.exists() and ("JaskelSubtitle\t" + text) in log.read_text(encoding="utf-8")


def shows(player, text, seconds=8):
    s = player.wait(lambda s: s.get("subtitleText") == text, seconds)
    return s.get("subtitleText") == text, s


def languages_choose_and_v_turns_off(media):
    folder = media / "sidecars"
    folder.mkdir()
    clip = folder / "name.mp4"
    make_video(clip)
    (folder / "name.en.srt").write_text(srt((0.3, 13.5, ENGLISH)), encoding="utf-8")
    (folder / "name.de.srt").write_bytes(srt((0.3, 13.5, GERMAN)).encode("cp1252"))
    widths = {}
    for lang, text in (("de", GERMAN), ("en", ENGLISH)):
        player, s = start(clip, "sidecar-" + lang, ("--lang", lang))
        ok, s = shows(player, text)
        time.sleep(0.3)
        widths[lang], count = text_ink(player)
        check(ok and count > 40 and logged(player, text),
              "--lang %s shows %r at the bottom of the picture (%d white pixels, %d wide; tracks %s)"
              % (lang, text, count, widths[lang], [t.get("label") for t in s.get("subtitleTracks") or []]))
        if lang == "de":
            key("v")
            s = player.wait(lambda s: s.get("subtitleTrackIndex") == 1 and s.get("subtitleText") == ENGLISH, 3)
            check(s.get("subtitleText") == ENGLISH, "V goes on to the English track (%r)" % s.get("osdText"))
            key("v")
            s = player.wait(lambda s: s.get("subtitleTrackIndex") == -1 and s.get("subtitleText") == "", 3)
            time.sleep(0.4)
            _, count = text_ink(player)
            check(s.get("subtitleText") == "" and count == 0 and (s.get("positionSec") or 0) > 0,
                  "V again turns them off and the text goes (%d white pixels, %r)" % (count, s.get("osdText")))
        escape_closes(player, "sidecar-%s: Escape closes the player" % lang)
    check(widths["de"] > 2 * widths["en"] > 0,
          "the longer German line is drawn wider than the English one (%d, %d)" % (widths["de"], widths["en"]))


def h_shifts_the_cue(media):
    folder = media / "delay"
    folder.mkdir()
    clip = folder / "timing.mp4"
    make_video(clip)
    (folder / "timing.srt").write_text(srt((0.3, 5.0, FIRST), (5.0, 13.5, SECOND)), encoding="utf-8")
    player, s = start(clip, "delay")
    s = player.wait(lambda s: (s.get("positionSec") or 0) >= 5.4, 12)
    key("space")
    s = player.wait(lambda s: s.get("paused"), 3)
    position = s.get("positionSec") or 0
    ok = 5.3 <= position <= 6.6 and s.get("subtitleText") == SECOND
    check(ok, "paused at %.2f, the second cue shows (%r)" % (position, s.get("subtitleText")))
    key(*["h"] * 40)  # +2 s: the moment shown is now inside the first cue
    s = player.wait(lambda s: s.get("subtitleDelayMs") == 2000, 5)
    check(s.get("subtitleText") == FIRST and s.get("osdText", "").endswith("2000 ms"),
          "H ×40 delays the subtitles by 2 s and the first cue shows again (%r, %r)"
          % (s.get("subtitleText"), s.get("osdText")))
    key(*["g"] * 40)
    s = player.wait(lambda s: s.get("subtitleDelayMs") == 0, 5)
    check(s.get("subtitleText") == SECOND, "G ×40 takes the delay back (%r)" % s.get("subtitleText"))
    escape_closes(player, "delay: Escape closes the player")


def embedded_track_shows(media):
    folder = media / "embedded"
    folder.mkdir()
    plain = folder / "plain.mp4"
    make_video(plain)
    cues = folder / "cues.srt"
    cues.write_text(srt((0.3, 6.0, "Embedded line one"), (6.0, 13.5, "Embedded line two")), encoding="utf-8")
    clip = folder / "inside.mkv"
    run("ffmpeg", "-loglevel", "error", "-y", "-i", str(plain), "-i", str(cues), "-map", "0", "-map", "1",
        "-c:v", "copy", "-c:a", "copy", "-c:s", "srt", "-metadata:s:s:0", "language=eng", str(clip))
    cues.unlink()
    player, s = start(clip, "embedded")
    ok, s = shows(player, "Embedded line one")
    _, count = text_ink(player)
    tracks = s.get("subtitleTracks") or []
    check(ok and count > 40 and tracks and tracks[0].get("origin") == "embedded",
          "the Matroska file's own text track shows (%r, %d white pixels, %s)"
          % (s.get("subtitleText"), count, [t.get("label") for t in tracks]))
    ok, _ = shows(player, "Embedded line two", 10)
    check(ok and logged(player, "Embedded line two"), "and its next cue follows")
    escape_closes(player, "embedded: Escape closes the player")


def bad_files_leave_the_video_playing(media):
    folder = media / "bad"
    folder.mkdir()
    for name, fill in (("binary", lambda f: f.write(os.urandom(200000))),
                       ("huge", lambda f: (f.seek(65 * 1024 * 1024), f.write(b"\n")))):
        clip = folder / (name + ".mp4")
        make_video(clip, 6)
        with open(folder / (name + ".srt"), "wb") as f:
            fill(f)
        player, s = start(clip, name, ("--lang", "en"))
        s = player.wait(lambda s: (s.get("positionSec") or 0) > 2.5, 10)
        alive = player.process.poll() is None and s.get("framesPainted", 0) > 10
        if name == "huge":
            check(alive and not s.get("subtitleTracks") and s.get("osdCount", 0) >= 1,
                  "a sidecar over 64 MiB is refused and the video plays on (%r)" % s.get("osdText"))
        else:
            check(alive and not s.get("subtitleTracks") and not s.get("subtitleText"),
                  "a binary file named .srt shows nothing and the video plays on (%.1f s)" % s.get("positionSec", 0))
        escape_closes(player, "%s: Escape closes the player" % name)


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    media = WORK / "media"
    media.mkdir(parents=True)
    languages_choose_and_v_turns_off(media)
    h_shifts_the_cue(media)
    embedded_track_shows(media)
    bad_files_leave_the_video_playing(media)


run_main(main)
