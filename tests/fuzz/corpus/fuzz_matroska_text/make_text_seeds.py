#!/usr/bin/env python3
"""Writes the Matroska text reader's seed files next to this script: small files with a text
track of each codec (S_TEXT/UTF8 with SRT tags, ASS with its script head, SSA with its own event
fields as mkvmerge and as libavformat store them, WEBVTT, WebM's D_WEBVTT), blocks with and without BlockDuration,
SimpleBlocks, negative relative timecodes, a laced block, a compressed track, clusters of unknown
size and a copy cut off inside a block. Run it again after changing it; the output is the same
every time."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from make_seeds import el, uint, unknown, write_seeds  # noqa: E402  the corpus's EBML writers


def text(i, s):
    return el(i, s.encode("utf-8"))


def frame(track, relative, flags, payload):
    return bytes([0x80 | track]) + struct.pack(">hB", relative, flags) + payload.encode("utf-8")


def group(track, relative, payload, duration=None, flags=0):
    children = el(0xA1, frame(track, relative, flags, payload))
    if duration is not None:
        children += uint(0x9B, duration)
    return el(0xA0, children)


def simple(track, relative, payload, flags=0x80):
    return el(0xA3, frame(track, relative, flags, payload))


def cluster(timecode, blocks):
    return el(0x1F43B675, uint(0xE7, timecode) + b"".join(blocks))


EBML = el(0x1A45DFA3, uint(0x4286, 1) + uint(0x42F7, 1) + uint(0x42F2, 4) + uint(0x42F3, 8)
          + text(0x4282, "matroska") + uint(0x4287, 4) + uint(0x4285, 2))
VIDEO = el(0xAE, uint(0xD7, 1) + uint(0x83, 1) + text(0x86, "V_VP9"))
ZLIB = el(0x6D80, el(0x6240, el(0x5034, uint(0x4254, 0))))

ASS_HEAD = ("[Script Info]\r\nScriptType: v4.00+\r\n\r\n[V4+ Styles]\r\nFormat: Name, Fontname, Fontsize, "
            "PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline\r\n"
            "Style: Thoughts,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,-1,0\r\n\r\n[Events]\r\n"
            "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n")
SSA_HEAD = ("[Script Info]\nScriptType: v4.00\n\n[V4 Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, "
            "SecondaryColour, TertiaryColour, BackColour, Bold, Italic\n"
            "Style: Default,Arial,20,65535,65535,65535,0,0,-1\n\n[Events]\n"
            "Format: Marked, Start, End, Style, MarginL, MarginR, MarginV, Effect, Text\n")


def text_track(number, codec, extra=b""):
    return el(0xAE, uint(0xD7, number) + uint(0x83, 17) + text(0x86, codec) + extra)


def mkv(tracks, clusters, muxing_app="libebml v1.4.2 + libmatroska v1.6.4", scale=1000000):
    info = el(0x1549A966, uint(0x2AD7B1, scale) + text(0x4D80, muxing_app) + text(0x5741, "seed"))
    return EBML + unknown(0x18538067) + info + el(0x1654AE6B, VIDEO + tracks) + b"".join(clusters)


def seeds():
    srt = mkv(text_track(2, "S_TEXT/UTF8", text(0x22B59C, "fre")), [
        cluster(0, [simple(1, 0, "v"), group(2, 500, "<i>Where are</i>\r\n<i>you going?</i>", 2000)]),
        cluster(3000, [group(2, -200, "{\\an8}<b>Home.</b>"), simple(2, 900, "Now?"), simple(1, 40, "v")]),
    ])
    ass = mkv(text_track(2, "S_TEXT/ASS", text(0x63A2, ASS_HEAD)), [
        cluster(0, [group(2, 0, "0,0,Thoughts,Ann,0,0,0,,{\\p1}m 0 0 l 10 0{\\p0}I wonder,\\Nif {\\i0}she", 1500)]),
    ])
    ssa_mkvmerge = mkv(text_track(2, "S_TEXT/SSA", text(0x63A2, SSA_HEAD)), [
        cluster(1000, [group(2, 0, "0,,Default,,0000,0000,0000,,Hello, world", 1500)]),
    ])
    ssa_lavf = mkv(text_track(2, "S_TEXT/SSA", text(0x63A2, SSA_HEAD)), [
        cluster(1000, [group(2, 0, "0,0,Default,0000,0000,0000,,Hello, world", 1500)]),
    ], muxing_app="Lavf59.27.100")
    vtt = mkv(text_track(2, "S_TEXT/WEBVTT"), [
        cluster(0, [group(2, 0, "<v Bob>Hi</v> <c.loud>there</c> &amp;\n<i>you</i>", 1000),
                    simple(2, 1000, "<00:00:01.500>later &#x1F600;")]),
    ])
    webm_vtt = mkv(text_track(2, "D_WEBVTT/SUBTITLES"), [
        cluster(0, [group(2, 0, "intro\nalign:start line:0\n<v Bob>Hi</v> &amp; you", 1000),
                    group(2, 1000, "\n\n<c.x>two</c>", 1000)]),
    ], muxing_app="libwebm-0.2.1.0")
    mixed = mkv(text_track(2, "S_TEXT/UTF8", ZLIB) + text_track(3, "S_TEXT/UTF8") + text_track(4, "S_VOBSUB"), [
        unknown(0x1F43B675) + uint(0xE7, 0) + group(2, 0, "x\x9c", 100) + group(3, 0, "\x01ab", 100, 0x06)
        + group(4, 0, "bitmap", 100) + group(3, 10, "shown", 100),
        unknown(0x1F43B675) + uint(0xE7, 2000) + simple(3, 0, "open") + simple(3, 8000, "last"),
    ], scale=100000)
    return {
        "srt_groups_and_simple_blocks.mkv": srt,
        "ass_with_head.mkv": ass,
        "ssa_own_format_mkvmerge.mkv": ssa_mkvmerge,
        "ssa_own_format_lavf.mkv": ssa_lavf,
        "webvtt.mkv": vtt,
        "webm_webvtt.webm": webm_vtt,
        "compressed_laced_unknown_size.mkv": mixed,
        "cut_in_block.mkv": srt[:-12],
    }


def main():
    write_seeds(HERE, seeds())


if __name__ == "__main__":
    main()
