#!/usr/bin/env python3
"""Writes the fuzz targets' seed files next to this script (one folder per target): tiny
Matroska/WebM files of the shapes the player meets (live recordings without Cues or Duration,
complete files, indexes after the clusters, truncated copies), playlists, hand-off payloads,
subtitle files in each format and encoding (and damaged ones) and the names of a video's folder.
Run it again after changing it; the output is the same every time."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def size_varint(n):
    length = 1
    while length < 8 and n >= (1 << (7 * length)) - 1:
        length += 1
    return bytes([(0x80 >> (length - 1)) | (n >> (8 * (length - 1)))]) + n.to_bytes(length, "big")[1:]


def el_id(i):
    return i.to_bytes((i.bit_length() + 7) // 8, "big")


def el(i, payload=b""):
    return el_id(i) + size_varint(len(payload)) + payload


def unknown(i):
    return el_id(i) + b"\x01\xff\xff\xff\xff\xff\xff\xff"


def uint(i, v):
    data = v.to_bytes(max(1, (v.bit_length() + 7) // 8), "big")
    return el(i, data)


def block(i, track, relative, flags, frame=b"\x10\x20\x30"):
    return el(i, bytes([0x80 | track]) + struct.pack(">hB", relative, flags) + frame)


EBML = el(0x1A45DFA3, uint(0x4286, 1) + uint(0x42F7, 1) + uint(0x42F2, 4) + uint(0x42F3, 8)
          + el(0x4282, b"webm") + uint(0x4287, 4) + uint(0x4285, 2))
VIDEO = el(0xAE, uint(0xD7, 1) + uint(0x73C5, 1) + uint(0x83, 1) + el(0x86, b"V_VP8")
           + el(0xE0, uint(0xB0, 64) + uint(0xBA, 48)))
AUDIO = el(0xAE, uint(0xD7, 2) + uint(0x73C5, 2) + uint(0x83, 2) + el(0x86, b"A_OPUS")
           + el(0xE1, uint(0x9F, 2) + el(0xB5, struct.pack(">d", 48000.0))))
TRACKS = el(0x1654AE6B, VIDEO + AUDIO)
AUDIO_TRACKS = el(0x1654AE6B, AUDIO)
SEEKHEAD = el(0x114D9B74, el(0x4DBB, el(0x53AB, bytes.fromhex("1549A966")) + uint(0x53AC, 40)))
VOID = el(0xEC, b"\x00" * 4)


def info(duration=None):
    body = uint(0x2AD7B1, 1000000) + el(0x4D80, b"seed") + el(0x5741, b"seed")
    if duration is not None:
        body += el(0x4489, struct.pack(">d", duration))
    return el(0x1549A966, body)


def cluster_body(timecode, blocks):
    return uint(0xE7, timecode) + b"".join(blocks)


def key(track, rel):
    return block(0xA3, track, rel, 0x80)


def delta(track, rel):
    return block(0xA3, track, rel, 0x00)


def group(track, rel, reference):
    children = block(0xA1, track, rel, 0x00) + uint(0x9B, 40)
    if reference:
        children += el(0xFB, b"\xd8")
    return el(0xA0, children)


LIVE_CLUSTERS = [
    (0, [key(1, 0), key(2, 0), delta(1, 40), key(2, 20)]),
    (1000, [key(2, 0), delta(1, 0), key(1, 40), delta(1, 80)]),
    (2000, [group(1, 0, True), group(1, 40, False), key(2, 10)]),
]


def live(tracks=TRACKS, clusters=LIVE_CLUSTERS):
    body = SEEKHEAD + VOID + info() + tracks
    for timecode, blocks in clusters:
        body += unknown(0x1F43B675) + cluster_body(timecode, blocks)
    return EBML + unknown(0x18538067) + body


def cues(positions):
    points = b""
    for time, position in positions:
        points += el(0xBB, uint(0xB3, time) + el(0xB7, uint(0xF7, 1) + uint(0xF1, position)))
    return el(0x1C53BB6B, points)


def known(trailing=b"", leading_cues=True, duration=2080.0):
    clusters = b"".join(el(0x1F43B675, cluster_body(t, b)) for t, b in LIVE_CLUSTERS)
    head = info(duration) + TRACKS
    front = cues([(0, 0), (1000, 40)]) if leading_cues else b""
    body = head + front + clusters + trailing
    return EBML + el(0x18538067, body)


def utf16(text):
    return text.encode("utf-16-le")


def seeds():
    live_file = live()
    webm = {
        "live.webm": live_file,
        "audio_only.webm": live(AUDIO_TRACKS, [(0, [key(2, 0), key(2, 20)]), (1000, [key(2, 0)])]),
        "with_cues_and_duration.webm": known(),
        "indexes_after_clusters.webm": known(cues([(0, 0)]) + SEEKHEAD + VOID, False, None),
        "cues_then_tags.webm": known(cues([(0, 0)]) + el(0x1254C367, el(0x7373, b"")), False, None),
        "truncated_in_head.webm": live_file[: len(EBML) + 40],
        "truncated_in_cluster.webm": live_file[: len(live_file) * 3 // 4],
        "truncated_in_block.webm": live_file[:-4],
    }
    m3u = {
        "windows_paths.txt": b"C:\\Music\\list.m3u\n#EXTM3U\r\nsong.mp3\r\nsub\\clip.mkv\r\nD:\\Video\\a.webm\r\n"
        b"\\\\server\\share\\x.mp3\r\nhttp://example.com/a.mp3\r\n#EXTINF:12,Title\r\n\r\n",
        "network_playlist.txt": "\\\\Host\\Share\\p.m3u8\n\ufeffa.mp3\n..\\b.mp3\n//host/share/c.mp3\n"
        "\\\\?\\C:\\d.mp3\n\\\\.\\pipe\\x\n\\\\?\\UNC\\other\\s\\e.mp3\n음악.flac\n".encode("utf-8"),
        "no_first_line.txt": b"#EXTM3U",
    }
    handoff = {
        "two_files.bin": utf16("C:\\Videos\\a.mp4\nD:\\b c\\ü.mkv\0"),
        "empty_pieces.bin": utf16("\n\nC:\\x.webm\n\0"),
        "odd_length.bin": utf16("C:\\a.mp4") + b"\x41",
        "no_terminator.bin": utf16("\\\\server\\share\\v.mkv"),
    }
    return {"fuzz_webm": webm, "fuzz_m3u": m3u, "fuzz_handoff": handoff,
            "fuzz_subtitles": subtitle_seeds(), "fuzz_sidecar": sidecar_seeds()}


SRT = ("1\r\n00:00:01,000 --> 00:00:03,500\r\n<i>Where are you going?</i>\r\n\r\n"
       "2\r\n00:00:04,000 --> 00:00:06,000 X1:40 X2:600 Y1:20 Y2:50\r\n- Home.\r\n- <b>Now?</b>\r\n"
       "3\r\n00:00:06.500 --> 00:00:08,000\r\n{\\an8}<font color=\"#ffff00\">Caf\u00e9 &amp; <3</font>\r\n\r\n"
       "4\r\n100:00:00,000 --> 99:00:00,000\r\nBackwards\r\n")
VTT = ("WEBVTT - Film\nKind: captions\n\nNOTE a comment\n\nSTYLE\n::cue { color: yellow }\n\n"
       "intro\n00:01.000 --> 00:04.000 align:start line:0\n<v Bob>Hi</v> <c.loud>there</c> &lt;3&nbsp;!\n\n"
       "00:00:03.000 --> 00:00:05.000\n<ruby>\u6f22<rt>\u304b\u3093</rt></ruby> <00:00:04.000><i>later</i>\n")
ASS = ("[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, "
       "SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline\n"
       "Style: Thoughts,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,-1,0\n\n[Events]\n"
       "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
       "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,{\\i1}Hello{\\i0}, world\\Nsecond\\hline\n"
       "Comment: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,hidden\n"
       "Dialogue: 1,0:00:02.00,0:00:04.00,Thoughts,,0,0,0,,{\\p1}m 0 0 l 100 0 100 100{\\p0}\n"
       "Dialogue: 0,0:00:02.50,0:00:05.00,*Thoughts,,0,0,0,,{\\pos(10,20)\\b700}bold{\\r}plain\n")
SSA = ("[Script Info]\nScriptType: v4.00\n\n[V4 Styles]\nStyle: Default,Arial,20,65535,255,0,0,-1,0,1,2,2,2,10,10,10,0,0\n\n"
       "[Events]\nDialogue: Marked=0,0:00:01.00,0:00:02.00,Default,NTP,0000,0000,0000,,Old style\n")
EVENTS_REORDERED = "[Events]\nFormat: End, Text\nFormat: Start, End, Text\nDialogue: 0:00:01.00,0:00:02.00,A, b, c\n"


def subtitle_seeds():
    return {
        "film.srt": SRT.encode("utf-8"),
        "film_bom.srt": b"\xef\xbb\xbf" + SRT.encode("utf-8"),
        "film_utf16le.srt": b"\xff\xfe" + SRT.encode("utf-16-le"),
        "film_utf16be_no_mark.srt": SRT.encode("utf-16-be"),
        "film_cp1252.srt": SRT.encode("cp1252"),
        "film.vtt": VTT.encode("utf-8"),
        "film.ass": ASS.encode("utf-8"),
        "film.ssa": SSA.encode("utf-8"),
        "reordered_events.ass": EVENTS_REORDERED.encode("utf-8"),
        "missing_blank_lines.srt": b"1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\nB\n"
        b"00:00:05,000 --> 00:00:06,000\nC",
        "truncated.srt": SRT.encode("utf-8")[:61] + "\u00e9".encode("utf-8")[:1],
        "odd_utf16.srt": b"\xff\xfe" + SRT.encode("utf-16-le")[:101],
        "nul_bytes.srt": b"1\n00:00:01,000 --> 00:00:02,000\nA\x00B\n\x00\n",
        "unclosed_markup.srt": b"00:00:01,000 --> 00:00:02,000\n<font <i {\\i1 &amp <b\n",
    }


def sidecar_seeds():
    lists = {
        "languages.txt": ["Film.mkv", "Film.srt", "Film.en.srt", "Film.English.forced.srt", "Film.pt-BR.sdh.vtt",
                          "Film.Fran\u00e7ais.ass", "Film.part2.srt", "Film 2.srt", "Film.mkv"],
        "subfolders.txt": ["D:\\Videos\\The.Film.2019.mp4", "Subs\\The.Film.2019.de.srt",
                           "subtitles/The.Film.2019.ssa", "Other\\The.Film.2019.srt", "Subs\\deep\\x.srt"],
        "flags.txt": ["Film", "Film.default.cc.srt", "Film.foreign.chs.srt", "Film..srt", "Film.en-.srt"],
    }
    return {name: "\n".join(lines).encode("utf-8") for name, lines in lists.items()}


def write_seeds(folder, files):
    """Writes each named seed into folder (made when missing)."""
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main():
    for target, files in seeds().items():
        write_seeds(os.path.join(HERE, target), files)


if __name__ == "__main__":
    main()
