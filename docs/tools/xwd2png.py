#!/usr/bin/env python3
"""Converts an X window dump of 24/32-bit TrueColor (Xvfb -fbdir's screen file) to a PNG,
cropped to the given rectangle: xwd2png.py IN OUT [X Y W H]."""
import struct
import sys
import zlib


def main():
    data = open(sys.argv[1], "rb").read()
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    ncolors = header[19]
    if bits_per_pixel != 32:
        sys.exit("only 32 bits per pixel")
    pixels = header_size + ncolors * 12
    x, y, w, h = 0, 0, width, height
    if len(sys.argv) == 7:
        x, y, w, h = (int(v) for v in sys.argv[3:7])
    rows = []
    for r in range(y, y + h):
        start = pixels + r * bytes_per_line + x * 4
        line = data[start:start + w * 4]
        out = bytearray(b"\0")
        for i in range(0, len(line), 4):
            b0, b1, b2 = line[i], line[i + 1], line[i + 2]
            out += bytes((b2, b1, b0)) if byte_order == 0 else bytes((line[i + 1], line[i + 2], line[i + 3]))
        rows.append(bytes(out))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    open(sys.argv[2], "wb").write(png)


main()
