#!/usr/bin/python3
"""Draws the editor's pictures into resources/editor (or the folder given with --out).

  make.py [--out DIR] [--only NAME ...]   draw every bitmap (or only the named ones)
  make.py --places                        print the table of places: kind, bitmap, l t r b, index

Needs Debian's python3-cairo and python3-pil, the Roboto fonts of fonts-roboto-unhinted
(tools/setup.sh installs them) and, when present, optipng to shrink the PNGs. The output
is committed; run this after changing a picture and commit both."""
import argparse
import io
import os
import shutil
import subprocess
import sys

import cairo
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import back  # noqa: E402
import controls  # noqa: E402
import places as P  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def draw_strip(fn, fw, fh, frames):
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, fw, fh * frames)
    cr = cairo.Context(surf)
    for i in range(frames):
        cr.save()
        cr.translate(0, i * fh)
        cr.rectangle(0, 0, fw, fh)
        cr.clip()
        fn(cr, i, fw, fh)
        cr.restore()
    surf.flush()
    return surf


def to_pil(surf):
    buf = io.BytesIO()
    surf.write_to_png(buf)
    buf.seek(0)
    return Image.open(buf).convert("RGBA")


def save_png(surf, path):
    to_pil(surf).save(path, optimize=True)
    if shutil.which("optipng"):
        # keep 8-bit RGBA: every loader reads it the same way
        subprocess.run(["optipng", "-quiet", "-o2", "-nb", "-nc", "-np", "-strip", "all", path], check=True)


def make_background(path):
    surf = cairo.ImageSurface(cairo.FORMAT_RGB24, P.W, P.H)
    back.draw(cairo.Context(surf))
    surf.flush()
    to_pil(surf).convert("RGB").save(path, quality=90, optimize=True, subsampling=0)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=os.path.join(ROOT, "resources", "editor"))
    ap.add_argument("--only", nargs="*")
    ap.add_argument("--places", action="store_true")
    a = ap.parse_args()
    if a.places:
        for p in P.places():
            print(P.place_line(p))
        return 0
    os.makedirs(a.out, exist_ok=True)
    table = controls.make_table()
    for name, (fw, fh, frames) in P.BITMAPS.items():
        if a.only and name not in a.only:
            continue
        path = os.path.join(a.out, name)
        if name == "back.jpg":
            make_background(path)
        else:
            save_png(draw_strip(table[name], fw, fh, frames), path)
        print(f"{name:20s} {fw} x {fh} x {frames:2d}  {os.path.getsize(path):7d} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
