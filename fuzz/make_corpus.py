#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus: a few small valid and near-valid inputs per target.

Usage: fuzz/make_corpus.py [ASSET_DIR]
ASSET_DIR is a build's assets/ folder; with it, the smallest real sheet and the opening of the
real stage are added as seeds too. Writes fuzz/corpus/<Target>/<name>.
"""
import os
import re
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# Bitmaps. The fuzzer takes the last two bytes as the cell width and height (signed), so the
# seeds carry two bytes after their pixels; the decoder never reads them.
def bmp(width, height, bits, rows, palette=(), file_header=True, colors_used=None, cells=b""):
    row_bytes = (width * bits + 31) // 32 * 4
    pixels = b"".join(r.ljust(row_bytes, b"\0") for r in rows)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    used = len(palette) if colors_used is None else colors_used
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835,
                       used, 0)
    body = info + pal + pixels
    if file_header:
        body = b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, 14 + len(info) + len(pal)) + body
    return body + cells


def bitmaps(assets):
    red, green, blue, white = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)
    write("BitmapFuzz", "rgb24-4x4-cells2x2",
          bmp(4, 4, 24, [bytes(sum(([50 * x, 50 * y, 200] for x in range(4)), [])) for y in range(4)],
              cells=bytes([2, 2])))
    write("BitmapFuzz", "pal8-4x3-topdown",
          bmp(4, -3, 8, [bytes([0, 1, 2, 3]), bytes([3, 2, 1, 0]), bytes([1, 1, 0, 0])],
              palette=[(0, 0, 0), red, green, blue], cells=bytes([2, 3])))
    write("BitmapFuzz", "pal4-5x2",
          bmp(5, 2, 4, [bytes([0x01, 0x23, 0x40]), bytes([0xF0, 0x0F, 0x10])],
              palette=[(i * 16, 255 - i * 16, i * 8) for i in range(16)], cells=bytes([0, 0])))
    write("BitmapFuzz", "pal1-9x2-negative-cell",
          bmp(9, 2, 1, [bytes([0xAA, 0x80]), bytes([0x55, 0x00])], palette=[(0, 0, 0), white],
              cells=bytes([3, 0xFF])))
    write("BitmapFuzz", "dib8-3x3-bare",
          bmp(3, 3, 8, [bytes([0, 1, 0])] * 3, palette=[(0, 0, 0), white], file_header=False,
              cells=bytes([1, 1])))
    cut = bmp(4, 4, 24, [bytes([9] * 12)] * 4)
    write("BitmapFuzz", "near-rgb24-cut", cut[:-3])
    write("BitmapFuzz", "near-pal8-index-past-palette",
          bmp(2, 2, 8, [bytes([0, 5]), bytes([1, 0])], palette=[(0, 0, 0), white],
              cells=bytes([1, 1])))
    if assets:
        with open(os.path.join(assets, "MYSHOTS.bmp"), "rb") as f:
            write("BitmapFuzz", "sheet-MYSHOTS", f.read() + bytes([16, 16]))


# WAVE files: a RIFF header and the chunks given.
def chunk(tag, data):
    return tag + struct.pack("<I", len(data)) + data


def fmt(channels, rate, bits, size=16):
    align = channels * bits // 8
    data = struct.pack("<HHIIHH", 1, channels, rate, rate * align, align, bits)
    return chunk(b"fmt ", data[:size])


def riff(*chunks, claimed=None):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body) if claimed is None else claimed) + body


def waves():
    ramp8 = bytes(range(128, 144))
    write("WaveFuzz", "pcm8-mono", riff(fmt(1, 22050, 8), chunk(b"data", ramp8)))
    stereo = b"".join(struct.pack("<hh", i * 1000, -i * 1000) for i in range(8))
    write("WaveFuzz", "pcm16-stereo-list-first",
          riff(chunk(b"LIST", b"INFOISFT\x04\0\0\0test"), fmt(2, 44100, 16),
               chunk(b"data", stereo)))
    write("WaveFuzz", "fmt14-no-sample-size", riff(fmt(1, 11025, 8, size=14),
                                                   chunk(b"data", ramp8)))
    write("WaveFuzz", "data-before-fmt", riff(chunk(b"data", ramp8), fmt(1, 8000, 8)))
    write("WaveFuzz", "near-data-past-end",
          riff(fmt(1, 22050, 8), b"data" + struct.pack("<I", 64) + ramp8))
    write("WaveFuzz", "near-riff-size-short",
          riff(fmt(1, 22050, 8), chunk(b"data", ramp8), claimed=20))
    # An odd-sized chunk followed by its pad byte, as most writers lay it out.
    write("WaveFuzz", "odd-chunk-padded",
          riff(chunk(b"LIST", b"odd") + b"\0", fmt(1, 22050, 8), chunk(b"data", ramp8)))
    # Longer than the longest sound a device keeps (5 s): it is cut when converted.
    write("WaveFuzz", "pcm8-mono-1khz-past-cut",
          riff(fmt(1, 1000, 8), chunk(b"data", bytes(128 + (i % 32) for i in range(5200)))))


# Standard MIDI Files. The fuzzer loops the song when bit 0 of the input's last byte is set.
def varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def meta(delta, kind, data):
    return varlen(delta) + bytes([0xFF, kind]) + varlen(len(data)) + data


def smf(fmt_type, division, tracks, declared=None, tail=b""):
    head = b"MThd" + struct.pack(">IHHH", 6, fmt_type,
                                 len(tracks) if declared is None else declared, division)
    return head + b"".join(b"MTrk" + struct.pack(">I", len(t)) + t for t in tracks) + tail


def songs():
    end = meta(0, 0x2F, b"")
    tempo = meta(0, 0x51, struct.pack(">I", 400000)[1:])
    melody = (tempo + b"\x00\xC0\x10" + b"\x00\x90\x3C\x64" + b"\x30\x3E\x64" + b"\x30\x40\x64" +
              b"\x30\x80\x40\x00" + end)
    write("MidiFuzz", "format0-running-status", smf(0, 96, [melody]))
    loop_a = (meta(0, 0x07, b"repeat") + b"\x00\x91\x30\x50" + b"\x20\xE1\x00\x40" +
              b"\x20\x81\x30\x00" + meta(0, 0x07, b"end") + end)
    loop_b = (b"\x00\xF0\x05\x41\x10\x42\x12\xF7" + b"\x00\xB2\x07\x64" + b"\x10\x92\x24\x70" +
              b"\x40\x82\x24\x00" + end)
    write("MidiFuzz", "format1-cue-loop", smf(1, 120, [loop_a, loop_b], tail=b"\x01"))
    write("MidiFuzz", "smpte-no-end-event", smf(1, 0xE728, [b"\x00\x90\x3C\x64\x10\x3C\x00"]))
    write("MidiFuzz", "zero-time-loop", smf(0, 480, [meta(0, 0x07, b"Repeat") +
                                                    meta(0, 0x07, b"END") + end], tail=b"\x01"))
    whole = smf(0, 96, [melody])
    write("MidiFuzz", "near-track-past-end", whole[:-5])
    write("MidiFuzz", "near-more-tracks-declared", smf(1, 96, [melody], declared=3))


# Stage scripts: event codes, 16-bit little-endian operand words, texts ending in a 0 byte. The
# fuzzer's first byte is the number of button bytes (one frame's buttons each, bit i for Up, Down,
# Left, Right, Button1, Button2, Button3) before the script.
def stage_codes():
    path = os.path.join(HERE, "..", "src", "stage", "StageEvents.h")
    with open(path) as f:
        found = re.findall(r"uint8_t (\w+) = (0x[0-9A-Fa-f]+);", f.read())
    return {name: bytes([int(value, 16)]) for name, value in found}


CODE = stage_codes()


def word(v):
    return struct.pack("<h", v)


def place(x, y):
    return CODE["PlayerPlace"] + word(x) + word(y) + word(0) + word(0)


def spawn(x, y, kind, item):
    return CODE["EnemySpawn"] + word(x) + word(y) + word(kind) + word(item)


def text(x, y, speed, delay, s):
    return CODE["ShowText"] + word(x) + word(y) + word(speed) + word(delay) + s + b"\0"


def stages(assets):
    frame = CODE["EndFrame"]
    unknown = b"\x42"  # a code without effect
    script = (CODE["BackgroundReset"] + word(0) + place(-32, 120) + CODE["PlayerControl"] +
              word(0) + frame + CODE["PlayerMove"] + word(4) + word(0) + frame * 3 +
              CODE["PlayerControl"] + word(1) + text(96, 100, 0, 60, b"STAGE 1") + frame +
              spawn(330, 60, 0, 0) + spawn(330, 180, 3, 1) + frame * 4 +
              spawn(340, 120, 12, 0) + unknown + frame + CODE["StageEnd"] + word(1) + frame)
    write("StageFuzz", "every-event", b"\x00" + script)
    write("StageFuzz", "long-text", b"\x00" + text(8, 8, -2, 0, b"A\nB" * 150) + frame * 3)
    up, down, right, fire, formation, take = 1, 2, 8, 16, 32, 64
    held = [fire | right, fire | up, fire | down | formation, fire, take, fire | up | right]
    write("StageFuzz", "buttons-fire-weave", bytes([len(held)] + held) + script)
    write("StageFuzz", "near-cut-event", b"\x00" + place(10, 10) + frame + spawn(300, 40, 1, 0)[:6])
    if assets:
        with open(os.path.join(assets, "STAGE1.dat"), "rb") as f:
            write("StageFuzz", "stage1-opening", b"\x00" + f.read()[:1024])


# Replays of version 1: header, one byte per frame, a checksum per 60 frames, CRC-32 of
# everything before it.
def replay(frames, seed=12345, checks=None, version=1, fix_crc=True):
    count = len(frames) // 60 if checks is None else checks
    body = (b"VRPL" + struct.pack("<HHIIII", version, 0, seed, len(frames), 60, count) +
            bytes(frames) + b"".join(struct.pack("<I", 0x1000 + k) for k in range(count)))
    crc = zlib.crc32(body) if fix_crc else 0xDEADBEEF
    return body + struct.pack("<I", crc & 0xFFFFFFFF)


# Replays of versions 2 and 3: a header with its CRC, blocks of 60 frames each followed by a
# checksum and the CRC of everything before, an end record (0xFF, the frame count, the CRC).
# Version 3 holds the settings record in the header's bytes 16..23 (`reserved` in version 2).
def replay2(frames, seed=12345, end=True, reserved=0, count_off=0, version=2):
    out = b"VRPL" + struct.pack("<HHIIQ", version, 0, seed, 60, reserved)
    out += struct.pack("<I", zlib.crc32(out))
    for k in range(0, len(frames), 60):
        block = frames[k:k + 60]
        out += bytes(block)
        if len(block) == 60:
            out += struct.pack("<I", 0x2000 + k // 60)
            out += struct.pack("<I", zlib.crc32(out))
    if end:
        out += b"\xff" + struct.pack("<Q", len(frames) + count_off)
        out += struct.pack("<I", zlib.crc32(out))
    return out


def replays():
    write("ReplayFuzz", "empty", replay([]))
    write("ReplayFuzz", "two-checksums", replay([(t // 7) % 128 for t in range(120)]))
    write("ReplayFuzz", "one-checksum", replay([0x10] * 61, seed=0xFFFFFFFF))
    write("ReplayFuzz", "near-bad-crc", replay([1, 2, 3], fix_crc=False))
    write("ReplayFuzz", "near-button-bit7", replay([0x81] + [0] * 59))
    write("ReplayFuzz", "near-truncated", replay([5] * 60)[:-7])
    write("ReplayFuzz", "near-version-4", replay([0] * 3, version=4))
    write("ReplayFuzz", "v2-empty", replay2([]))
    write("ReplayFuzz", "v2-two-blocks-and-ten", replay2([(t // 7) % 128 for t in range(130)]))
    write("ReplayFuzz", "v2-cut-in-block", replay2([(t // 3) % 128 for t in range(100)], end=False))
    write("ReplayFuzz", "v2-cut-in-tail", replay2([0x11] * 120, end=False)[:-5])
    write("ReplayFuzz", "near-v2-count-off", replay2([1] * 61, count_off=1))
    write("ReplayFuzz", "near-v2-reserved", replay2([2] * 5, reserved=1 << 40))
    # Difficulty 2, full screen unscaled, SE on, BGM off, Effect off, a 16-bit desktop.
    settings = int.from_bytes(bytes([2, 1, 1, 0, 0, 1, 0, 0]), "little")
    write("ReplayFuzz", "v3-two-blocks-and-ten",
          replay2([(t // 5) % 128 for t in range(130)], reserved=settings, version=3))
    write("ReplayFuzz", "v3-cut-in-block",
          replay2([(t // 3) % 128 for t in range(100)], end=False, reserved=settings, version=3))
    write("ReplayFuzz", "near-v3-effect-2",
          replay2([3] * 5, reserved=int.from_bytes(bytes([1, 0, 1, 1, 2, 0, 0, 0]), "little"),
                  version=3))


def scripts():
    write("InputScriptFuzz", "plain", b"0 -\n10 RZ\n20 UDLRZXC\n400 -\n")
    write("InputScriptFuzz", "comments-crlf", b"# opening\r\n\r\n  5 Z\r\n\t# held\r\n9 XC\r\n")
    write("InputScriptFuzz", "near-frames-decrease", b"10 Z\n5 X\n")
    write("InputScriptFuzz", "near-unknown-key", b"0 ZQ\n")
    write("InputScriptFuzz", "near-extra-field", b"0 Z X\n2147483648 -\n")


def settings():
    whole = (b"; VELDRANE settings\n; a comment\n\n[option]\ndifficulty = hard\nscreen = window\n"
             b"se = off\nbgm = on\neffect = off\n\n[display]\nwindow_scale = 3\n"
             b"fullscreen_scaling = fill\n\n[volume]\nse = 50\nbgm = 0\n\n[keys]\nup = W\n"
             b"down = S\nleft = A\nright = D\nbutton1 = Left Shift\nbutton2 = Space\n"
             b"button3 = Keypad 8\n; end of the settings\n")
    write("SettingsFuzz", "whole", whole)
    write("SettingsFuzz", "crlf-bom", b"\xef\xbb\xbf" + whole.replace(b"\n", b"\r\n"))
    write("SettingsFuzz", "cut-short", whole[:200])
    write("SettingsFuzz", "hand-written", b"[volume] ; quieter\n  se = 20 ; inline\n[keys]\nbutton1=A")
    write("SettingsFuzz", "near-duplicates", b"[volume]\nse = 10\nse = 20\nbgm = 101\n[x]\ny = z\n")
    write("SettingsFuzz", "near-no-section", b"se = 5\n[volume\nbgm: 7\n")
    write("SettingsFuzz", "near-nul", b"[keys]\nup = U\x00p\ndown = " + b"D" * 40 + b"\n")


def main():
    assets = sys.argv[1] if len(sys.argv) > 1 else None
    bitmaps(assets)
    waves()
    songs()
    stages(assets)
    replays()
    scripts()
    settings()


if __name__ == "__main__":
    main()
