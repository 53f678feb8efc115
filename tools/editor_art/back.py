# The editor's background (back.jpg): the dark panel, its five sections, the display
# windows behind the texts the controls print, the sockets under the LEDs, the pictures of
# the buttons that draw nothing themselves (options and row tools), and every label. All
# places come from places.py.
import math
import random

import cairo

import places as P
from paint import (ACCENT, HEAD_FONT, INK, INK_SOFT, LABEL_FONT, PANEL, SECTION, cap_middle, fill_rrect,
                   font, grow, key, mix, soft_shadow, stroke_rrect, text, text_width, triangle, vgrad, well)

# Sections: (left, top, right, bottom).
PROGRAM = (14, 14, 502, 244)
SYNTH = (514, 14, 1754, 244)
BANKS = (14, 254, 1754, 372)
GRID = (14, 382, 1754, 1146)
TRANSPORT = (14, 1156, 1754, 1326)
# The transport's corner is cut away around the corner handle's square, with a margin.
TRANSPORT_NOTCH = (P.HANDLE[0] - 6, P.HANDLE[1] - 6)
SECTIONS = [(PROGRAM, None), (SYNTH, None), (BANKS, None), (GRID, None), (TRANSPORT, TRANSPORT_NOTCH)]

LABEL = (*INK, 1)
HEAD = (*ACCENT, 1)
SMALL = (*INK_SOFT, 1)


def section(cr, r, notch=None):
    x, y, w, h = r[0], r[1], r[2] - r[0], r[3] - r[1]
    soft_shadow(cr, x, y, w, h, 14, 8, 0.6, notch)
    fill_rrect(cr, x, y, w, h, 14, vgrad(y, y + h, [(0, mix(SECTION, (1, 1, 1), 0.035)), (1, SECTION)]), notch)
    stroke_rrect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 14, (1, 1, 1, 0.07), notch=grow(notch, -0.5))
    stroke_rrect(cr, x - 0.5, y - 0.5, w + 1, h + 1, 14.5, (0, 0, 0, 0.6), notch=grow(notch, 0.5))
    for sx, sy in screws(r, notch):
        screw(cr, sx, sy)


def screws(r, notch=None):
    """The screws in a section's corners (both outer corners of a notch)."""
    l, t, rr, b = r
    corners = [(l + 12, t + 12), (rr - 12, t + 12), (l + 12, b - 12)]
    if notch:
        return corners + [(rr - 12, notch[1] - 12), (notch[0] - 12, b - 12)]
    return corners + [(rr - 12, b - 12)]


def every_screw():
    return [s for r, n in SECTIONS for s in screws(r, n)]


def screw(cr, x, y):
    cr.arc(x, y + 0.6, 4.2, 0, 2 * math.pi)
    cr.set_source_rgba(0, 0, 0, 0.5)
    cr.fill()
    g = cairo.LinearGradient(x - 4, y - 4, x + 4, y + 4)
    g.add_color_stop_rgb(0, 0.36, 0.37, 0.40)
    g.add_color_stop_rgb(1, 0.17, 0.18, 0.20)
    cr.arc(x, y, 3.6, 0, 2 * math.pi)
    cr.set_source(g)
    cr.fill()
    cr.move_to(x - 2.4, y + 1.2)
    cr.line_to(x + 2.4, y - 1.2)
    cr.set_source_rgba(0, 0, 0, 0.7)
    cr.set_line_width(1.1)
    cr.stroke()


def small(cr, s, x, y, size=21, align="center", spacing=2.0):
    """A section's small label: the names of groups, displays and rows."""
    return text(cr, s, x, y, SMALL, LABEL_FONT, size, align, spacing=spacing)


def squeeze_to(cr, words, face, size, spacing, width):
    """The narrowing that makes the widest of words fit width (1 when they fit as they are)."""
    font(cr, face, size)
    widest = max(words, key=lambda w: text_width(cr, w, spacing))
    room = width - spacing * (len(widest) - 1)
    return min(1.0, room / text_width(cr, widest))


def heading(cr, s, x, y, align="left"):
    return text(cr, s, x, y, HEAD, HEAD_FONT, 24, align, spacing=2.5)


def hrule(cr, x0, x1, y, alpha=0.10):
    cr.rectangle(x0, y, x1 - x0, 1)
    cr.set_source_rgba(1, 1, 1, alpha)
    cr.fill()
    cr.rectangle(x0, y - 1, x1 - x0, 1)
    cr.set_source_rgba(0, 0, 0, 0.35)
    cr.fill()


def vrule(cr, x, y0, y1):
    cr.rectangle(x, y0, 1, y1 - y0)
    cr.set_source_rgba(0, 0, 0, 0.45)
    cr.fill()
    cr.rectangle(x + 1, y0, 1, y1 - y0)
    cr.set_source_rgba(1, 1, 1, 0.06)
    cr.fill()


def socket(cr, x, y, size):
    """The unlit place of an LED; the LED bitmap lights over it."""
    c = size / 2
    cr.arc(x + c, y + c + 0.5, 7.4, 0, 2 * math.pi)
    cr.set_source_rgba(0, 0, 0, 0.7)
    cr.fill()
    g = cairo.RadialGradient(x + c - 1.5, y + c - 2, 0.5, x + c, y + c, 6)
    g.add_color_stop_rgb(0, 0.26, 0.22, 0.22)
    g.add_color_stop_rgb(1, 0.09, 0.08, 0.085)
    cr.arc(x + c, y + c, 5.8, 0, 2 * math.pi)
    cr.set_source(g)
    cr.fill()


def display(cr, rect, pad_x=4, pad_y=2):
    l, t, r, b = rect
    well(cr, l - pad_x, t - pad_y, r - l + 2 * pad_x, b - t + 2 * pad_y, 6)


def menu_key(cr, rect, caption, size=22, arrow=True):
    """The picture of a button that opens a menu: a key with its caption and a small arrow."""
    l, t, r, b = rect
    cy, ch = key(cr, l, t, r - l, b - t, 6, (0.27, 0.28, 0.31), (0.18, 0.19, 0.21), depth=3)
    mid = cy + ch / 2
    if not arrow:
        cap_middle(cr, caption, (l + r) / 2, mid, (*INK, 1), HEAD_FONT, size, spacing=1.2)
        return
    cap_middle(cr, caption, l + 14, mid, (*INK, 1), HEAD_FONT, size, "left", spacing=1.2)
    triangle(cr, [(r - 24, mid - 3), (r - 14, mid - 3), (r - 19, mid + 3)], (*ACCENT, 0.9))


def draw_program(cr):
    section(cr, PROGRAM)
    text(cr, "QUAVERMILL", 34, 74, (0.93, 0.93, 0.95, 1), HEAD_FONT, 44, "left", spacing=5)
    small(cr, "STEP SEQUENCER", 36, 99, 20, "left", 3.0)
    for p in P.places():
        if p.kind == "program_number":
            display(cr, p.rect, 2, 2)
        elif p.kind == "program_name":
            display(cr, p.rect, 0, 2)
            small(cr, "PROGRAM", p.rect[0] + 2, p.rect[1] - 11, 21, "left", 2.5)
        elif p.kind == "options":
            menu_key(cr, p.rect, p.caption, 20, arrow=False)
        elif p.kind == "learn":
            small(cr, "MIDI", p.cx, p.rect[1] - 11, 21, spacing=2.5)


def label_above(cr, p, s, gap=10, size=22):
    text(cr, s, p.cx, p.rect[1] - gap, LABEL, LABEL_FONT, size, spacing=1.0)


SYNTH_LABEL_Y = 118  # baseline of the synth row's captions, 10 above its knobs


def draw_synth(cr):
    section(cr, SYNTH)
    synth = {p.param: p for p in P.places() if p.kind in ("knob", "switch") and p.param is not None
             and 0 <= p.param <= 15}
    power = synth[0]
    head_y = power.cy + 9
    heading(cr, "SYNTH", SYNTH[0] + 26, head_y)
    small(cr, "OFF", power.rect[0] - 8, power.cy + 8, 21, "right", 1.5)
    small(cr, "ON", power.rect[2] + 8, power.cy + 8, 21, "left", 1.5)
    # the filter, envelope and amplifier groups: a heading centred over each, rules between
    edges = [x for _, x in P.SYNTH_GROUPS] + [SYNTH[2] - 14]
    for (name, x0), x1 in zip(P.SYNTH_GROUPS, edges[1:]):
        heading(cr, name, (x0 + x1) / 2, head_y, "center")
        vrule(cr, x0, SYNTH[1] + 84, SYNTH[3] - 22)
    knobs = [p for p in synth.values() if p.bitmap == "knob.png"]
    fit = squeeze_to(cr, [p.caption for p in knobs], LABEL_FONT, 20, 0.5, knobs[0].rect[2] - knobs[0].rect[0] - 1)
    for param, p in synth.items():
        if param == 0:
            continue
        narrow = len(p.caption) > 5 and p.bitmap != "knob.png"  # a wide word over a switch: narrower still
        slot = None if p.bitmap != "knob.png" else (p.rect[0], p.rect[2])
        text(cr, p.caption, p.cx, SYNTH_LABEL_Y, LABEL, LABEL_FONT, 20, spacing=0 if narrow else 0.5,
             squeeze=0.8 if narrow else fit, slot=slot, group="synth")
        if p.bitmap == "switch3orange.png":
            h = p.rect[3] - p.rect[1]
            for k, s in enumerate(P.SWITCH3_POSITIONS[param]):
                ty = p.rect[1] + 3 + 7 + (h - 6 - 14) * k / 2
                cap_middle(cr, s, p.rect[2] + 3, ty, SMALL, LABEL_FONT, 17, "left")


def draw_banks(cr):
    section(cr, BANKS)
    heading(cr, "BANKS", BANKS[0] + 26, 285)
    for p in P.places():
        if p.kind == "bank_mode":
            display(cr, p.rect, 0, 3)  # exactly the control's width, where its text is clipped
            small(cr, "MODE", p.rect[0] - 12, p.cy + 8, 21, "right")
        elif p.kind == "bank_led":
            socket(cr, p.rect[0], p.rect[1], 16)
    x = P.BANK_X[0] - 24 - 16
    small(cr, "SHOW", x, 288, 21, "right")
    small(cr, "CHAIN", x, 326, 21, "right")
    small(cr, "PLAYING", x, 356, 21, "right")


def draw_grid(cr):
    section(cr, GRID)
    top, bottom = GRID[1] + 6, GRID[3] - 6
    # beat groups of four steps: every other group a shade lighter
    for g in range(4):
        x0 = P.STEP_X[4 * g] - 64
        x1 = P.STEP_X[4 * g + 3] + 32
        if g % 2 == 0:
            fill_rrect(cr, x0 + 2, top, x1 - x0 - 4, bottom - top, 8, (1, 1, 1, 0.028))
        else:
            fill_rrect(cr, x0 + 2, top, x1 - x0 - 4, bottom - top, 8, (0, 0, 0, 0.10))
    for y in P.KNOB_ROWS:
        hrule(cr, GRID[0] + 16, GRID[2] - 16, y - 9, 0.05)
    hrule(cr, GRID[0] + 16, GRID[2] - 16, 1084, 0.05)
    for p in P.places():
        if p.kind == "step_number":
            l, t, r, b = p.rect
            well(cr, l - 2, t - 3, r - l + 7, b - t + 6, 5)  # centred on the digit pair
        elif p.kind == "step_led":
            socket(cr, p.rect[0], p.rect[1], 16)
        elif p.kind == "tool":
            menu_key(cr, p.rect, p.caption)
        elif p.kind == "cc":
            display(cr, p.rect, 0, 0)
            small(cr, p.caption, p.rect[0] + 2, p.rect[1] - 8, 20, "left", 2.5)


def icon_mode(cr, m, cx, cy, rgba):
    """Run-mode pictograms: arrows forward, reverse, there and back, back and there, random."""
    cr.set_source_rgba(*rgba)
    cr.set_line_width(2.2)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)

    def arrow(x0, y0, x1, y1):
        cr.move_to(x0, y0)
        cr.line_to(x1, y1)
        cr.stroke()
        a = math.atan2(y1 - y0, x1 - x0)
        for da in (2.5, -2.5):
            cr.move_to(x1, y1)
            cr.line_to(x1 + 6 * math.cos(a + da), y1 + 6 * math.sin(a + da))
        cr.stroke()

    w = 13
    if m == 0:
        arrow(cx - w, cy, cx + w, cy)
    elif m == 1:
        arrow(cx + w, cy, cx - w, cy)
    elif m in (2, 3):
        d = 1 if m == 2 else -1
        arrow(cx - w * d, cy - 4, cx + w * d, cy - 4)
        arrow(cx + w * d, cy + 4, cx - w * d, cy + 4)
    else:
        for d in (1, -1):
            cr.move_to(cx - w, cy - 6 * d)
            cr.curve_to(cx, cy - 6 * d, cx - 2, cy + 6 * d, cx + w - 1, cy + 6 * d)
            cr.stroke()
            cr.move_to(cx + w - 6, cy + 6 * d - 4)
            cr.line_to(cx + w, cy + 6 * d)
            cr.line_to(cx + w - 6, cy + 6 * d + 4)
            cr.stroke()


def bracket(cr, x0, x1, y, caption):
    w = small(cr, caption, (x0 + x1) / 2, y + 7, 21, spacing=2.5)
    m = (x0 + x1) / 2
    cr.set_line_width(1.2)
    cr.set_source_rgba(*INK_SOFT, 0.6)
    for a, b in ((x0, m - w / 2 - 10), (m + w / 2 + 10, x1)):
        cr.move_to(a, y - 6 if a == x0 else y)
        cr.line_to(a, y)
        cr.line_to(b, y)
        if b == x1:
            cr.line_to(b, y - 6)
        cr.stroke()


def draw_transport(cr):
    section(cr, TRANSPORT, TRANSPORT_NOTCH)
    ps = P.places()
    label_y = 1186
    modes = []
    notes = []
    row = [p for p in ps if (p.kind == "knob" and p.param == 35) or p.kind in ("play", "reset", "record")]
    narrowest = min(p.rect[2] - p.rect[0] for p in row)
    row_squeeze = squeeze_to(cr, [p.caption for p in row], LABEL_FONT, 22, 1, narrowest - 1)
    keys = [p for p in ps if p.kind == "big"]
    keys_squeeze = squeeze_to(cr, [p.caption for p in keys], LABEL_FONT, 19, 0, keys[0].rect[2] - keys[0].rect[0] - 2)
    midi = [p for p in ps if p.kind in ("pivot", "channel")]
    midi_squeeze = squeeze_to(cr, [p.caption for p in midi], LABEL_FONT, 21, 0, midi[0].rect[2] - midi[0].rect[0] + 6)
    for p in ps:
        if p.kind == "tempo":
            label_above(cr, p, p.caption, gap=8)
            rects = P.tempo_digit_rects(p)
            l, t = rects[0][0], rects[0][1]
            well(cr, l - 2, t - 8, 20 * 3 + 6, 28 + 16, 6)
            small(cr, "BPM", l + 30, t + 59, 22)
        elif (p.kind == "knob" and p.param == 35) or p.kind in ("play", "reset", "record"):
            text(cr, p.caption, p.cx, label_y, LABEL, LABEL_FONT, 22, spacing=1, squeeze=row_squeeze,
                 slot=(p.rect[0], p.rect[2]), group="transport")
        elif p.kind == "big":
            text(cr, p.caption, p.cx, label_y, LABEL, LABEL_FONT, 19, squeeze=keys_squeeze, slot=(p.rect[0], p.rect[2]),
                 group="keys")
            if p.param >= 39:
                notes.append(p)
        elif p.kind == "mode":
            modes.append(p)
            icon_mode(cr, -2183 - p.param, p.cx, label_y - 8, (*INK, 1))
        elif p.kind in ("pivot", "channel"):
            display(cr, p.rect, 4, 4)
            text(cr, p.caption, p.cx, label_y, LABEL, LABEL_FONT, 21, squeeze=midi_squeeze,
                 slot=(p.rect[0] - 4, p.rect[2] + 4), group="midi")
    bracket(cr, modes[0].rect[0] + 4, modes[-1].rect[2] - 4, 1290, "RUN MODE")
    bracket(cr, notes[0].rect[0] + 4, notes[-1].rect[2] - 4, 1290, "NOTE IN")
    # the MIDI bracket ends short of the corner handle's square
    bracket(cr, midi[0].rect[0] - 4, min(midi[-1].rect[2] + 4, TRANSPORT_NOTCH[0] - 10), 1290, "MIDI")


def noise(cr, w, h, seed=7):
    """A faint grain over the whole panel, so that its gradients do not band."""
    rnd = random.Random(seed)
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, 256, 256)
    data = surf.get_data()
    stride = surf.get_stride()
    for yy in range(256):
        for xx in range(256):
            a = rnd.randint(0, 10)
            o = yy * stride + xx * 4
            data[o:o + 4] = bytes((a, a, a, a)) if rnd.random() < 0.5 else bytes((0, 0, 0, a))
    surf.mark_dirty()
    pat = cairo.SurfacePattern(surf)
    pat.set_extend(cairo.EXTEND_REPEAT)
    cr.set_source(pat)
    cr.paint_with_alpha(0.5)


def draw(cr):
    cr.set_source(vgrad(0, P.H, [(0, mix(PANEL, (1, 1, 1), 0.02)), (1, mix(PANEL, (0, 0, 0), 0.25))]))
    cr.paint()
    noise(cr, P.W, P.H)
    draw_program(cr)
    draw_synth(cr)
    draw_banks(cr)
    draw_grid(cr)
    draw_transport(cr)
