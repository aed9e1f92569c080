#!/usr/bin/env python3
"""Builds a deterministic, product-like folder tree to pack and extract.

  make_payload.py OUT_DIR [--scale full|small]

full: about 2,500 non-empty files and 147 MB, the largest about 5 MB:
Windows PE binaries (real ones, from Debian's wine64 package, picked by name
and size), plus generated translations, images and text. small: the same
mix at about a fifteenth of the size, for a quick demonstration.
The same machine packages and the same scale always give the same tree.
"""
import argparse
import os
import random
import shutil
import struct
import sys
import zlib

PE_DIR = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"
MAX_FILE = 5 * 1024 * 1024 + 300 * 1024

WORDS = ("message contact call video group chat status online offline invite "
         "transfer file folder setting account password login logout network "
         "connect update version install remove cancel retry confirm close open "
         "sound camera microphone notify history search profile friend").split()
LANGS = ["zh_CN", "zh_TW", "en_US", "ja_JP", "ko_KR", "de_DE", "fr_FR", "ru_RU"]


def pe_files(budget):
    names = sorted(n for n in os.listdir(PE_DIR) if n.endswith((".dll", ".exe")))
    sizes = {n: os.path.getsize(os.path.join(PE_DIR, n)) for n in names}
    # The largest binary that fits first (the product has one about 5 MB),
    # then the rest by name.
    largest = max((n for n in names if sizes[n] <= MAX_FILE), key=lambda n: (sizes[n], n))
    names.remove(largest)
    names.insert(0, largest)
    picked, total = [], 0
    for name in names:
        size = sizes[name]
        if size > MAX_FILE or size < 4096:
            continue
        if total + size > budget:
            continue
        picked.append(name)
        total += size
    return picked


def translation(rng, lang, entries):
    lines = ['msgid ""', 'msgstr "Content-Type: text/plain; charset=UTF-8\\n"', ""]
    for i in range(entries):
        words = " ".join(rng.choice(WORDS) for _ in range(rng.randint(2, 9)))
        lines.append("#: ui/page%d.cpp:%d" % (rng.randint(1, 40), rng.randint(1, 900)))
        lines.append('msgid "%s"' % words)
        if lang.startswith("zh"):
            text = "".join(chr(0x4E00 + rng.randint(0, 2000)) for _ in range(rng.randint(2, 12)))
        else:
            text = words[::-1]
        lines.append('msgstr "%s"' % text)
        lines.append("")
    return "\n".join(lines).encode("utf-8")


def png(rng, width, height):
    """A real PNG: gradients with noise, as UI artwork compresses."""
    raw = bytearray()
    base = [rng.randint(0, 255) for _ in range(3)]
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(((base[0] + x) & 255, (base[1] + y) & 255,
                          (base[2] + ((x * y) >> 5) + rng.randint(0, 3)) & 255, 255))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b""))


def bmp(rng, width, height):
    row = (width * 3 + 3) & ~3
    pixels = bytearray()
    base = rng.randint(0, 255)
    for y in range(height):
        line = bytearray()
        for x in range(width):
            line += bytes(((base + x) & 255, (y * 2) & 255, ((x ^ y) + rng.randint(0, 1)) & 255))
        pixels += line + b"\0" * (row - width * 3)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + bytes(pixels)


def text(rng, size):
    out = []
    n = 0
    while n < size:
        line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(4, 14))) + ".\n"
        out.append(line)
        n += len(line)
    return "".join(out).encode("ascii")[:size]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out")
    parser.add_argument("--scale", choices=["full", "small"], default="full")
    args = parser.parse_args()
    if not os.path.isdir(PE_DIR):
        sys.exit("make_payload: %s is missing (Debian's wine64 package)" % PE_DIR)
    small = args.scale == "small"
    div = 15 if small else 1
    rng = random.Random(20261216)
    out = args.out
    if os.path.exists(out):
        shutil.rmtree(out)

    # Binaries: the product's programs and libraries, in a few folders.
    folders = ["", "plugins", "plugins\\media", "TalvoxPAx", "codecs", "runtime"]
    for i, name in enumerate(pe_files(114_500_000 // div)):
        folder = os.path.join(out, folders[i % len(folders)].replace("\\", os.sep))
        os.makedirs(folder, exist_ok=True)
        shutil.copyfile(os.path.join(PE_DIR, name), os.path.join(folder, name))

    # Translations: one catalogue per module and language.
    for module in range(110 // div or 1):
        for lang in LANGS:
            write(os.path.join(out, "locale", lang, "module%03d.po" % module),
                  translation(rng, lang, rng.randint(30, 160)))

    # Artwork: PNG and BMP in skin folders, a few large backgrounds.
    for i in range(700 // div):
        skin = "skin%d" % (i % 6)
        if i % 5 == 0:
            data = bmp(rng, rng.randint(16, 160), rng.randint(16, 120))
            name = "image%04d.bmp" % i
        else:
            data = png(rng, rng.randint(16, 128), rng.randint(16, 96))
            name = "image%04d.png" % i
        write(os.path.join(out, "skins", skin, name), data)
    for i in range(6 // min(div, 6) or 1):
        write(os.path.join(out, "skins", "backgrounds", "bg%d.bmp" % i), bmp(rng, 800, 600))

    # Text: help pages, licences, logs of the demo, configuration.
    for i in range(800 // div):
        write(os.path.join(out, "docs", "topic%d" % (i % 12), "page%04d.txt" % i), text(rng, rng.randint(200, 14000)))
    write(os.path.join(out, "build.ini"), b"[Build]\r\nVersion=1.0.0.1\r\n")

    files = total = 0
    for root, _, names in os.walk(out):
        for n in names:
            files += 1
            total += os.path.getsize(os.path.join(root, n))
    print("payload: %d files, %.1f MB in %s" % (files, total / 1e6, out))


if __name__ == "__main__":
    main()
