#!/usr/bin/env python3
"""Audio as it reaches the sound device, in the real player under Wine. Clips of every common rate
and layout (not only 48 kHz: 44.1 kHz music once crashed the player) play to their end with the
tone at the null sink and the volume boost audible. Files with two audio tracks (440 Hz English,
880 Hz French) play the track in the interface language, and B switches to the other where the
clip is, keeping pause, speed and volume. Bad input: 64 audio streams, and tracks no decoder takes.

usage: audio_open.py PLAYER_EXE WORK_DIR"""
import pathlib
import shutil
import sys
import time

from e2e_support import SINK_RATE, Player, check, escape_closes, focus_window, key, record_sink, run, run_main

PLAYER, WORK = sys.argv[1], pathlib.Path(sys.argv[2])
RATE = SINK_RATE

# name, ffmpeg output options, seconds; every clip is a 440 Hz tone at ffmpeg's quiet default level.
RATE_CLIPS = [
    ("mp3-44k.mp3", ["-ar", "44100", "-ac", "2", "-c:a", "libmp3lame"]),
    ("aac-44k.m4a", ["-ar", "44100", "-ac", "2", "-c:a", "aac"]),
    ("flac-96k.flac", ["-ar", "96000", "-ac", "2", "-c:a", "flac"]),
    ("wav-22k-mono.wav", ["-ar", "22050", "-ac", "1", "-c:a", "pcm_s16le"]),
    ("vorbis-44k.ogg", ["-ar", "44100", "-ac", "2", "-c:a", "libvorbis"]),
    ("aac-5.1.m4a", ["-ar", "48000", "-ac", "6", "-c:a", "aac"]),
    ("flv-44k.flv", ["-ar", "44100", "-ac", "2", "-c:a", "aac"]),
]
CLIP_SECONDS = 5


def level_and_pitch(seconds=0.6):
    samples = record_sink(seconds)
    if not samples:
        return 0.0, 0.0
    rms = (sum(s * s for s in samples) / len(samples)) ** 0.5
    return rms, pitch_of(samples)


def pitch_of(samples, window=RATE // 10):
    """The tone's frequency from zero crossings: the median over 0.1 s windows, so that a short
    gap in what the sink received does not pull it down."""
    estimates = []
    for start in range(0, len(samples) - window + 1, window):
        part = samples[start:start + window]
        crossings = sum(1 for a, b in zip(part, part[1:]) if (a < 0) != (b < 0))
        estimates.append(crossings / 2 / (window / RATE))
    estimates.sort()
    return estimates[len(estimates) // 2] if estimates else 0.0


def start(clip, name, args=()):
    diag = WORK / ("diag-" + name)
    diag.mkdir(parents=True, exist_ok=True)
    player = Player(PLAYER, clip, diag, args)
    s = player.wait(lambda s: (s.get("positionSec") or 0) > 0.4 or (s.get("statusText") and not s.get("examining")))
    if (s.get("positionSec") or 0) > 0.4:
        focus_window(clip.name + " - Jaskel Player")
    return player, s


def every_rate_plays_with_its_boost(media):
    for name, options in RATE_CLIPS:
        clip = media / name.split(".")[0] / name  # alone in its folder, so that its end ends the list
        clip.parent.mkdir()
        run("ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=48000:duration=%d" % CLIP_SECONDS, *options, str(clip))
        player, s = start(clip, name)
        if not check((s.get("positionSec") or 0) > 0.4, "%s plays (%s)" % (name, s.get("statusText"))):
            player.process.kill()
            continue
        base, pitch = level_and_pitch()
        key("Up", "Up", "Up")
        boosted, _ = level_and_pitch()
        ratio = boosted / base if base > 0 else 0
        check(base > 300 and abs(pitch - 440) < 15, "%s: the tone at the sink (rms %.0f, %.0f Hz)" % (name, base, pitch))
        check(1.8 < ratio < 2.6, "%s: 235 %% is audibly louder (%.2f times)" % (name, ratio))
        furthest = [0.0]

        def at_end(s):
            furthest[0] = max(furthest[0], s.get("positionSec") or 0)
            return s.get("paused") is True

        s = player.wait(at_end, CLIP_SECONDS + 5)
        ended = s.get("paused") is True and abs(furthest[0] - (s.get("durationSec") or -9)) < 0.6
        check(ended and player.process.poll() is None,
              "%s: plays to its end, alive (reached %.2f of %.2f)" % (name, furthest[0], s.get("durationSec") or -1))
        escape_closes(player, "%s: Escape closes the player" % name)


def make_two_track(path):
    run("ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=14",
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=14",
        "-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000:duration=14",
        "-map", "0", "-map", "1", "-map", "2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2",
        "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=fra", str(path))


def chosen_pitch(clip, lang):
    player, s = start(clip, "%s-%s" % (clip.suffix[1:], lang), ("--lang", lang))
    if (s.get("positionSec") or 0) <= 0.4:
        player.process.kill()
        return player, 0.0
    _, pitch = level_and_pitch()
    return player, pitch


def chosen_language(state):
    tracks, index = state.get("audioTracks") or [], state.get("audioTrackIndex", -1)
    return tracks[index].get("language") if 0 <= index < len(tracks) else None


def switch_keeps_the_place(player, clip, expected_pitch):
    """B while playing: the other tone within 0.5 s, at the same position."""
    before = player.state()
    playing, pos, at = chosen_language(before), before.get("positionSec") or 0, time.time()
    key("b")
    # The platform may list the streams in another order after the switch: the track is told by
    # its language, not by its index.
    s = player.wait(lambda s: chosen_language(s) not in (None, playing) and not s.get("openPending"), 3)
    took = time.time() - at
    expected_pos = pos + (time.time() - at) * (s.get("speed") or 1)
    check(chosen_language(s) not in (None, playing) and took < 0.5 + 0.3,  # the key itself takes about 0.3 s here
          "%s: B switched the track (%.2f s, OSD %r)" % (clip.name, took, s.get("osdText")))
    check(abs((s.get("positionSec") or 0) - expected_pos) < 0.3 + 0.25 * (s.get("speed") or 1),
          "%s: at the same position (%.2f, expected %.2f)" % (clip.name, s.get("positionSec") or -1, expected_pos))
    _, pitch = level_and_pitch()
    check(abs(pitch - expected_pitch) < 20, "%s: the other tone plays (%.0f Hz)" % (clip.name, pitch))


def settings_survive_the_switch(player, clip):
    key("c", "c", "c", "c", "c")  # 1.5x
    key("Up", "Up", "Up")         # 235 %
    key("space")                  # pause
    s = player.wait(lambda s: s.get("paused") is True, 3)
    held = s.get("positionSec") or 0
    key("b")
    s = player.wait(lambda s: not s.get("openPending"), 5)
    time.sleep(1.0)
    s = player.state()
    check(s.get("paused") is True and abs((s.get("positionSec") or 0) - held) < 0.3,
          "%s: a switch while paused stays paused at %.2f (%.2f)" % (clip.name, held, s.get("positionSec") or -1))
    check(abs((s.get("speed") or 0) - 1.5) < 0.01 and abs((s.get("volume") or 0) - 2.35) < 0.001
          and s.get("targetGain") == 9626,
          "%s: speed 1.5 and volume 235 %% survive (%s, %s, gain %s)" % (clip.name, s.get("speed"), s.get("volume"),
                                                                    s.get("targetGain")))
    key("space")
    at, pos = time.time(), held
    time.sleep(1.0)
    s = player.state()
    rate = ((s.get("positionSec") or 0) - pos) / (time.time() - at)
    check(1.2 < rate < 1.8, "%s: plays on at 1.5x after the switch (%.2f)" % (clip.name, rate))
    rms, _ = level_and_pitch(0.5)
    check(rms > 300, "%s: and is heard (rms %.0f)" % (clip.name, rms))


def two_tracks(media):
    for clip in (media / "mkv" / "two-tracks.mkv", media / "mp4" / "two-tracks.mp4"):
        clip.parent.mkdir()
        make_two_track(clip)
        player, pitch = chosen_pitch(clip, "fr")
        check(abs(pitch - 880) < 20, "%s with --lang fr plays the French track (%.0f Hz)" % (clip.name, pitch))
        escape_closes(player, "%s: Escape closes the player" % clip.name)
        player, pitch = chosen_pitch(clip, "en")
        check(abs(pitch - 440) < 20, "%s with --lang en plays the English track (%.0f Hz)" % (clip.name, pitch))
        s = player.state()
        tracks = s.get("audioTracks") or []
        check(len(tracks) == 2 and sorted(t.get("language") for t in tracks) in (["en", "fr"], ["eng", "fra"]),
              "%s lists both tracks with their languages (%s)" % (clip.name, tracks))
        switch_keeps_the_place(player, clip, 880)
        settings_survive_the_switch(player, clip)
        escape_closes(player, "%s: Escape closes the player" % clip.name)


def many_and_broken_tracks(media):
    """Bad input: 64 audio streams; a track no decoder takes (its codec ID rewritten), where the
    next track plays instead; and every track undecodable, where the picture plays silent."""
    many = media / "many" / "sixty-four.mkv"
    many.parent.mkdir()
    maps = [a for n in range(64) for a in ("-map", "1:a")]
    run("ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4",
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4", "-map", "0", *maps,
        "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", str(many))
    player, s = start(many, "many")
    _, pitch = level_and_pitch()
    s = player.state()
    check(len(s.get("audioTracks") or []) == 64 and abs(pitch - 440) < 20,
          "64 audio streams are listed and one plays (%d, %.0f Hz)" % (len(s.get("audioTracks") or []), pitch))
    key("b")
    s = player.wait(lambda s: s.get("audioTrackIndex") not in (None, 0) and not s.get("openPending"), 5)
    check(player.process.poll() is None and (s.get("positionSec") or 0) > 0,
          "B among 64 tracks switches, alive (%s)" % s.get("osdText"))
    escape_closes(player, "64 tracks: Escape closes the player")

    source = media / "broken" / "source.mkv"
    source.parent.mkdir()
    run("ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=6",
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=6",
        "-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000:duration=6",
        "-map", "0", "-map", "1", "-map", "2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
        "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=fra", str(source))
    data = source.read_bytes()
    one = data.replace(b"A_AAC", b"A_QQQ", 1)  # the English track: no decoder knows this codec
    for name, content, pitch_wanted in (("english-broken", one, 880), ("all-broken", one.replace(b"A_AAC", b"A_QQQ"), 0)):
        clip = media / name / (name + ".mkv")
        clip.parent.mkdir()
        clip.write_bytes(content)
        player, s = start(clip, name, ("--lang", "en"))
        s = player.wait(lambda s: not s.get("openPending") and (s.get("positionSec") or 0) > 1.0, 10)
        rms, pitch = level_and_pitch()
        s = player.state()
        if pitch_wanted:
            check(abs(pitch - pitch_wanted) < 20 and s.get("framesPainted", 0) > 5,
                  "%s: the next track plays instead (%.0f Hz)" % (name, pitch))
        else:
            check(rms < 50 and s.get("framesPainted", 0) > 5 and
                  s.get("osdText") == "This audio track cannot be played; playing without sound",
                  "%s: the picture plays silent and the OSD says why (rms %.0f, %r)" % (name, rms, s.get("osdText")))
        escape_closes(player, "%s: Escape closes the player" % name)


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    media = WORK / "media"
    media.mkdir(parents=True)
    every_rate_plays_with_its_boost(media)
    two_tracks(media)
    many_and_broken_tracks(media)


run_main(main)
