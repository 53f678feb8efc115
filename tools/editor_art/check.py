#!/usr/bin/python3
"""Checks a resource folder against the table of places: every bitmap is there, is as wide
as one frame and as high as its frames stacked, PNGs carry alpha, the background is an
opaque JPEG, the two fonts are TrueType files, and the controls of the table lie inside the
canvas without two of a row overlapping. Standard library only.

  check.py RESOURCE_DIR"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import places as P  # noqa: E402

FONTS = ("Roboto-Regular.ttf", "RobotoCondensed-Light.ttf")


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    w, h, depth, colour = struct.unpack(">IIBB", data[16:26])
    return w, h, colour


def jpeg_size(data):
    if data[:2] != b"\xff\xd8":
        return None
    i = 2
    while i + 9 < len(data):
        if data[i] != 0xFF:
            return None
        marker, length = data[i + 1], struct.unpack(">H", data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack(">HH", data[i + 5:i + 9])
            return w, h, data[i + 9]
        i += 2 + length
    return None


def check_bitmaps(folder):
    errors = []
    for name, (fw, fh, frames) in P.BITMAPS.items():
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            errors.append(f"{name}: missing")
            continue
        with open(path, "rb") as f:
            data = f.read()
        got = jpeg_size(data) if name.endswith(".jpg") else png_size(data)
        if got is None:
            errors.append(f"{name}: not a readable {'JPEG' if name.endswith('.jpg') else 'PNG'}")
            continue
        w, h, kind = got
        if (w, h) != (fw, fh * frames):
            errors.append(f"{name}: {w} x {h}, want {fw} x {fh * frames} ({frames} frames of {fw} x {fh})")
        if name.endswith(".png") and kind != 6:
            errors.append(f"{name}: PNG colour type {kind}, want 6 (RGBA)")
    for name in FONTS:
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            errors.append(f"{name}: missing")
            continue
        with open(path, "rb") as f:
            if f.read(4) not in (b"\x00\x01\x00\x00", b"true"):
                errors.append(f"{name}: not a TrueType font")
    return errors


def check_places():
    errors = []
    ps = P.places()
    for p in ps:
        l, t, r, b = p.rect
        if l < 0 or t < 0 or r > P.W or b > P.H:
            errors.append(f"{p.kind} at {p.rect}: outside the canvas")
    # Controls one clicks must not overlap, except the bank keys (transparent margins of 4).
    hit = [p for p in ps if p.bitmap and not p.kind.endswith("led") and "led_" not in p.kind]
    for i, a in enumerate(hit):
        for c in hit[i + 1:]:
            ox = min(a.rect[2], c.rect[2]) - max(a.rect[0], c.rect[0])
            oy = min(a.rect[3], c.rect[3]) - max(a.rect[1], c.rect[1])
            if ox > 0 and oy > 0 and not (a.kind == c.kind == "bank_button" and ox <= 4):
                errors.append(f"{a.kind} {a.rect} overlaps {c.kind} {c.rect}")
    return errors


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    errors = check_bitmaps(sys.argv[1]) + check_places()
    for e in errors:
        print(e)
    print("ok" if not errors else f"{len(errors)} problem(s)")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
