#!/usr/bin/python3
"""Composes the editor as it will look, from the pictures in resources/editor and the table
of places: every control at its place in a typical state, with the texts the controls print
(same fonts, sizes and colours). Writes PREFIX-1.0.png (canvas size) and PREFIX-0.5.png (the
default window, 884 x 670).

  preview.py [--res DIR] [--out PREFIX]      default: resources/editor, /tmp/editor-preview"""
import argparse
import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import places as P  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
FONTS = {
    "Roboto-Regular.ttf": "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf",
    "RobotoCondensed-Light.ttf": "/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Light.ttf",
}
# The font atlas sizes a font by ascent - descent; the em is 2048 / 2400 of that for Roboto.
EM = 2048 / 2400
ASC, DESC = 1900 / 2400, -500 / 2400


class Canvas:
    def __init__(self, res):
        self.res = res
        self.img = Image.open(os.path.join(res, "back.jpg")).convert("RGBA")
        self.cache = {}

    def frame(self, name, value):
        """The frame of a value the way the instrument's controls choose it."""
        if name not in self.cache:
            self.cache[name] = Image.open(os.path.join(self.res, name)).convert("RGBA")
        fw, fh, n = P.BITMAPS[name]
        i = int((n - 1) * value + 0.5)
        i = min(max(i, 0), n - 1)
        return self.cache[name].crop((0, i * fh, fw, (i + 1) * fh))

    def put(self, name, x, y, value=0.0, index=None, dimmed=False):
        f = self.frame(name, value) if index is None else self.frame(name, index / (P.BITMAPS[name][2] - 1))
        if not dimmed:
            self.img.alpha_composite(f, (int(x), int(y)))
            return
        # the synth section switched off: its controls are added to the panel at weight 0.3
        box = (int(x), int(y), int(x) + f.width, int(y) + f.height)
        alpha = f.getchannel("A")
        premultiplied = ImageChops.multiply(f.convert("RGB"), Image.merge("RGB", [alpha] * 3))
        added = ImageChops.add(self.img.crop(box).convert("RGB"), premultiplied.point(lambda v: v * 0.3))
        self.img.paste(added.convert("RGBA"), box[:2])

    def text(self, s, rect, font="Roboto-Regular.ttf", size=28, rgba=(255, 255, 255, 192), align="center",
             valign="middle", clip=None):
        f = ImageFont.truetype(FONTS[font], round(size * EM))
        l, t, r, b = rect
        x = {"center": (l + r) / 2, "left": l, "right": r}[align]
        base = (t + b) / 2 + (ASC + DESC) / 2 * size if valign == "middle" else t + ASC * size
        layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        ImageDraw.Draw(layer).text((x, base), s, font=f, fill=rgba,
                                   anchor={"center": "ms", "left": "ls", "right": "rs"}[align])
        # drawing is clipped to the control's rectangle, as the canvas clips it
        clip = clip or rect
        box = tuple(int(round(v)) for v in clip)
        self.img.alpha_composite(layer.crop(box), box[:2])


VALUE_RGBA = (255, 255, 192, 160)
SELECT_RGBA = (255, 255, 255, 192)


def knob_text(c, p, s):
    l, t, r, b = P.knob_value_rect(p)
    c.text(s, (l, t, r, b), rgba=VALUE_RGBA, clip=(l, p.rect[1], r, b))


def compose(res, playing, synth_off=False):
    """Bank 1 shown; the sequencer plays step 3 of bank playing + 1."""
    c = Canvas(res)
    synth_values = {1: (0.8, "-6.0 dB"), 2: (0.5, "0 ct"), 3: (0.2, "40 ms"), 7: (0.62, "1.8 kHz"),
                    8: (0.35, "35 %"), 9: (0.7, "+24 st"), 10: (0.0, "0 %"), 11: (0.45, "45 %"),
                    13: (0.3, "300 ms"), 15: (1.0, "100 %"), 35: (0.5, "50 %"), 32: (0.12, "")}
    pitch = [0, 3, 7, 12, 0, -5, 5, 10, 0, 3, 7, 12, 15, 12, 7, 3]
    for p in P.places():
        k = p.kind
        if k == "version":
            c.text("v.1.2.1", p.rect, size=20, rgba=(255, 255, 255, 128), align="left")
        elif k == "program_number":
            c.text("00", p.rect, rgba=SELECT_RGBA)
        elif k == "program_name":
            c.text("Acid Walk", p.rect, rgba=SELECT_RGBA)
        elif k == "kick":
            c.put(p.bitmap, *p.rect[:2], 0)
        elif k == "learn":
            c.put(p.bitmap, *p.rect[:2], 0)
        elif k == "switch":
            v = {0: 0.0 if synth_off else 1.0, 4: 0.0, 5: 0.5, 6: 0.0, 12: 1.0, 14: 1.0}[p.param]
            c.put(p.bitmap, *p.rect[:2], v, dimmed=synth_off and p.param != 0)
        elif k == "knob":
            v, s = synth_values[p.param]
            c.put(p.bitmap, *p.rect[:2], v, dimmed=synth_off and p.param != 35)
            knob_text(c, p, s)
        elif k == "tempo":
            c.put(p.bitmap, *p.rect[:2], 0.12)
            for rect, d in zip(P.tempo_digit_rects(p), (1, 2, 0)):
                c.put("digits.png", rect[0], rect[1], index=d)
        elif k == "bank_mode":
            c.text("MANUAL SELECT", (p.rect[0], p.rect[1] + 2, p.rect[2], p.rect[3]), rgba=SELECT_RGBA, clip=p.rect)
        elif k == "bank_button":
            bank = -2100 - p.param
            on = bank == 0
            c.put(p.bitmap, *p.rect[:2], 1.0 if on else 0.0)
            l, t, r, b = p.rect
            c.text(p.caption, (l, t + (6 if on else 4), r, b), rgba=(0, 0, 0, 192), valign="top", clip=p.rect)
        elif k == "chain":
            c.put(p.bitmap, *p.rect[:2], 1.0 if p.param - 16 in (0, 1, 2) else 0.0)
        elif k == "bank_led":
            if p.rect[0] == P.BANK_X[playing]:
                c.put(p.bitmap, *p.rect[:2])
        elif k == "bank_led_blue":
            if p.rect[0] == P.BANK_X[playing] and playing != 0:
                c.put(p.bitmap, *p.rect[:2])
        elif k == "cc":
            l, t, r, b = p.rect
            c.text("Modulation" if p.param == 44 else "off", (l, t + 6, r, b - 4), "RobotoCondensed-Light.ttf", 24,
                   SELECT_RGBA, clip=p.rect)
        elif k in ("play", "record", "reset"):
            c.put(p.bitmap, *p.rect[:2], 1.0 if k == "play" else 0.0)
        elif k == "big":
            c.put(p.bitmap, *p.rect[:2], 1.0 if p.param in (37, 41) else 0.0)
        elif k == "mode":
            c.put(p.bitmap, *p.rect[:2], 1.0 if p.param == -2183 else 0.0)
        elif k == "pivot":
            c.text("C3", (p.rect[0], p.rect[1] + 1, p.rect[2], p.rect[3]), rgba=SELECT_RGBA, clip=p.rect)
        elif k == "channel":
            c.text("1", p.rect, rgba=SELECT_RGBA)
        elif k == "step_number":
            s = p.param - 2292
            tens, units, mark = P.step_digit_origins(p)
            if s == 6:
                c.put("digits.png", *mark, index=10)
            else:
                c.put("digits.png", *tens, index=(s + 1) // 10)
                c.put("digits.png", *units, index=(s + 1) % 10)
        elif k == "step_knob":
            row, s = divmod(p.param - 46, 256)
            vals = [((pitch[s] + 12) / 24, f"{pitch[s]:+d}" if pitch[s] else "0"),
                    (0.5 if s % 5 else 0.625, "0" if s % 5 else "+1"),
                    ((100 - 4 * s) / 127, str(100 - 4 * s)),
                    ([0.5, 0.25, 0.75, 1.0][s % 4], ["50 %", "25 %", "75 %", "Tie"][s % 4]),
                    (s / 15, str(round(127 * s / 15))),
                    (0.5, "64")][row]
            c.put(p.bitmap, *p.rect[:2], vals[0])
            knob_text(c, p, vals[1])
        elif k == "mute":
            c.put(p.bitmap, *p.rect[:2], 1.0 if p.param - 1838 in (5, 11) else 0.0)
        elif k == "step_led":
            if p.rect[0] == P.STEP_X[2] - 24 and playing == 0:
                c.put(p.bitmap, *p.rect[:2])
        elif k == "step_led_blue":
            if p.rect[0] == P.STEP_X[2] - 24 and playing != 0:
                c.put(p.bitmap, *p.rect[:2])
    return c.img


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--res", default=os.path.join(ROOT, "resources", "editor"))
    ap.add_argument("--out", default="/tmp/editor-preview")
    ap.add_argument("--playing-bank", type=int, default=1, help="1..16; other than 1 lights the blue LEDs")
    ap.add_argument("--synth-off", action="store_true", help="the synth switched off: its controls dimmed")
    a = ap.parse_args()
    img = compose(a.res, a.playing_bank - 1, a.synth_off).convert("RGB")
    img.save(a.out + "-1.0.png")
    img.resize((P.W // 2, P.H // 2), Image.LANCZOS).save(a.out + "-0.5.png")
    print(a.out + "-1.0.png", a.out + "-0.5.png")
    return 0


if __name__ == "__main__":
    sys.exit(main())
