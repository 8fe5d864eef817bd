#!/usr/bin/env python3
"""Playlist files given to the real player under Wine load as playlists: their entries take the
playlist's place in the list and play, and are told apart by their tones at the null sink.

- a Windows-1252 list.m3u (what older players wrote) named on the command line with German as
  the interface language: both accented names arrive intact, the first plays, and the next
  follows at its end;
- the same list as UTF-16 LE with its byte-order mark: the same items, N goes to the next;
- a UTF-8 .m3u8 handed to a running player by a second start: its entries join the list and the
  first of them plays.
The folder holds another clip that none of the lists names: a playlist never brings its folder.

usage: playlist_files.py PLAYER_EXE WORK_DIR
Needs the session of scripts/test.sh: DISPLAY, WINEPREFIX and PULSE_SERVER."""
import os
import pathlib
import shutil
import subprocess
import sys

from e2e_support import RUNNING, SINK_RATE, Player, brief, record_sink, check, escape_closes, focus_window, key, run, run_main, winpath

PLAYER, WORK = sys.argv[1], pathlib.Path(sys.argv[2])
RATE = SINK_RATE
CLIP_SECONDS = 4
# name, tone: every clip has its own, so the sink tells which one plays.
CAFE, UNICODE, OTHER, FIRST = ("Café.mp3", 440), ("Ünïcödé.mp3", 880), ("other.mp3", 1320), ("first.mp3", 660)
LIST_LINES = ["#EXTM3U", "#EXTINF:%d,Café" % CLIP_SECONDS, CAFE[0], "#EXTINF:%d,Ünïcödé" % CLIP_SECONDS, UNICODE[0]]


def make_clip(path, frequency):
    run("ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        "sine=frequency=%d:sample_rate=44100:duration=%d" % (frequency, CLIP_SECONDS),
        "-ac", "2", "-c:a", "libmp3lame", str(path))


def pitch(seconds=0.6):
    """The tone at the sink from zero crossings (the median over 0.1 s windows); 0 when silent."""
    samples, window, estimates = record_sink(seconds), RATE // 10, []
    for start in range(0, len(samples) - window + 1, window):
        part = samples[start:start + window]
        if max(abs(s) for s in part) < 300:
            estimates.append(0.0)
            continue
        crossings = sum(1 for a, b in zip(part, part[1:]) if (a < 0) != (b < 0))
        estimates.append(crossings / 2 / (window / RATE))
    estimates.sort()
    return estimates[len(estimates) // 2] if estimates else 0.0


class CommandLinePlayer(Player):
    """The player started in folder with exactly these arguments, as a shortcut or a console
    starts it: a relative path on its command line means the folder it starts in."""

    def __init__(self, folder, diag, args):
        diag.mkdir(parents=True, exist_ok=True)
        self.diag = diag
        env = dict(os.environ, JK_DIAG_DIR=winpath(diag), WINEDEBUG="-all")
        self.process = subprocess.Popen(["wine", PLAYER, *args], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        RUNNING.append(self.process)


def playing(name, index):
    def condition(s):
        return (s.get("currentIndex") == index and s.get("path", "").endswith("\\" + name)
                and (s.get("positionSec") or 0) > 0.4 and s.get("paused") is False)
    return condition


def expect_playing(player, clip, index, what, seconds=20):
    name, tone = clip
    s = player.wait(playing(name, index), seconds)
    shown = {k: s.get(k) for k in ("currentIndex", "positionSec", "paused")}
    if not check(playing(name, index)(s), "%s: %s plays as item %d (%s)" % (what, name, index, shown)):
        print("     player state %s, path %r" % (brief(s), s.get("path")))
        return False
    heard = pitch()
    check(abs(heard - tone) < 20, "%s: %s is heard (%.0f Hz, expected %d)" % (what, name, heard, tone))
    return True


def expect_items(player, folder, names, what):
    expected = [winpath(folder) + "\\" + n for n in names]
    s = player.wait(lambda s: s.get("playlist") == expected, 20)
    check(s.get("playlist") == expected, "%s: the list holds %s (%s)" % (what, names, s.get("playlist")))


def make_folder(name):
    folder = WORK / name
    folder.mkdir(parents=True)
    for clip_name, tone in (CAFE, UNICODE, OTHER):
        make_clip(folder / clip_name, tone)
    return folder


def close(player, clip, what):
    if focus_window(clip[0] + " - Jaskel Player"):
        escape_closes(player, "%s: Escape closes the player" % what)
        return
    # Ended either way: the next start must not find this one and hand its files over.
    player.process.kill()
    player.process.wait()


def legacy_list_on_the_command_line():
    what = "Windows-1252 list.m3u"
    folder = make_folder("cp1252")
    (folder / "list.m3u").write_bytes(("\r\n".join(LIST_LINES) + "\r\n").encode("cp1252"))
    player = CommandLinePlayer(folder, WORK / "diag-cp1252", ["--lang", "de", "list.m3u"])
    expect_items(player, folder, [CAFE[0], UNICODE[0]], what)
    if expect_playing(player, CAFE, 0, what):
        # The first ends: the next entry follows on its own.
        expect_playing(player, UNICODE, 1, what + " at the first one's end", CLIP_SECONDS + 10)
    close(player, UNICODE, what)


def utf16_list_and_next_key():
    what = "UTF-16 LE list.m3u"
    folder = make_folder("utf16")
    (folder / "list.m3u").write_bytes(b"\xff\xfe" + ("\r\n".join(LIST_LINES) + "\r\n").encode("utf-16-le"))
    player = CommandLinePlayer(folder, WORK / "diag-utf16", ["--lang", "de", "list.m3u"])
    expect_items(player, folder, [CAFE[0], UNICODE[0]], what)
    if expect_playing(player, CAFE, 0, what) and focus_window(CAFE[0] + " - Jaskel Player"):
        key("n")
        expect_playing(player, UNICODE, 1, what + " after N", 5)
    close(player, UNICODE, what)


def m3u8_handed_to_a_running_player():
    what = "UTF-8 list.m3u8 handed over"
    folder = make_folder("handoff")
    (WORK / "start").mkdir()
    first = WORK / "start" / FIRST[0]
    make_clip(first, FIRST[1])
    (folder / "list.m3u8").write_text("\n".join(LIST_LINES) + "\n", encoding="utf-8")
    (WORK / "diag-handoff").mkdir()
    player = Player(PLAYER, first, WORK / "diag-handoff", ("--lang", "de"))
    if not expect_playing(player, FIRST, 0, what + ", before"):
        player.process.kill()
        return
    second = subprocess.run(["wine", PLAYER, winpath(folder / "list.m3u8")], env=dict(os.environ, WINEDEBUG="-all"),
                            capture_output=True, timeout=60)
    check(second.returncode == 0, "%s: the second start hands over and ends (%s)" % (what, second.returncode))
    s = player.wait(lambda s: len(s.get("playlist") or []) == 3, 10)
    expected = [winpath(first)] + [winpath(folder) + "\\" + n for n in (CAFE[0], UNICODE[0])]
    check(s.get("playlist") == expected, "%s: its entries join the list (%s)" % (what, s.get("playlist")))
    if expect_playing(player, CAFE, 1, what):
        check(player.process.poll() is None, "%s: one player runs" % what)
    close(player, CAFE, what)


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    WORK.mkdir(parents=True)
    legacy_list_on_the_command_line()
    utf16_list_and_next_key()
    m3u8_handed_to_a_running_player()


run_main(main)
