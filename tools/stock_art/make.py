#!/usr/bin/python3
"""Draws the stock controls' sample pictures into resources/stock (or the folder given with
--out): PNG strips at scale 1 and 2 for the bitmap extras (a knob cap that turns whole, a
filmstrip meter, a bitmap font of 96 cells) and SVG images for the SVG controls. The gallery
and the controls' tests load them. The output is committed; run this after changing a
picture and commit both.

  make.py [--out DIR]

Needs Debian's python3-cairo and the DejaVu fonts (fonts-dejavu-core)."""
import argparse
import math
import os

import cairo

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

INK = (0.16, 0.19, 0.21)
FACE = (0.78, 0.78, 0.78)
FRAME = (0.25, 0.25, 0.25)
ACCENT = (0.16, 0.55, 0.62)

# ---- PNG strips ----

ROTATER = 48  # points, one frame
METER_W, METER_H, METER_SEGMENTS = 14, 60, 12  # one frame per lit segment count, 0..12
CELL_W, CELL_H = 10, 16  # the bitmap font's cells, characters 32 to 127


def strip(path, fw, fh, frames, scale, horizontal, draw):
    w, h = (fw * frames, fh) if horizontal else (fw, fh * frames)
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, w * scale, h * scale)
    cr = cairo.Context(surf)
    cr.scale(scale, scale)
    for i in range(frames):
        cr.save()
        cr.translate(i * fw if horizontal else 0, 0 if horizontal else i * fh)
        cr.rectangle(0, 0, fw, fh)
        cr.clip()
        draw(cr, i, fw, fh)
        cr.restore()
    surf.flush()
    surf.write_to_png(path)


def draw_rotater(cr, _i, w, h):
    cx, cy, r = w / 2, h / 2, w / 2 - 2
    # body: lit from the top left
    g = cairo.RadialGradient(cx - r * 0.35, cy - r * 0.35, r * 0.1, cx, cy, r)
    g.add_color_stop_rgb(0, 0.52, 0.54, 0.56)
    g.add_color_stop_rgb(1, 0.20, 0.21, 0.23)
    cr.arc(cx, cy, r, 0, 2 * math.pi)
    cr.set_source(g)
    cr.fill_preserve()
    cr.set_source_rgb(*FRAME)
    cr.set_line_width(1.5)
    cr.stroke()
    # grip ring and pointer
    cr.arc(cx, cy, r - 5, 0, 2 * math.pi)
    cr.set_source_rgba(1, 1, 1, 0.18)
    cr.set_line_width(1)
    cr.stroke()
    cr.move_to(cx, cy - 4)
    cr.line_to(cx, cy - r + 3)
    cr.set_source_rgb(0.96, 0.96, 0.96)
    cr.set_line_width(3)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.stroke()


def draw_meter(cr, lit, w, h):
    cr.rectangle(0, 0, w, h)
    cr.set_source_rgb(0.13, 0.14, 0.15)
    cr.fill()
    seg_h = (h - 4) / METER_SEGMENTS
    for s in range(METER_SEGMENTS):
        top = h - 2 - (s + 1) * seg_h
        colour = (0.25, 0.80, 0.35) if s < 8 else (0.95, 0.70, 0.15) if s < 10 else (0.92, 0.25, 0.20)
        on = s < lit
        cr.rectangle(2, top + 0.75, w - 4, seg_h - 1.5)
        cr.set_source_rgb(*(colour if on else tuple(c * 0.28 for c in colour)))
        cr.fill()


def draw_font_cell(cr, i, w, h):
    ch = chr(32 + i)
    if ch == " ":
        return
    cr.select_font_face("DejaVu Sans Mono", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(14)
    ext = cr.text_extents(ch)
    cr.move_to((w - ext.x_advance) / 2, 12.5)
    cr.set_source_rgb(*ACCENT)
    cr.show_text(ch)


# ---- SVG images ----


def rgb(c):
    return "#%02x%02x%02x" % tuple(round(v * 255) for v in c)


def svg(w, h, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s</svg>\n' %
            (w, h, w, h, body))


def button_svg(pressed):
    face = "#b4b4b4" if pressed else rgb(FACE)
    dy = 1 if pressed else 0
    return svg(60, 30, (
        '<rect x="1" y="1" width="58" height="28" rx="6" fill="%s" stroke="%s" stroke-width="2"/>\n'
        '<path d="M25 %d L37 %d L25 %d Z" fill="%s"/>\n') % (face, rgb(FRAME), 8 + dy, 15 + dy, 22 + dy, rgb(INK)))


LED_SVG = svg(24, 24, '<circle cx="12" cy="12" r="10" fill="#808080" stroke="none"/>\n')

KNOB_SVG = svg(48, 48, (
    '<defs><linearGradient id="body" x1="0" y1="0" x2="0" y2="1">'
    '<stop offset="0" stop-color="#e6e6e6"/><stop offset="1" stop-color="#a0a0a0"/></linearGradient></defs>\n'
    '<circle cx="24" cy="24" r="21" fill="url(#body)" stroke="%s" stroke-width="2"/>\n'
    '<line x1="24" y1="20" x2="24" y2="6" stroke="%s" stroke-width="3.5" stroke-linecap="round"/>\n') %
                (rgb(FRAME), rgb(ACCENT)))


def wave_svg(kind):
    if kind == 0:  # sine
        pts = " ".join("%.2f,%.2f" % (6 + x * 0.7, 15 - 8 * math.sin(x / 40 * 2 * math.pi)) for x in range(41))
    elif kind == 1:  # square
        pts = "6,15 6,7 20,7 20,23 34,23 34,7"
    else:  # noise: a fixed jagged line
        ys = [15, 9, 19, 12, 22, 8, 17, 11, 20, 14, 7, 18, 13, 21, 10]
        pts = " ".join("%.1f,%d" % (6 + i * 2, y) for i, y in enumerate(ys))
    return svg(40, 30, (
        '<rect x="1" y="1" width="38" height="28" rx="5" fill="#f0f0f0" stroke="%s" stroke-width="2"/>\n'
        '<polyline points="%s" fill="none" stroke="%s" stroke-width="2" stroke-linejoin="round"/>\n') %
               (rgb(FRAME), pts, rgb(ACCENT)))


TRACK_H_SVG = svg(120, 20, '<rect x="2" y="7" width="116" height="6" rx="3" fill="%s"/>\n' % rgb(FRAME))
TRACK_V_SVG = svg(20, 120, '<rect x="7" y="2" width="6" height="116" rx="3" fill="%s"/>\n' % rgb(FRAME))
HANDLE_SVG = svg(20, 20, ('<circle cx="10" cy="10" r="8.5" fill="%s" stroke="%s" stroke-width="2"/>\n'
                          '<circle cx="10" cy="10" r="3" fill="%s"/>\n') % (rgb(FACE), rgb(FRAME), rgb(ACCENT)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(ROOT, "resources", "stock"))
    out = ap.parse_args().out
    os.makedirs(out, exist_ok=True)
    for scale, suffix in ((1, ""), (2, "@2x")):
        strip(os.path.join(out, "stock_rotater%s.png" % suffix), ROTATER, ROTATER, 1, scale, False, draw_rotater)
        strip(os.path.join(out, "stock_meter%s.png" % suffix), METER_W, METER_H, METER_SEGMENTS + 1, scale, False,
              draw_meter)
        strip(os.path.join(out, "stock_font%s.png" % suffix), CELL_W, CELL_H, 96, scale, True, draw_font_cell)
    images = {
        "stock_button_off.svg": button_svg(False),
        "stock_button_on.svg": button_svg(True),
        "stock_led.svg": LED_SVG,
        "stock_knob.svg": KNOB_SVG,
        "stock_track_h.svg": TRACK_H_SVG,
        "stock_track_v.svg": TRACK_V_SVG,
        "stock_handle.svg": HANDLE_SVG,
    }
    for k in range(3):
        images["stock_wave_%d.svg" % k] = wave_svg(k)
    for name, text in images.items():
        with open(os.path.join(out, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
