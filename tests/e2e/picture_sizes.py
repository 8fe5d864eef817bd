#!/usr/bin/env python3
"""Pictures of every size reach the screen: the real player under Wine plays one clip per row of
a table (odd widths and heights, tiny, portrait, large, H.264, VP8 and HEVC), and for each the
frames are converted and painted, a screenshot shows the clip's two colours where the letterboxed
picture has them (and black in the bars beside it), and the player ends at the clip's duration,
still running, and closes with Escape.

usage: picture_sizes.py PLAYER_EXE WORK_DIR
Needs the session of scripts/test.sh: DISPLAY, WINEPREFIX and PULSE_SERVER."""
import collections
import pathlib
import shutil
import subprocess
import sys
import time

from e2e_support import Player, Screenshot, check, escape_closes, focus_window, key, near, run, run_main

PLAYER, WORK = sys.argv[1], pathlib.Path(sys.argv[2])
SECONDS = 2.4  # each clip's length
LEFT, RIGHT = (200, 50, 50), (50, 50, 200)  # the two halves of the pattern
BLACK = (0, 0, 0)
TOLERANCE = 30
REFUSALS = ("Cannot open this file.", "Cannot play this file")  # what the player says instead of playing

H264 = ("-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "25")
VP8 = ("-c:v", "libvpx", "-b:v", "1M", "-pix_fmt", "yuv420p")
HEVC = ("-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error", "-tag:v", "hvc1",
        "-pix_fmt", "yuv420p")
AAC = ("-c:a", "aac")
OPUS = ("-c:a", "libopus")

Clip = collections.namedtuple("Clip", "name width height suffix video audio halves may_refuse rotate",
                              defaults=(0,))
CLIPS = [
    Clip("854x480 H.264", 854, 480, "mp4", H264, AAC, True, False),
    Clip("854x480 VP8", 854, 480, "webm", VP8, OPUS, True, False),
    Clip("1366x768 H.264", 1366, 768, "mp4", H264, AAC, True, False),
    Clip("426x240 H.264", 426, 240, "mp4", H264, AAC, True, False),
    Clip("1918x1080 H.264", 1918, 1080, "mp4", H264, AAC, True, False),
    # 2x2 is the smallest size libx264 takes (4:2:0 needs even sizes); one chroma sample covers
    # the whole picture, so it is a single flat colour.
    Clip("2x2 H.264", 2, 2, "mp4", H264, AAC, False, False),
    # H.264 in 4:2:0 needs an even height; VP8 takes an odd one.
    Clip("640x361 VP8", 640, 361, "webm", VP8, OPUS, True, False),
    Clip("720x1280 H.264 portrait", 720, 1280, "mp4", H264, AAC, True, False),
    # Whether Wine decodes HEVC depends on its GStreamer plug-ins: a refusal is accepted if said.
    Clip("1920x1080 HEVC", 1920, 1080, "mp4", HEVC, AAC, True, True),
    # A phone's portrait video: stored 320x240 on its side with a turn in the track header, which
    # Wine's source does not report; shown 240x320 the way ffmpeg turns it.
    Clip("240x320 stored as 320x240 with rotate=90", 240, 320, "mp4", H264, AAC, True, False, 90),
]


def colour_hex(rgb):
    return "0x%02X%02X%02X" % rgb


def make_clip(clip, folder):
    """A flat-coloured picture (left and right halves in two colours) with a 48 kHz tone, alone in
    its folder so that the player's list holds it only."""
    folder.mkdir(parents=True)
    if clip.rotate:
        return make_turned_clip(clip, folder)
    path = folder / ("%dx%d.%s" % (clip.width, clip.height, clip.suffix))
    # lavfi's colour source rounds odd sizes down to the chroma grid; scaling gives the exact size.
    even_w, even_h = clip.width + clip.width % 2, clip.height + clip.height % 2
    picture = "color=c=%s:s=%dx%d:r=25:d=%s,scale=%d:%d" % (colour_hex(LEFT), even_w, even_h, SECONDS, clip.width,
                                                            clip.height)
    if clip.halves:
        picture += ",drawbox=x=iw/2:y=0:w=iw-iw/2:h=ih:color=%s:t=fill" % colour_hex(RIGHT)
    run("ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", picture, "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=48000:duration=%s" % SECONDS, *clip.video, *clip.audio, "-ar", "48000",
        "-ac", "2", "-shortest", str(path))
    return path


def make_turned_clip(clip, folder):
    """The halves stored one above the other, on the picture's side, with a turn in the track
    header; ffmpeg's own turn of the file must show them left and right as the probes expect."""
    stored = folder / "stored.mp4"
    picture = "color=c=%s:s=%dx%d:r=25:d=%s,drawbox=x=0:y=ih/2:w=iw:h=ih-ih/2:color=%s:t=fill" % (
        colour_hex(LEFT), clip.height, clip.width, SECONDS, colour_hex(RIGHT))
    run("ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", picture, "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=48000:duration=%s" % SECONDS, *clip.video, *clip.audio, "-ar", "48000",
        "-ac", "2", "-shortest", str(stored))
    path = folder / ("%dx%d.%s" % (clip.width, clip.height, clip.suffix))
    run("ffmpeg", "-loglevel", "error", "-y", "-i", str(stored), "-c", "copy", "-metadata:s:v:0",
        "rotate=%d" % clip.rotate, str(path))
    stored.unlink()
    turned = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", str(path), "-frames:v", "1", "-f", "rawvideo",
                             "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout
    pixel = lambda x, y: tuple(turned[(y * clip.width + x) * 3:(y * clip.width + x) * 3 + 3])
    check(len(turned) == clip.width * clip.height * 3 and near(pixel(clip.width // 4, clip.height // 2), LEFT,
                                                               TOLERANCE)
          and near(pixel(clip.width * 3 // 4, clip.height // 2), RIGHT, TOLERANCE),
          "%s: ffmpeg itself shows the turned clip %dx%d with the halves left and right" %
          (clip.name, clip.width, clip.height))
    return path


def picture_rect(state, clip):
    """The picture inside the video window, on the screen: scaled to fit, centred, proportions kept.
    The video window's place is given inside the main window's client area."""
    main, video = state["windows"]["main"], state["windows"]["video"]
    vx, vy, vw, vh = main["x"] + video["x"], main["y"] + video["y"], video["width"], video["height"]
    scale = min(vw / clip.width, vh / clip.height)
    pw, ph = clip.width * scale, clip.height * scale
    return (vx, vy, vw, vh), (vx + (vw - pw) / 2, vy + (vh - ph) / 2, pw, ph)


def probes(state, clip):
    """(what, x, y, expected colour): each half's middle, and where the picture leaves bars of at
    least 8 pixels, the bar's middle and the picture just inside it."""
    (vx, vy, vw, vh), (px, py, pw, ph) = picture_rect(state, clip)
    right = RIGHT if clip.halves else LEFT
    points = [("left half", px + pw * 0.25, py + ph / 2, LEFT), ("right half", px + pw * 0.75, py + ph / 2, right)]
    if py - vy >= 8:  # bars above and below
        points += [("bar above", px + pw * 0.25, (vy + py) / 2, BLACK),
                   ("picture below the top bar", px + pw * 0.25, py + 4, LEFT)]
    if px - vx >= 8:  # bars left and right
        points += [("bar on the left", (vx + px) / 2, py + ph / 2, BLACK),
                   ("picture beside the left bar", px + 4, py + ph / 2, LEFT),
                   ("picture beside the right bar", px + pw - 5, py + ph / 2, right)]
    return [(what, int(x), int(y), colour) for what, x, y, colour in points]


def play_to_end(player, seconds):
    """Follows state.json until the list is held at its end. Returns the last state, the last
    positive position seen, and the wall time from the first position to the end."""
    deadline = time.time() + seconds
    last_position, first = 0.0, None
    while time.time() < deadline:
        s = player.state()
        position = s.get("positionSec", -1) if s else -1
        if position > 0:
            last_position = position
            first = first or (time.time(), position)
        if s.get("paused") is True or s.get("statusText", "").startswith(REFUSALS):
            elapsed = time.time() - first[0] + first[1] if first else None
            return s, last_position, elapsed
        time.sleep(0.04)
    return player.state(), last_position, None


def refused(player, clip, s):
    """The player did not play the clip: it must say so and stay alive."""
    text = s.get("statusText", "")
    print("     %s: the player says %r" % (clip.name, text), flush=True)
    check(clip.may_refuse and text.startswith(REFUSALS), "%s: refused only where allowed, with a message: %r" %
          (clip.name, text))
    time.sleep(1.0)
    later = player.state()
    check(player.process.poll() is None and later.get("processId") == s.get("processId"),
          "%s: the player is still running after refusing" % clip.name)


def played(player, clip, s):
    check(s.get("hasVideo") is True and s.get("framesConverted", 0) > 5 and s.get("framesPainted", 0) > 5,
          "%s: frames are converted and painted (%s, %s)" % (clip.name, s.get("framesConverted"),
                                                              s.get("framesPainted")))
    shot = Screenshot(WORK / ("%dx%d.ppm" % (clip.width, clip.height)))
    for what, x, y, colour in probes(s, clip):
        seen = shot.pixel(x, y)
        check(near(seen, colour, TOLERANCE), "%s: %s at (%d, %d) is %s (%s)" % (clip.name, what, x, y, colour, seen))
    end, last, elapsed = play_to_end(player, SECONDS + 8)
    duration = end.get("durationSec", -1)
    check(abs(duration - SECONDS) < 0.15, "%s: its duration is %.2f s (%.3f)" % (clip.name, SECONDS, duration))
    check(end.get("paused") is True and abs(last - duration) < 0.45,
          "%s: the list ends and holds, last position %.2f of %.2f" % (clip.name, last, duration))
    check(elapsed is not None and duration - 0.5 < elapsed < duration + 1.5,
          "%s: it ends when its duration has played (%s s)" % (clip.name, elapsed and round(elapsed, 2)))
    frames = round(SECONDS * 25)
    check(end.get("framesConverted", 0) >= frames * 0.9, "%s: by the end %s of its %d frames are converted" %
          (clip.name, end.get("framesConverted"), frames))
    check(end.get("statusText", "") == "", "%s: no error is shown (%r)" % (clip.name, end.get("statusText")))
    time.sleep(0.5)
    check(player.process.poll() is None and player.state().get("paused") is True,
          "%s: the player is still running at the end" % clip.name)


def play_clip(clip, index):
    folder = WORK / ("clip%d" % index)
    path = make_clip(clip, folder)
    diag = WORK / ("diag%d" % index)
    diag.mkdir(parents=True)
    player = Player(PLAYER, path, diag)
    s = player.wait(lambda s: s.get("framesPainted", 0) > 5 or s.get("statusText", "").startswith(REFUSALS), 20)
    if not check(bool(s), "%s: the player starts and writes its state (exit code %s)" %
                 (clip.name, player.process.poll())):
        player.process.kill()
        return
    if s.get("statusText", "").startswith(REFUSALS):
        refused(player, clip, s)
        outcome = "refused: " + s.get("statusText", "").split("\n")[0]
    else:
        played(player, clip, s)
        outcome = "plays"
    print("     %s -> %s" % (clip.name, outcome), flush=True)
    if check(focus_window("%s - Jaskel Player" % path.name), "%s: its window is found and focused" % clip.name):
        escape_closes(player, "%s: Escape closes the player with 0" % clip.name)


def region(shot, left, top, size=40):
    return [v for y in range(top, top + size) for x in range(left, left + size) for v in shot.pixel(x, y)]


def fine_lines_average_when_shrunk():
    """One-pixel black and white lines (lossless H.264, 1280x720) shown smaller than their own size
    average to grey instead of breaking up into stripes; in full screen (1280x800) they are shown
    at their own size, converted so from the first frame after the change, and stay crisp."""
    folder = WORK / "lines"
    folder.mkdir(parents=True)
    path = folder / "lines.mp4"
    run("ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        "color=c=black:s=1280x720:r=25:d=10,format=yuv420p,geq=lum='if(mod(X,2),235,16)':cb=128:cr=128",
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=10", "-c:v", "libx264", "-qp", "0",
        "-pix_fmt", "yuv420p", *AAC, "-shortest", str(path))
    diag = WORK / "diag-lines"
    diag.mkdir()
    player = Player(PLAYER, path, diag)
    s = player.wait(lambda s: s.get("framesPainted", 0) > 5 and "windows" in s, 20)
    focus_window("lines.mp4 - Jaskel Player")
    (vx, vy, vw, vh), (px, py, pw, ph) = picture_rect(s, Clip("lines", 1280, 720, "", (), (), False, False))
    shot = Screenshot(WORK / "lines-small.ppm")
    values = region(shot, int(px + pw / 2) - 20, int(py + ph / 2) - 20)
    check(s.get("frameWidth") == round(pw) and s.get("frameHeight") == round(ph),
          "lines: converted at the painted size %dx%d (%sx%s)" % (pw, ph, s.get("frameWidth"), s.get("frameHeight")))
    check(max(values) - min(values) <= 6 and abs(sum(values) / len(values) - 128) < 10,
          "lines: shrunk, they show as flat grey (levels %d to %d)" % (min(values), max(values)))
    key("f")
    s = player.wait(lambda s: s.get("isFullscreen") and s.get("frameWidth") == 1280, 5)
    later = s.get("displayUsedFromFrame", 0) - s.get("displayChangedAtFrame", 0)
    check(s.get("frameWidth") == 1280 and s.get("frameHeight") == 720 and 0 < later <= 1,
          "lines: in full screen the next frame is converted at 1280x720 (%sx%s, frame %d after the change)" %
          (s.get("frameWidth"), s.get("frameHeight"), later))
    time.sleep(0.3)
    s = player.state()
    main, video = s["windows"]["main"], s["windows"]["video"]
    top = main["y"] + video["y"] + (video["height"] - 720) // 2
    values = region(Screenshot(WORK / "lines-full.ppm"), main["x"] + video["x"] + 600, top + 340)
    check(min(values) < 20 and max(values) > 235, "lines: at their own size they stay crisp (levels %d to %d)" %
          (min(values), max(values)))
    key("Escape")
    escape_closes(player, "lines: Escape leaves full screen, and again closes the player")


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    WORK.mkdir(parents=True)
    for index, clip in enumerate(CLIPS):
        play_clip(clip, index)
    fine_lines_average_when_shrunk()


if __name__ == "__main__":
    run_main(main)
