# The editor's places on its 1768 x 1340 canvas, in one table: every bitmap with its frame
# size and count, every control's position, and the text boxes the controls draw into.
# It mirrors the editor's layout function number for number; the background's labels and
# the preview are placed from it, so they move with the controls.
# Used by make.py (the pictures), preview.py (the composite) and `make.py --places`.

W, H = 1768, 1340
# The corner handle's square at the default half size (32 pixels): the artwork leaves it free.
HANDLE = (W - 64, H - 64, W, H)

# name: (frame width, frame height, frames); frames stacked vertically.
BITMAPS = {
    "back.jpg": (W, H, 1),
    "prev.png": (44, 44, 2),
    "next.png": (44, 44, 2),
    "digits.png": (20, 28, 11),
    "led.png": (16, 16, 1),
    "led_blue.png": (16, 16, 1),
    "button_play.png": (80, 72, 2),
    "button_reset.png": (80, 72, 2),
    "button_record.png": (80, 72, 2),
    "button.png": (64, 40, 2),
    "button_big.png": (56, 60, 2),
    "button_chain.png": (52, 36, 2),
    "button_mute.png": (52, 36, 2),
    "switch2orange.png": (28, 40, 2),
    "switch2horiz.png": (72, 36, 2),
    "switch3orange.png": (28, 64, 3),
    "knob.png": (64, 64, 65),
    "knob_big.png": (80, 80, 65),
    "learn.png": (96, 44, 2),
    "unlearn.png": (96, 44, 2),
}


class Place:
    """One control: kind, bitmap (or None), rectangle (l, t, r, b), caption and the
    parameter index or identifier it is bound to (None for none)."""

    def __init__(self, kind, bitmap, rect, param=None, caption=""):
        self.kind, self.bitmap, self.rect = kind, bitmap, rect
        self.param, self.caption = param, caption

    @property
    def cx(self):
        return (self.rect[0] + self.rect[2]) / 2

    @property
    def cy(self):
        return (self.rect[1] + self.rect[3]) / 2


def at(kind, bitmap, x, y, param=None, caption=""):
    fw, fh, _ = BITMAPS[bitmap]
    return Place(kind, bitmap, (x, y, x + fw, y + fh), param, caption)


def box(kind, rect, param=None, caption=""):
    return Place(kind, None, rect, param, caption)


# Step columns: X = 268 + 96 s; rows of step knobs and their tool buttons.
STEP_X = [268 + 96 * s for s in range(16)]
KNOB_ROWS = [472, 576, 680, 784, 888, 992]
BANK_X = [792 + 60 * k for k in range(16)]

# The synth row (knobs and switches at y 128 / 140), caption per control.
SYNTH = [
    ("knob", "knob.png", 536, 128, 2, "TUNE"),
    ("knob", "knob.png", 624, 128, 3, "GLIDE"),
    ("switch", "switch2orange.png", 708, 140, 4, "LEGATO"),
    ("switch", "switch3orange.png", 760, 128, 5, "OCT"),
    ("switch", "switch3orange.png", 816, 128, 6, "WAVE"),
    ("knob", "knob.png", 896, 128, 7, "CUTOFF"),
    ("knob", "knob.png", 995, 128, 8, "RESO"),
    ("knob", "knob.png", 1088, 128, 9, "ENV"),
    ("knob", "knob.png", 1184, 128, 10, "TRACK"),
    ("knob", "knob.png", 1280, 128, 11, "VELO"),
    ("switch", "switch2orange.png", 1376, 140, 12, "MULTI"),
    ("knob", "knob.png", 1424, 128, 13, "DECAY"),
    ("switch", "switch2orange.png", 1520, 140, 14, "GATE"),
    ("knob", "knob.png", 1568, 128, 15, "VELO"),
    ("knob", "knob.png", 1664, 128, 1, "VOLUME"),
]

# Synth groups after the first: heading, and the x of the rule on their left.
SYNTH_GROUPS = [("FILTER", 892), ("ENV", 1362), ("AMP", 1506)]
# Position captions of the three-way switches, top to bottom.
SWITCH3_POSITIONS = {5: ["4'", "8'", "16'"], 6: ["NOISE", "SQR", "SAW"]}

# The step rows' tool buttons and selectors at the left, top to bottom.
ROW_TOOLS = [
    ("tool", (32, 392, 188, 424), -2188, "SKIP"),
    ("tool", (32, 488, 188, 520), -2189, "PITCH"),
    ("tool", (32, 592, 188, 624), -2190, "OCTAVE"),
    ("tool", (32, 696, 188, 728), -2191, "VELOCITY"),
    ("tool", (32, 800, 188, 832), -2192, "GATE"),
    ("cc", (32, 904, 188, 936), 44, "CONTROL A"),
    ("cc", (32, 1008, 188, 1040), 45, "CONTROL B"),
    ("tool", (32, 1096, 188, 1128), -2193, "MUTE"),
]

RUN_MODES = ["FWD", "REV", "FWD-REV", "REV-FWD", "RANDOM"]


def places():
    """Every control of the layout, in the layout's order (step grid last)."""
    p = [
        box("version", (188, 120, 268, 144)),
        box("program_number", (80, 116, 128, 148)),
        box("program_name", (32, 196, 480, 228)),
        at("kick", "prev.png", 32, 110, -2096),
        at("kick", "next.png", 132, 110, -2097),
        box("options", (272, 110, 368, 150), -2098, "OPTIONS"),
        at("learn", "learn.png", 382, 108, -2099),
        at("switch", "switch2horiz.png", 792, 40, 0, "SYNTH"),
    ]
    for kind, bmp, x, y, param, cap in SYNTH:
        p.append(at(kind, bmp, x, y, param, cap))
    p.append(box("bank_mode", (448, 262, 618, 290), -2194))
    for k, x in enumerate(BANK_X):
        p.append(at("bank_button", "button.png", x - 24, 260, -2100 - k, str(k + 1)))
        p.append(at("chain", "button_chain.png", x - 18, 300, 16 + k))
        p.append(at("bank_led", "led.png", x, 340))
        p.append(at("bank_led_blue", "led_blue.png", x, 340))
    for kind, rect, param, cap in ROW_TOOLS:
        if kind == "cc":
            p.append(box(kind, rect, param, cap))
    p += [
        at("tempo", "knob_big.png", 40, 1192, 32, "TEMPO"),
        at("knob", "knob.png", 396, 1200, 35, "SWING"),
        at("play", "button_play.png", 508, 1196, -2180, "PLAY"),
        at("reset", "button_reset.png", 620, 1196, -2181, "RESET"),
        at("record", "button_record.png", 744, 1196, -2182, "REC"),
        at("big", "button_big.png", 836, 1202, 36, "RESTART"),
        at("big", "button_big.png", 900, 1202, 37, "LOOP"),
    ]
    for m, cap in enumerate(RUN_MODES):
        p.append(at("mode", "button_big.png", 988 + 64 * m, 1202, -2183 - m, cap))
    p += [
        at("big", "button_big.png", 1332, 1202, 39, "PLAY"),
        at("big", "button_big.png", 1396, 1202, 40, "STOP"),
        at("big", "button_big.png", 1460, 1202, 41, "TRANSP"),
        box("pivot", (1564, 1216, 1628, 1248), 42, "PIVOT"),
        box("channel", (1660, 1216, 1724, 1248), 43, "CHANNEL"),
    ]
    for kind, rect, param, cap in ROW_TOOLS:
        if kind == "tool":
            p.append(box(kind, rect, param, cap))
    for s, x in enumerate(STEP_X):
        p.append(box("step_number", (x - 40, 392, x, 420), 2292 + s, str(s + 1)))
        for row, y in enumerate(KNOB_ROWS):
            p.append(at("step_knob", "knob.png", x - 48, y, 46 + 256 * row + s))
        p.append(at("mute", "button_mute.png", x - 42, 1094, 1838 + s))
    for s, x in enumerate(STEP_X):
        p.append(at("step_led", "led.png", x - 24, 440))
        p.append(at("step_led_blue", "led_blue.png", x - 24, 440))
    return p


def knob_value_rect(pl):
    """The text box an IHMKnobControl prints its value into, under its bitmap."""
    l, t, r, b = pl.rect
    return (l - 8, b + 2, r + 8, b + 24)


def tempo_digit_rects(pl):
    """The tempo knob's hundreds, tens and units digit boxes (frame drawn at their top-left)."""
    l, t, r, b = pl.rect
    return [(r + d, t + 26, r + 92, t + 54) for d in (30, 50, 70)]


def step_digit_origins(pl):
    """Top-left of the tens frame, the units frame and the skip mark of a step number box."""
    l, t, r, b = pl.rect
    h = int((r - l) / 2)
    return (l + 2, t), (l + h, t), (l + 2 + h // 2, t)


def find(kind, param=None):
    return [p for p in places() if p.kind == kind and (param is None or p.param == param)]


def place_line(p):
    """A place as one line: kind, bitmap (- for none), l t r b, index (- for none)."""
    l, t, r, b = p.rect
    return f"{p.kind} {p.bitmap or '-'} {l} {t} {r} {b} {'-' if p.param is None else p.param}"


if __name__ == "__main__":
    # The table as text for the editor's test, which holds the attached controls to it:
    # "bitmap NAME FRAME_W FRAME_H FRAMES" lines, then a "place ..." line a control.
    for name, (fw, fh, frames) in BITMAPS.items():
        print("bitmap", name, fw, fh, frames)
    for p in places():
        print("place", place_line(p))
