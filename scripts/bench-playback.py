#!/usr/bin/env python3
"""Measures steady playback of each clip in the player under Wine and in GStreamer's native
pipeline: frames painted per second and CPU seconds per second, after a warm-up.

usage: bench-playback.py PLAYER_EXE WORK_DIR SECONDS CLIP:FPS..."""
import json
import os
import pathlib
import subprocess
import sys
import time

PLAYER, WORK, SECONDS = sys.argv[1], pathlib.Path(sys.argv[2]), float(sys.argv[3])
TICKS = os.sysconf("SC_CLK_TCK")
WARM_UP = 3.0


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            fields = pathlib.Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except (OSError, IndexError, ValueError):
            pass
    return total / TICKS


def pids_of(pattern):
    out = subprocess.run(["pgrep", "-f", pattern], capture_output=True, text=True).stdout.split()
    return [int(p) for p in out]


def windows_path(path):
    return subprocess.run(["winepath", "-w", str(path)], capture_output=True, text=True, check=True).stdout.strip()


def player_state(diag):
    try:
        return json.loads((diag / "state.json").read_text(encoding="utf-8"))
    except (OSError, ValueError):
        return {}


def wait_for(condition, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return False


def measure_player(clip):
    diag = WORK / ("diag-" + clip.stem)
    diag.mkdir(parents=True, exist_ok=True)
    for old in diag.iterdir():
        old.unlink()
    env = dict(os.environ, JK_DIAG_DIR=windows_path(diag))
    process = subprocess.Popen(["wine", PLAYER, windows_path(clip)], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        if not wait_for(lambda: player_state(diag).get("positionSec", 0) > WARM_UP, 60):
            return None
        pids = [process.pid] + pids_of("wineserver")
        s0, c0, t0 = player_state(diag), cpu_seconds(pids), time.time()
        time.sleep(SECONDS)
        s1, c1, t1 = player_state(diag), cpu_seconds(pids), time.time()
        took = t1 - t0
        return (s1["framesPainted"] - s0["framesPainted"]) / took, (c1 - c0) / took
    finally:
        process.kill()
        process.wait()


def measure_gstreamer(clip):
    """(frames rendered per second, CPU seconds per second, frames dropped) from the native run."""
    script = pathlib.Path(__file__).resolve().parent / "bench-gstreamer.py"
    try:
        out = subprocess.run(["/usr/bin/python3", str(script), str(clip), str(WARM_UP), str(SECONDS)],
                             capture_output=True, text=True, timeout=SECONDS + WARM_UP + 60).stdout
        result = json.loads(out.strip().splitlines()[-1])
    except (subprocess.TimeoutExpired, ValueError, IndexError):
        return None
    return result["fps"], result["cpu"], result["dropped"]


def main():
    WORK.mkdir(parents=True, exist_ok=True)
    print("clip                 player fps  player cpu/s   gst fps  gst cpu/s  gst dropped   cpu ratio")
    for spec in sys.argv[4:]:
        path, fps = spec.rsplit(":", 1)
        clip = pathlib.Path(path)
        player = measure_player(clip)
        native = measure_gstreamer(clip)
        if player is None or native is None:
            print("%-20s could not be measured (player %s, gstreamer %s)" % (clip.stem, player, native))
            continue
        ratio = player[1] / native[1] if native[1] > 0 else float("inf")
        print("%-20s %7.1f/%s  %11.2f  %8.1f  %9.2f  %11d  %9.2fx" % (clip.stem, player[0], fps, player[1], native[0],
                                                                   native[1], native[2], ratio), flush=True)


main()
