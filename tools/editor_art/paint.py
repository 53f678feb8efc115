# Drawing helpers shared by the editor's pictures: the palette, rounded shapes, bevelled
# keys, lamps and labels in Roboto Condensed. Everything draws with pycairo in canvas units.
import math

import cairo

# Palette (r, g, b) in 0..1.
PANEL = (0.105, 0.112, 0.125)
SECTION = (0.145, 0.153, 0.170)
INK = (0.80, 0.81, 0.84)  # labels
INK_SOFT = (0.70, 0.72, 0.76)  # the sections' small labels: dimmer than captions, 4.5 : 1 at half size
ACCENT = (1.0, 0.58, 0.18)  # orange: arcs, lamps, headings
ACCENT_HOT = (1.0, 0.80, 0.45)
RED = (1.0, 0.16, 0.10)
GREEN = (0.30, 0.95, 0.45)
WELL = (0.045, 0.048, 0.055)  # recessed displays

LABEL_FONT = "Roboto Condensed"  # regular: the light face thins away at half size
HEAD_FONT = "Roboto Condensed Medium"


def hexrgb(s):
    return tuple(int(s[i:i + 2], 16) / 255 for i in (1, 3, 5))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def rrect(cr, x, y, w, h, r, notch=None):
    """A rounded rectangle; notch (nx, ny) cuts its bottom-right corner away right of nx and
    below ny, with the same rounding."""
    r = min(r, w / 2, h / 2)
    cr.new_sub_path()
    if notch:
        nx, ny = notch
        cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
        cr.arc(x + w - r, ny - r, r, 0, math.pi / 2)
        cr.arc_negative(nx + r, ny + r, r, -math.pi / 2, math.pi)
        cr.arc(nx - r, y + h - r, r, 0, math.pi / 2)
    else:
        cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
        cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    cr.close_path()


def vgrad(y0, y1, stops):
    g = cairo.LinearGradient(0, y0, 0, y1)
    for off, c in stops:
        g.add_color_stop_rgba(off, *(c if len(c) == 4 else (*c, 1)))
    return g


def fill_rrect(cr, x, y, w, h, r, src, notch=None):
    rrect(cr, x, y, w, h, r, notch)
    if isinstance(src, cairo.Pattern):
        cr.set_source(src)
    elif len(src) == 4:
        cr.set_source_rgba(*src)
    else:
        cr.set_source_rgb(*src)
    cr.fill()


def stroke_rrect(cr, x, y, w, h, r, rgba, width=1.0, notch=None):
    rrect(cr, x, y, w, h, r, notch)
    cr.set_source_rgba(*rgba)
    cr.set_line_width(width)
    cr.stroke()


def grow(notch, d, dy=0.0):
    """A notch's corner for the shape grown outwards by d and moved down by dy."""
    return (notch[0] + d, notch[1] + d + dy) if notch else None


def soft_shadow(cr, x, y, w, h, r, spread, alpha, notch=None):
    """A blurred drop shadow made of nested translucent rounded rectangles."""
    for i in range(spread, 0, -1):
        a = alpha * (1 - i / (spread + 1)) ** 2 / spread * 2.2
        fill_rrect(cr, x - i, y - i + spread * 0.4, w + 2 * i, h + 2 * i, r + i, (0, 0, 0, a),
                   grow(notch, i, spread * 0.4))


def well(cr, x, y, w, h, r=6):
    """A recessed display window: dark inside, shadowed top edge, lit bottom edge."""
    fill_rrect(cr, x - 1, y - 1, w + 2, h + 2, r + 1, (0, 0, 0, 0.55))
    fill_rrect(cr, x, y, w, h, r, vgrad(y, y + h, [(0, mix(WELL, (0, 0, 0), 0.4)), (1, WELL)]))
    cr.save()
    rrect(cr, x, y, w, h, r)
    cr.clip()
    for i, a in enumerate((0.5, 0.25, 0.1)):
        stroke_rrect(cr, x - 1 + i, y + i, w + 2 - 2 * i, h + 4, r, (0, 0, 0, a), 2)
    cr.restore()
    cr.move_to(x + r, y + h + 1.5)
    cr.line_to(x + w - r, y + h + 1.5)
    cr.set_source_rgba(1, 1, 1, 0.07)
    cr.set_line_width(1)
    cr.stroke()


def key(cr, x, y, w, h, r, top, bottom, pressed=False, depth=3):
    """A raised key seen from the front: body with a skirt below, a bevelled cap that sinks
    by depth - 1 when pressed."""
    sink = depth - 1 if pressed else 0
    soft_shadow(cr, x, y + sink, w, h - sink, r, 4 if not pressed else 2, 0.55 if not pressed else 0.4)
    # skirt: the key's side, visible below the cap
    fill_rrect(cr, x, y + sink, w, h - sink, r, vgrad(y, y + h, [(0, mix(bottom, (0, 0, 0), 0.35)),
                                                                    (1, mix(bottom, (0, 0, 0), 0.6))]))
    ch = h - depth
    cy = y + sink
    fill_rrect(cr, x + 0.5, cy + 0.5, w - 1, ch - 1, r - 0.5, vgrad(cy, cy + ch, [(0, top), (1, bottom)]))
    # top highlight and edge
    cr.save()
    rrect(cr, x + 0.5, cy + 0.5, w - 1, ch - 1, r - 0.5)
    cr.clip()
    g = vgrad(cy, cy + ch * 0.5, [(0, (1, 1, 1, 0.16)), (1, (1, 1, 1, 0))])
    fill_rrect(cr, x + 1, cy + 1, w - 2, ch * 0.5, r - 1, g)
    cr.restore()
    stroke_rrect(cr, x + 0.5, cy + 0.5, w - 1, ch - 1, r - 0.5, (0, 0, 0, 0.45), 1)
    return cy, ch


def glow(cr, cx, cy, radius, rgb, alpha):
    g = cairo.RadialGradient(cx, cy, 0, cx, cy, radius)
    g.add_color_stop_rgba(0, *rgb, alpha)
    g.add_color_stop_rgba(0.45, *rgb, alpha * 0.35)
    g.add_color_stop_rgba(1, *rgb, 0)
    cr.set_source(g)
    cr.arc(cx, cy, radius, 0, 2 * math.pi)
    cr.fill()


def lamp_bar(cr, x, y, w, h, rgb, lit):
    """A small rectangular lamp set into a key: dark glass when off, glowing when lit."""
    fill_rrect(cr, x - 1, y - 1, w + 2, h + 2, h / 2 + 1, (0, 0, 0, 0.6))
    if lit:
        fill_rrect(cr, x, y, w, h, h / 2, vgrad(y, y + h, [(0, mix(rgb, (1, 1, 1), 0.55)), (1, rgb)]))
        cr.save()
        cr.translate(x + w / 2, y + h / 2)
        cr.scale(1, h / w * 2.2)
        glow(cr, 0, 0, w * 0.75, rgb, 0.45)
        cr.restore()
    else:
        fill_rrect(cr, x, y, w, h, h / 2, vgrad(y, y + h, [(0, mix(rgb, (0, 0, 0), 0.78)),
                                                          (1, mix(rgb, (0, 0, 0), 0.88))]))
        fill_rrect(cr, x + 1, y + 0.5, w - 2, h * 0.4, h / 4, (1, 1, 1, 0.08))


def font(cr, face, size, squeeze=1.0):
    """Selects face at size; squeeze below 1 narrows the letters (a label that must fit its key)."""
    cr.select_font_face(face)
    cr.set_font_matrix(cairo.Matrix(size * squeeze, 0, 0, size))


def text_width(cr, s, spacing=0.0):
    return sum(cr.text_extents(ch).x_advance for ch in s) + spacing * max(0, len(s) - 1)


# When a list, text() adds every label it draws to it (check.py measures them).
_labels = None


def record_labels(into):
    """Starts (a list) or stops (None) the recording of labels: their text, face, size,
    colour and ink box (l, t, r, b) in canvas units."""
    global _labels
    _labels = into


def text(cr, s, x, y, rgba, face=LABEL_FONT, size=22, align="center", spacing=0.0, squeeze=1.0, slot=None,
         group=None):
    """Draws s with its baseline at y; align says where x is: left, center or right. slot
    (left, right) is the width the label must keep within and group the labels it must match
    in size, both only recorded for check.py."""
    font(cr, face, size, squeeze)
    w = text_width(cr, s, spacing)
    x0 = x - w / 2 if align == "center" else (x - w if align == "right" else x)
    if _labels is not None:
        ext = cr.text_extents(s)
        _labels.append({"text": s, "face": face, "size": size, "rgba": tuple(rgba), "slot": slot, "group": group,
                        "box": (x0 + ext.x_bearing, y + ext.y_bearing, x0 + w, y + ext.y_bearing + ext.height)})
    cr.set_source_rgba(*rgba) if len(rgba) == 4 else cr.set_source_rgb(*rgba)
    for ch in s:
        cr.move_to(x0, y)
        cr.show_text(ch)
        x0 += cr.text_extents(ch).x_advance + spacing
    return w


def cap_middle(cr, s, x, cy, rgba, face=LABEL_FONT, size=22, align="center", spacing=0.0, squeeze=1.0):
    """Like text, with the capitals centred vertically on cy."""
    font(cr, face, size)
    ext = cr.text_extents("H")
    return text(cr, s, x, cy + ext.height / 2, rgba, face, size, align, spacing, squeeze)


def triangle(cr, pts, rgba):
    cr.move_to(*pts[0])
    for p in pts[1:]:
        cr.line_to(*p)
    cr.close_path()
    cr.set_source_rgba(*rgba)
    cr.fill()
