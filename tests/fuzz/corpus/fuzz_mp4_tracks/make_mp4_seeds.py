#!/usr/bin/env python3
"""Writes the MP4/MOV track reader's seed files next to this script: small files of the shapes
the player meets (two audio tracks in two languages, a moov after a 64-bit sized mdat, a
QuickTime file with a Macintosh language code and a version 1 sound entry, version 1 headers
with an extended language and a titled subtitle track). Run it again after changing it; the
output is the same every time."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from make_seeds import write_seeds  # noqa: E402


def box(kind, payload=b""):
    return struct.pack(">I", 8 + len(payload)) + kind + payload


def large_box(kind, payload=b""):
    return struct.pack(">I", 1) + kind + struct.pack(">Q", 16 + len(payload)) + payload


def full_box(kind, version, flags, payload=b""):
    return box(kind, bytes([version]) + flags.to_bytes(3, "big") + payload)


def packed(language):
    a, b, c = (ord(ch) - 0x60 for ch in language)
    return (a << 10) | (b << 5) | c


def esds(channel_config):
    specific = bytes([0x11, 0x80 | (channel_config << 3)])
    config = bytes([0x40, 0x15]) + bytes(11) + bytes([0x05, len(specific)]) + specific
    es = bytes([0x00, 0x01, 0x00, 0x04, len(config)]) + config
    return full_box(b"esds", 0, 0, bytes([0x03, len(es)]) + es)


def audio_entry(kind, channels, rate, boxes=b"", version=0):
    extra = bytes(16) if version == 1 else b""
    return box(kind, bytes(6) + struct.pack(">HH6sHHHHI", 1, version, bytes(6), channels, 16, 0, 0, rate << 16)
               + extra + boxes)


def trak(track_id, handler, language, entry, version=0, enabled=True, mdia_extra=b"", udta=b""):
    v1 = version == 1
    tkhd = full_box(b"tkhd", version, 3 if enabled else 2,
                    bytes(16 if v1 else 8) + struct.pack(">I", track_id) + bytes(4) + bytes(8 if v1 else 4) + bytes(60))
    mdhd = full_box(b"mdhd", version, 0, bytes(16 if v1 else 8) + struct.pack(">I", 48000) + bytes(8 if v1 else 4)
                    + struct.pack(">HH", language, 0))
    hdlr = full_box(b"hdlr", 0, 0, bytes(4) + handler + bytes(12) + b"Handler\0")
    stbl = box(b"stbl", full_box(b"stsd", 0, 0, struct.pack(">I", 1) + entry) + full_box(b"stts", 0, 0, bytes(4)))
    minf = box(b"minf", full_box(b"smhd", 0, 0, bytes(4)) + stbl)
    body = tkhd + box(b"mdia", mdhd + mdia_extra + hdlr + minf)
    if udta:
        body += box(b"udta", udta)
    return box(b"trak", body)


def moov(traks):
    return box(b"moov", full_box(b"mvhd", 0, 0, bytes(96)) + b"".join(traks))


FTYP = box(b"ftyp", b"isom" + struct.pack(">I", 0x200) + b"isomiso2mp41")
QT_FTYP = box(b"ftyp", b"qt  " + struct.pack(">I", 0x200) + b"qt  ")
MDAT = box(b"mdat", bytes(range(64)))


def seeds():
    english = trak(1, b"soun", packed("eng"), audio_entry(b"mp4a", 2, 44100, esds(1)))
    french = trak(2, b"soun", packed("fra"), audio_entry(b"mp4a", 2, 48000, esds(2)), enabled=False,
                  udta=box(b"name", "Fran\u00e7ais".encode("utf-8")))
    wave = box(b"wave", box(b"frma", b"mp4a") + esds(6) + bytes(8))
    quicktime = trak(1, b"soun", 1, audio_entry(b"mp4a", 6, 48000, wave, version=1),
                     udta=box(b"name", b"Surround"))
    video = trak(1, b"vide", packed("und"), box(b"avc1", bytes(78)), version=1)
    subtitles = trak(2, b"sbtl", packed("eng"), box(b"tx3g", bytes(38)), version=1,
                     mdia_extra=full_box(b"elng", 0, 0, b"en-GB\0"),
                     udta=box(b"titl", bytes(6) + b"\xfe\xff\x00S\x00D\x00H\x00\x00"))
    return {
        "two_audio.mp4": FTYP + moov([english, french]) + MDAT,
        "moov_after_large_mdat.mp4": FTYP + large_box(b"mdat", bytes(48)) + moov([english, french]),
        "quicktime_v1_sound.mov": QT_FTYP + MDAT + moov([quicktime]),
        "extended_language.mp4": FTYP + moov([video, subtitles]),
    }


def main():
    write_seeds(HERE, seeds())


if __name__ == "__main__":
    main()
