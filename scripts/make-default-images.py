#!/usr/bin/env python3
"""Writes the two built-in 1920x1080 images: grey with alpha, 8 bits per channel, not interlaced.

    defaultWhite.png        every pixel opaque white   (grey 255, alpha 255)
    defaultTransparent.png  every pixel transparent black (grey 0, alpha 0)

Usage: scripts/make-default-images.py [output folder]   (default: src/main/io/embedded)
"""
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 1920, 1080


def chunk(kind, payload):
    body = kind + payload
    return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def grey_alpha_png(grey, alpha):
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 4, 0, 0, 0)  # colour type 4: grey + alpha
    row = b"\x00" + bytes((grey, alpha)) * WIDTH                      # filter type 0 per row
    pixels = zlib.compress(row * HEIGHT, 9)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", pixels) + chunk(b"IEND", b"")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src", "main", "io", "embedded")
    for name, grey, alpha in (("defaultWhite.png", 255, 255), ("defaultTransparent.png", 0, 0)):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(grey_alpha_png(grey, alpha))


if __name__ == "__main__":
    main()
