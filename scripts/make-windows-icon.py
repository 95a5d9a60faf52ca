#!/usr/bin/env python3
"""Writes resources/pelmorand.ico for the Windows program and its installer: the hand-drawn
16 and 32 px 4-bit images of the old icon as they are (for 16-colour displays), then 32-bit
images with alpha of every size Windows asks for up to 256 px, from packaging/icons/ (made by
scripts/make-icons.sh). Images up to 64 px are stored as bitmaps, larger ones as PNG, as Windows
Vista and later read them. Needs ImageMagick's convert (Debian imagemagick) to read the PNGs.
  scripts/make-windows-icon.py"""
import shutil
import struct
import subprocess
import sys
from pathlib import Path

root = Path(__file__).resolve().parent.parent
icon = root / "resources" / "pelmorand.ico"
pictures = root / "packaging" / "icons"
# 20 and 40 px come from the drawing's neighbours; Windows scales the rest from these.
sizes = [16, 20, 24, 32, 40, 48, 64, 128, 256]
png_from = 128


def entries(data):
    """The (width, height, colours, planes, bits, image bytes) of an icon file's images."""
    _, _, count = struct.unpack_from("<HHH", data, 0)
    for i in range(count):
        w, h, colours, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        yield (w or 256, h or 256, colours, planes, bits, data[offset:offset + size])


def convert_program():
    for name in ("convert-im6.q16", "convert-im6", "magick", "convert"):
        if shutil.which(name):
            return name
    sys.exit("ImageMagick's convert is needed")


def picture(size):
    """The PNG drawn for `size`, else the next larger one scaled down."""
    for candidate in sorted(int(p.stem) for p in pictures.glob("*.png")):
        if candidate >= size:
            return pictures / f"{candidate}.png", candidate != size
    sys.exit(f"no picture of {size} px or larger in {pictures}")


def bgra(size):
    source, scale = picture(size)
    command = [convert_program(), str(source), "-background", "none"]
    if scale:
        command += ["-resize", f"{size}x{size}"]
    command += ["-depth", "8", "BGRA:-"]
    pixels = subprocess.run(command, check=True, capture_output=True).stdout
    if len(pixels) != size * size * 4:
        sys.exit(f"{source}: expected {size}x{size} pixels")
    return pixels


def bitmap(size):
    """A 32-bit DIB with alpha and its AND mask, rows bottom up, as an icon holds it."""
    pixels = bgra(size)
    rows = [pixels[y * size * 4:(y + 1) * size * 4] for y in range(size)]
    mask_row = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_row)
        for x in range(size):
            if row[x * 4 + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + b"".join(reversed(rows)) + bytes(mask)


def png(size):
    source, scale = picture(size)
    if not scale:
        return source.read_bytes()
    return subprocess.run([convert_program(), str(source), "-resize", f"{size}x{size}", "PNG32:-"],
                          check=True, capture_output=True).stdout


old = [e for e in entries(icon.read_bytes()) if e[4] <= 8]
images = [(w, h, colours, planes, bits, data) for (w, h, colours, planes, bits, data) in old]
images += [(s, s, 0, 1, 32, png(s) if s >= png_from else bitmap(s)) for s in sizes]
out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
offset = 6 + 16 * len(images)
for w, h, colours, planes, bits, data in images:
    out += struct.pack("<BBBBHHII", w % 256, h % 256, colours, 0, planes, bits, len(data), offset)
    offset += len(data)
for image in images:
    out += image[5]
icon.write_bytes(bytes(out))
print(f"wrote {icon}: " + ", ".join(f"{w}px {bits}-bit" for w, _, _, _, bits, _ in images))
