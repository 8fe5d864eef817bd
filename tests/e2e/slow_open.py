#!/usr/bin/env python3
"""Opening from a share that answers slowly, or never, in the real player under Wine. The share is
a small FUSE file system (slow_share_fs.py) in which every read of a "slow-" file waits 3 s and a
read of a "never-" file waits for ever. A named pipe would prove nothing here: Wine refuses one at
once. While such a file is examined the window answers WM_NULL within a second, a hand-off
arrives, Space and Escape act, and a newer open of a real clip plays; the abandoned open never
comes back. A file that never answers is given up after 30 s with the open-failure message.

usage: slow_open.py PLAYER_EXE WORK_DIR WINDOW_ANSWER_PROBE_EXE"""
import os
import pathlib
import shutil
import subprocess
import sys
import time

from e2e_support import Player, check, focus_window, key, run, run_main, winpath

PLAYER, WORK, PROBE = sys.argv[1], pathlib.Path(sys.argv[2]), sys.argv[3]
HERE = pathlib.Path(__file__).resolve().parent
CANNOT_OPEN = "Cannot open this file."
GIVE_UP_SECONDS = 30


def make_clip(path, seconds, frequency):
    run("ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=%d" % seconds,
        "-f", "lavfi", "-i", "sine=frequency=%d:sample_rate=48000:duration=%d" % (frequency, seconds),
        "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", str(path))


class SlowShare:
    """The FUSE mount, with Debian's python3 (the fusepy module is installed for it)."""

    def __init__(self, source, mount):
        mount.mkdir(parents=True)
        self.mount = mount
        self.process = subprocess.Popen(["/usr/bin/python3", str(HERE / "slow_share_fs.py"), str(source), str(mount)])
        deadline = time.time() + 10
        while time.time() < deadline and not os.path.ismount(mount):
            time.sleep(0.1)
        self.ready = os.path.ismount(mount)

    def abort(self):
        """Drops the connection as a failing server does: with the file system's process gone,
        every waiting read fails at once."""
        self.process.kill()
        self.process.wait()

    def close(self):
        subprocess.run(["fusermount3", "-u", "-z", str(self.mount)], capture_output=True)
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.abort()


def hand_off(path):
    """A second start with one file: it hands the file to the running player and ends."""
    started = time.time()
    second = subprocess.run(["wine", PLAYER, winpath(path)], env=dict(os.environ, WINEDEBUG="-all"),
                            capture_output=True, timeout=60)
    return second.returncode, time.time() - started


def window_answers():
    out = subprocess.run(["wine", PROBE], capture_output=True, text=True, timeout=30,
                         env=dict(os.environ, WINEDEBUG="-all")).stdout.strip()
    return out.startswith("answered") and int(out.split()[1]) < 1000, out


def examining(player, name):
    s = player.wait(lambda s: s.get("path", "").endswith(name) and s.get("examining"), 5)
    return s.get("path", "").endswith(name) and s.get("examining") is True


def slow_open_keeps_answering(player, share):
    slow = share.mount / "slow-clip.mp4"
    code, took = hand_off(slow)
    check(code == 0 and took < 10, "a hand-off of a file on the slow share is received (%.1f s)" % took)
    check(examining(player, "slow-clip.mp4"), "the slow file is being examined")
    answered, said = window_answers()
    check(answered, "the window answers WM_NULL within a second while it waits (%s)" % said)
    key("space")
    s = player.wait(lambda s: s.get("paused") is True, 3)
    check(s.get("paused") is True and s.get("examining") is True, "Space acts while the file is examined")
    key("space")
    player.wait(lambda s: s.get("paused") is False, 3)
    code, took = hand_off(WORK / "media" / "real.mp4")
    check(code == 0 and took < 10, "a second hand-off is received (%.1f s)" % took)
    s = player.wait(lambda s: s.get("path", "").endswith("real.mp4") and (s.get("positionSec") or 0) > 0.5, 20)
    check(s.get("path", "").endswith("real.mp4") and s.get("positionSec", 0) > 0.5,
          "the newer open of a real clip plays")
    # The slow open answers at last, or is given up: either way it must never take over.
    deadline, seen = time.time() + 12, set()
    while time.time() < deadline:
        s = player.state()
        seen.add((s.get("path", "")[-12:], s.get("statusText", "")))
        time.sleep(0.25)
    s = player.state()
    check(s.get("path", "").endswith("real.mp4") and not s.get("examining") and s.get("statusText") == ""
          and s.get("positionSec", 0) > 5, "the abandoned open never resurfaced (%s)" % sorted(seen))


def never_answering_open_is_given_up(player, share):
    code, _ = hand_off(share.mount / "never-clip.mp4")
    check(code == 0 and examining(player, "never-clip.mp4"), "a file that never answers is being examined")
    started = time.time()
    s = player.wait(lambda s: s.get("statusText") == CANNOT_OPEN, GIVE_UP_SECONDS + 10)
    waited = time.time() - started
    check(s.get("statusText") == CANNOT_OPEN and not s.get("examining"),
          "given up with the open-failure message (after %.0f s)" % waited)
    check(GIVE_UP_SECONDS - 3 < waited < GIVE_UP_SECONDS + 8, "after about 30 s (%.0f s)" % waited)
    answered, said = window_answers()
    check(answered, "the window still answers (%s)" % said)


def window_gone(seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        found = subprocess.run(["xdotool", "search", "--name", " - Jaskel Player"], capture_output=True, text=True)
        if not found.stdout.strip():
            return True
        time.sleep(0.2)
    return False


def escape_closes_while_a_read_waits(player, share):
    """Escape closes the window at once. A read that the platform's source still waits for cannot
    be interrupted from the process (the kernel waits for the share), so the process itself ends
    when the read returns: here when the share drops the connection, as a failing server does."""
    share_read_pending = share.process.poll() is None
    key("Escape")
    check(window_gone(5), "Escape closes the window at once, with a read still waiting on the share")
    if share_read_pending:
        share.abort()
    try:
        code = player.process.wait(15)
    except subprocess.TimeoutExpired:
        player.process.kill()
        code = None
    check(code == 0, "the player ends with exit code 0 once the share lets go (%s)" % code)


def main():
    # A run that was killed leaves its share mounted; a second run starts from a clean folder.
    subprocess.run(["fusermount3", "-u", "-z", str(WORK / "share")], capture_output=True)
    shutil.rmtree(WORK, ignore_errors=True)
    media = WORK / "media"
    media.mkdir(parents=True)
    make_clip(media / "real.mp4", 60, 440)
    shared = WORK / "shared"
    shared.mkdir()
    make_clip(shared / "slow-clip.mp4", 4, 880)
    shutil.copy(shared / "slow-clip.mp4", shared / "never-clip.mp4")
    share = SlowShare(shared, WORK / "share")
    if not check(share.ready, "the slow share is mounted (fuse3 and python3-fusepy)"):
        return
    try:
        (WORK / "diag").mkdir()
        player = Player(PLAYER, media / "real.mp4", WORK / "diag")
        s = player.wait(lambda s: (s.get("positionSec") or 0) > 0.3)
        if not check((s.get("positionSec") or 0) > 0.3, "the first clip plays"):
            return
        focus_window("real.mp4 - Jaskel Player")
        slow_open_keeps_answering(player, share)
        never_answering_open_is_given_up(player, share)
        escape_closes_while_a_read_waits(player, share)
    finally:
        share.close()


run_main(main)
