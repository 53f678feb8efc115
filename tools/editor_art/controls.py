# The control bitmaps: one drawing function per file, called once per frame with the frame's
# index and size; make.py stacks the frames vertically. Frame 0 is value 0 (off, released).
import math

from paint import (ACCENT, ACCENT_HOT, GREEN, HEAD_FONT, INK, RED, cap_middle, fill_rrect, font, glow, key, lamp_bar,
                   mix, rrect, soft_shadow, stroke_rrect, text_width, triangle, vgrad)
import cairo

KEY_TOP, KEY_BOTTOM = (0.30, 0.31, 0.34), (0.19, 0.20, 0.22)


# --- knobs -------------------------------------------------------------------------------

def knob(cr, i, fw, fh, frames=65):
    """A dark cap with a light pointer inside an orange value arc of 270 degrees."""
    v = i / (frames - 1)
    s = fw
    c = s / 2
    big = s >= 80
    ra = c - (4.5 if big else 4)  # arc radius
    aw = 5.0 if big else 4.5  # arc width
    a0, a1 = math.radians(135), math.radians(135 + 270 * v)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    # recessed track
    cr.set_line_width(aw + 2)
    cr.set_source_rgba(0, 0, 0, 0.75)
    cr.arc(c, c, ra, a0, math.radians(405))
    cr.stroke()
    cr.set_line_width(aw - 1)
    cr.set_source_rgb(0.20, 0.21, 0.23)
    cr.arc(c, c, ra, a0, math.radians(405))
    cr.stroke()
    # value arc with its glow
    if v > 0:
        cr.set_line_width(aw + 2.5)
        cr.set_source_rgba(*ACCENT, 0.28)
        cr.arc(c, c, ra, a0, a1)
        cr.stroke()
        cr.set_line_width(aw - 0.5)
        g = cairo.LinearGradient(0, s, 0, 0)
        g.add_color_stop_rgb(0, *mix(ACCENT, (0.8, 0.2, 0.0), 0.25))
        g.add_color_stop_rgb(1, *ACCENT_HOT)
        cr.set_source(g)
        cr.arc(c, c, ra, a0, a1)
        cr.stroke()
    # the cap
    rk = c - (13 if big else 11)
    for k in range(5, 0, -1):
        cr.arc(c, c + 1.5, rk + k * 0.8, 0, 2 * math.pi)
        cr.set_source_rgba(0, 0, 0, 0.10)
        cr.fill()
    g = cairo.LinearGradient(0, c - rk, 0, c + rk)
    g.add_color_stop_rgb(0, 0.36, 0.37, 0.40)
    g.add_color_stop_rgb(1, 0.13, 0.135, 0.15)
    cr.arc(c, c, rk, 0, 2 * math.pi)
    cr.set_source(g)
    cr.fill()
    g = cairo.RadialGradient(c - rk * 0.35, c - rk * 0.45, 0, c, c, rk * 0.86)
    g.add_color_stop_rgb(0, 0.33, 0.34, 0.37)
    g.add_color_stop_rgb(1, 0.19, 0.20, 0.22)
    cr.arc(c, c, rk * 0.84, 0, 2 * math.pi)
    cr.set_source(g)
    cr.fill()
    cr.arc(c, c, rk - 0.5, 0, 2 * math.pi)
    cr.set_source_rgba(0, 0, 0, 0.6)
    cr.set_line_width(1)
    cr.stroke()
    # pointer
    a = a1
    r0, r1 = rk * 0.30, rk * 0.90
    cr.set_line_width(5.5 if big else 4.5)
    cr.set_source_rgba(0, 0, 0, 0.45)
    cr.move_to(c + r0 * math.cos(a), c + 1 + r0 * math.sin(a))
    cr.line_to(c + r1 * math.cos(a), c + 1 + r1 * math.sin(a))
    cr.stroke()
    cr.set_line_width(4.0 if big else 3.4)
    cr.set_source_rgb(0.97, 0.95, 0.90)
    cr.move_to(c + r0 * math.cos(a), c + r0 * math.sin(a))
    cr.line_to(c + r1 * math.cos(a), c + r1 * math.sin(a))
    cr.stroke()
    # the arc's end: a bright dot where the value is
    ex, ey = c + ra * math.cos(a1), c + ra * math.sin(a1)
    cr.arc(ex, ey, aw * 0.62, 0, 2 * math.pi)
    cr.set_source_rgb(*(ACCENT_HOT if v > 0 else mix(ACCENT, (0, 0, 0), 0.35)))
    cr.fill()


# --- 7-segment digits ----------------------------------------------------------------------

SEGMENTS = {0: "abcdef", 1: "bc", 2: "abged", 3: "abgcd", 4: "fgbc", 5: "afgcd", 6: "afgedc", 7: "abc",
            8: "abcdefg", 9: "abcdfg"}
DIGIT_LIT = (1.0, 0.60, 0.16)


def _segment(cr, name, x, y, w, h, t):
    """Path of one segment in a glyph box (x, y, w, h) with stroke thickness t, slanted."""
    g = 0.6  # gap between segments
    ym = y + h / 2
    horiz = {"a": y + t / 2, "g": ym, "d": y + h - t / 2}
    top, bottom = y + t / 2, y + h - t / 2
    vert = {"f": (x + t / 2, top, ym), "b": (x + w - t / 2, top, ym), "e": (x + t / 2, ym, bottom),
            "c": (x + w - t / 2, ym, bottom)}
    if name in horiz:
        yy = horiz[name]
        x0, x1 = x + t / 2 + g, x + w - t / 2 - g
        pts = [(x0, yy), (x0 + t / 2, yy - t / 2), (x1 - t / 2, yy - t / 2), (x1, yy), (x1 - t / 2, yy + t / 2),
               (x0 + t / 2, yy + t / 2)]
    else:
        xx, y0, y1 = vert[name]
        y0, y1 = y0 + g, y1 - g
        pts = [(xx, y0), (xx + t / 2, y0 + t / 2), (xx + t / 2, y1 - t / 2), (xx, y1), (xx - t / 2, y1 - t / 2),
               (xx - t / 2, y0 + t / 2)]
    slant = 0.08
    pts = [(px + (ym - py) * slant, py) for px, py in pts]
    cr.move_to(*pts[0])
    for p in pts[1:]:
        cr.line_to(*p)
    cr.close_path()


def _lit(cr, path_fn):
    cr.save()
    path_fn()
    cr.set_source_rgba(*DIGIT_LIT, 0.22)
    cr.set_line_width(3.0)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.stroke_preserve()
    cr.set_source_rgb(*mix(DIGIT_LIT, (1, 0.9, 0.7), 0.15))
    cr.fill()
    cr.restore()


def digits(cr, i, fw, fh):
    """Frames 0..9: the digits with their unlit segments faintly shown; frame 10: the mark
    of a skipped step, a lit bar across the frame."""
    x, y, w, h, t = 3.5, 2.5, 14.0, 23.0, 3.6
    if i == 10:
        _lit(cr, lambda: (rrect(cr, 3, fh / 2 - 2, 14, 4, 1.5)))
        return
    for s in "abcdefg":
        _segment(cr, s, x, y, w, h, t)
    cr.set_source_rgba(*DIGIT_LIT, 0.06)
    cr.fill()
    for s in SEGMENTS[i]:
        _lit(cr, lambda s=s: _segment(cr, s, x, y, w, h, t))


# --- LEDs ------------------------------------------------------------------------------

def led(rgb, core):
    def draw(cr, i, fw, fh):
        c = fw / 2
        glow(cr, c, c, c, rgb, 0.55)
        g = cairo.RadialGradient(c - 1.5, c - 2.0, 0.3, c, c, 6.8)
        g.add_color_stop_rgb(0, 1, 1, 1)
        g.add_color_stop_rgb(0.25, *core)
        g.add_color_stop_rgb(0.75, *rgb)
        g.add_color_stop_rgb(1, *mix(rgb, (0, 0, 0), 0.35))
        cr.arc(c, c, 6.8, 0, 2 * math.pi)
        cr.set_source(g)
        cr.fill()
    return draw


# --- keys and buttons --------------------------------------------------------------------

def bank_button(cr, i, fw, fh):
    """Bank select: a light key (its number is printed over it in black); the shown bank's
    key is lit amber and sits lower."""
    on = i == 1
    if on:
        glow_rect(cr, 8, 3, 48, 32, ACCENT, 0.5)
        top, bottom = (1.0, 0.84, 0.52), (0.96, 0.62, 0.22)
    else:
        top, bottom = (0.86, 0.86, 0.84), (0.66, 0.66, 0.65)
    key(cr, 8, 3, 48, 34, 5, top, bottom, pressed=on, depth=3)


def glow_rect(cr, x, y, w, h, rgb, alpha):
    for k in range(6, 0, -1):
        fill_rrect(cr, x - k, y - k + 1, w + 2 * k, h + 2 * k, 6 + k, (*rgb, alpha * 0.09))


def lamp_key(rgb, w, h, lamp_w, lamp_y, r=5):
    """A dark key of size (w, h) centred in its frame, with a lamp bar that lights."""
    def draw(cr, i, fw, fh):
        on = i == 1
        x, y = (fw - w) / 2, (fh - h) / 2
        cy, ch = key(cr, x, y, w, h, r, KEY_TOP, KEY_BOTTOM, pressed=on, depth=3)
        lamp_bar(cr, x + (w - lamp_w) / 2, cy + lamp_y, lamp_w, 5, rgb, on)
    return draw


def icon_key(icon, rgb, w=72, h=66):
    """A transport key with an icon that lights in its colour when on or pressed."""
    def draw(cr, i, fw, fh):
        on = i == 1
        x, y = (fw - w) / 2, (fh - h) / 2
        if on:
            glow_rect(cr, x, y, w, h, rgb, 0.35)
        cy, ch = key(cr, x, y, w, h, 8, KEY_TOP, KEY_BOTTOM, pressed=on, depth=4)
        cx, cyy = fw / 2, cy + ch / 2
        if on:
            glow(cr, cx, cyy, 22, rgb, 0.55)
        icon(cr, cx, cyy, (*mix(rgb, (1, 1, 1), 0.35), 1) if on else (0.62, 0.63, 0.66, 1))
    return draw


def icon_play(cr, cx, cy, rgba):
    triangle(cr, [(cx - 8, cy - 12), (cx + 13, cy), (cx - 8, cy + 12)], rgba)


def icon_reset(cr, cx, cy, rgba):
    fill_rrect(cr, cx - 14, cy - 11, 4.5, 22, 1, rgba)
    triangle(cr, [(cx + 12, cy - 11), (cx - 7, cy), (cx + 12, cy + 11)], rgba)


def icon_record(cr, cx, cy, rgba):
    cr.arc(cx, cy, 10.5, 0, 2 * math.pi)
    cr.set_source_rgba(*rgba)
    cr.fill()


def arrow_key(direction):
    """Previous / next program: a small dark key with a chevron that lights when pressed."""
    def draw(cr, i, fw, fh):
        on = i == 1
        cy, ch = key(cr, 2, 2, fw - 4, fh - 4, 6, KEY_TOP, KEY_BOTTOM, pressed=on, depth=3)
        cx, cyy = fw / 2, cy + ch / 2
        d = 5 * direction
        cr.move_to(cx - d, cyy - 9)
        cr.line_to(cx + d, cyy)
        cr.line_to(cx - d, cyy + 9)
        cr.set_line_width(3.5)
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        cr.set_source_rgb(*(ACCENT_HOT if on else (0.72, 0.73, 0.76)))
        cr.stroke()
    return draw


LEARN_SIZE = 20  # the caption size of the options key beside it


def learn_key(word):
    def draw(cr, i, fw, fh):
        on = i == 1
        cy, ch = key(cr, 2, 2, fw - 4, fh - 4, 6, KEY_TOP, KEY_BOTTOM, pressed=on, depth=3)
        cyy = cy + ch / 2
        lamp, lx = RED, 14
        cr.arc(lx, cyy, 5, 0, 2 * math.pi)
        cr.set_source_rgba(0, 0, 0, 0.6)
        cr.fill()
        if on:
            glow(cr, lx, cyy, 12, lamp, 0.7)
        cr.arc(lx, cyy, 4, 0, 2 * math.pi)
        cr.set_source_rgb(*(mix(lamp, (1, 1, 1), 0.3) if on else mix(lamp, (0, 0, 0), 0.75)))
        cr.fill()
        colour = (1, 0.93, 0.86, 1) if on else (*INK, 0.9)
        # both words at one size, the options key's, the longer narrowed to the room right of the lamp
        left, right = lx + 8, fw - 8
        font(cr, HEAD_FONT, LEARN_SIZE)
        squeeze = min(1.0, (right - left - 0.5 * (len(word) - 1)) / text_width(cr, word))
        cap_middle(cr, word, (left + right) / 2, cyy, colour, face=HEAD_FONT, size=LEARN_SIZE, spacing=0.5,
                   squeeze=squeeze)
    return draw


# --- switches ------------------------------------------------------------------------------

def _thumb(cr, x, y, w, h):
    soft_shadow(cr, x, y + 1, w, h, 3, 3, 0.7)
    fill_rrect(cr, x, y, w, h, 3, vgrad(y, y + h, [(0, (0.62, 0.63, 0.66)), (0.5, (0.42, 0.43, 0.46)),
                                                   (1, (0.26, 0.27, 0.29))]))
    stroke_rrect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 2.5, (0, 0, 0, 0.5))
    fill_rrect(cr, x + 1, y + 1, w - 2, 2, 1, (1, 1, 1, 0.25))


def _slot(cr, x, y, w, h):
    fill_rrect(cr, x - 1, y - 1, w + 2, h + 2, w / 2 + 1, (0, 0, 0, 0.6))
    fill_rrect(cr, x, y, w, h, w / 2, vgrad(y, y + h, [(0, (0.03, 0.03, 0.035)), (1, (0.08, 0.085, 0.09))]))


def vswitch(positions):
    """A vertical slide switch; frame 0 holds the thumb at the bottom, the last at the top.
    A selector (three positions) always shows its orange mark; an on/off switch lights its
    mark, and the slot around the thumb, only when up."""
    def draw(cr, i, fw, fh):
        sx, sw = fw / 2 - 4, 8
        _slot(cr, sx, 3, sw, fh - 6)
        th, tw = 14, 24
        span = fh - 6 - th
        ty = 3 + span * (1 - i / (positions - 1))
        lit = positions > 2 or i == positions - 1
        if lit:
            glow(cr, fw / 2, ty + th / 2, 14, ACCENT, 0.5 if positions == 2 else 0.35)
        _thumb(cr, (fw - tw) / 2, ty, tw, th)
        mark = ACCENT_HOT if lit else (0.12, 0.12, 0.13)
        fill_rrect(cr, (fw - tw) / 2 + 4, ty + th / 2 - 1.5, tw - 8, 3, 1.5, mark)
    return draw


def hswitch(cr, i, fw, fh):
    """The synth's power switch: thumb left when off; right when on, with the slot lit."""
    on = i == 1
    sx, sy, sw, sh = 6, fh / 2 - 7, fw - 12, 14
    _slot(cr, sx, sy, sw, sh)
    if on:
        fill_rrect(cr, sx + 2, sy + 2, sw - 4, sh - 4, (sh - 4) / 2, vgrad(sy, sy + sh, [(0, ACCENT_HOT), (1, ACCENT)]))
        glow(cr, fw / 2, fh / 2, 26, ACCENT, 0.25)
    tw, th = 30, 26
    tx = sx - 2 if not on else sx + sw - tw + 2
    _thumb(cr, tx, (fh - th) / 2, tw, th)
    for k in (-5, 0, 5):
        cr.rectangle(tx + tw / 2 + k - 0.75, (fh - th) / 2 + 7, 1.5, th - 14)
    cr.set_source_rgba(0, 0, 0, 0.35)
    cr.fill()


def make_table():
    """File name -> drawing function (cr, frame index, frame width, frame height)."""
    return {
        "knob.png": knob,
        "knob_big.png": knob,
        "digits.png": digits,
        "led.png": led(RED, (1.0, 0.75, 0.68)),
        "led_blue.png": led((0.15, 0.50, 1.0), (0.70, 0.88, 1.0)),
        "button.png": bank_button,
        "button_chain.png": lamp_key(ACCENT, 44, 30, 24, 11),
        "button_mute.png": lamp_key(RED, 44, 30, 24, 11),
        "button_big.png": lamp_key(ACCENT, 48, 52, 28, 16, 6),
        "button_play.png": icon_key(icon_play, GREEN),
        "button_reset.png": icon_key(icon_reset, ACCENT),
        "button_record.png": icon_key(icon_record, RED),
        "prev.png": arrow_key(-1),
        "next.png": arrow_key(1),
        "learn.png": learn_key("LEARN"),
        "unlearn.png": learn_key("UNLEARN"),
        "switch2orange.png": vswitch(2),
        "switch3orange.png": vswitch(3),
        "switch2horiz.png": hswitch,
    }
