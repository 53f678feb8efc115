#!/usr/bin/python3
"""Checks a resource folder against the table of places: every bitmap is there, is as wide
as one frame and as high as its frames stacked, PNGs carry alpha, the background is an
opaque JPEG, the two fonts are TrueType files, and the controls of the table lie inside the
canvas without two of a row overlapping; and, where python3-cairo and python3-pil are there,
the background's labels: at half size each stands out from the panel at least 4.5 : 1
(relative luminance ratio, its brightest pixels against the panel around it), fits the width
of its control, keeps apart from its neighbours, the screws and the corner handle's square,
and has the size of the others of its group. Without those two modules the labels are not
checked, and the check says so and passes; with QM_ART_LABELS=required in the environment (the
test command, whose setup installs them) it fails instead.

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


CONTRAST = 4.5
GAP = 8  # canvas units between two labels side by side (4 pixels at half size), 4 one above the other


def luminance(rgb):
    def lin(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (lin(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(half, box):
    """The label's ink against the panel in the half-size picture: the mean of the brightest
    3 % of the box's pixels against its darkest tenth."""
    l, t, r, b = box
    px = sorted(luminance(p) for p in half.crop((int(l // 2), int(t // 2), int(-(-r // 2)), int(-(-b // 2)))).getdata())
    ink = px[-max(2, len(px) * 3 // 100):]
    return (sum(ink) / len(ink) + 0.05) / (px[len(px) // 10] + 0.05)


def apart(a, b, dx, dy=None):
    dy = dx if dy is None else dy
    return a[2] + dx <= b[0] or b[2] + dx <= a[0] or a[3] + dy <= b[1] or b[3] + dy <= a[1]


def check_labels(folder):
    try:
        import cairo
        from PIL import Image
        import back
        import paint
    except ImportError as e:
        if os.environ.get("QM_ART_LABELS") == "required":
            return [f"labels cannot be checked: {e}"]
        print(f"labels not checked: {e}")
        return []
    labels = []
    paint.record_labels(labels)
    back.draw(cairo.Context(cairo.ImageSurface(cairo.FORMAT_RGB24, P.W, P.H)))
    paint.record_labels(None)
    half = Image.open(os.path.join(folder, "back.jpg")).convert("RGB").reduce(2)
    errors = []
    for i, lb in enumerate(labels):
        name, box = lb["text"], lb["box"]
        c = contrast(half, box)
        if c < CONTRAST:
            errors.append(f"label {name}: contrast {c:.2f} : 1 at half size, want {CONTRAST}")
        if lb["slot"] and (box[0] < lb["slot"][0] - 0.5 or box[2] > lb["slot"][1] + 0.5):
            errors.append(f"label {name}: {box[0]:.0f}..{box[2]:.0f} is wider than its control {lb['slot']}")
        if not apart(box, P.HANDLE, 0):
            errors.append(f"label {name}: inside the corner handle's square")
        for sx, sy in back.every_screw():
            if not apart(box, (sx - 5, sy - 5, sx + 5, sy + 5), 4):
                errors.append(f"label {name}: runs into the screw at {sx}, {sy}")
        for other in labels[i + 1:]:
            if not apart(box, other["box"], GAP, GAP / 2):
                errors.append(f"labels {name} and {other['text']}: closer than {GAP}")
        sizes = {o["size"] for o in labels if lb["group"] and o["group"] == lb["group"]}
        if len(sizes) > 1 and lb["size"] != min(sizes):
            errors.append(f"label {name}: size {lb['size']}, its group {lb['group']} has {sorted(sizes)}")
    return errors


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    errors = check_bitmaps(sys.argv[1]) + check_places()
    if not errors:
        errors = check_labels(sys.argv[1])
    for e in errors:
        print(e)
    print("ok" if not errors else f"{len(errors)} problem(s)")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
