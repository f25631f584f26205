#!/usr/bin/python3
"""Draws Tonelathe's default skin: every image the panel controls ask for,
with its transparency mask and descriptor, and the skin's font categories.

The look: a dark instrument panel, graphite controls, amber value
indicators. Everything is drawn here from geometric shapes; nothing is taken
from elsewhere. Needs Pillow (python3-pil). Run it again after a change and
commit what it writes:

    /usr/bin/python3 tools/art/make_default_skin.py [FOLDER]

FOLDER defaults to examples/skins/default. Each image NAME gets NAME.bmp
(24-bit colours), NAME_mask.bmp when it has transparency (grey: white
clear, black opaque) and NAME.txt (its descriptor) when it has one.
"""

import math
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFilter

SS = 4  # supersampling factor for smooth edges

# Palette (RGB).
PANEL = (27, 30, 35)
GROOVE = (14, 16, 19)
TRACK = (46, 50, 58)
AMBER = (255, 164, 38)
AMBER_DIM = (120, 78, 22)
LIGHT = (236, 238, 240)
LINE = (78, 86, 100)
TEXT = (201, 206, 214)


# --- helpers ------------------------------------------------------------------

def canvas(w, h):
    """A supersampled transparent RGBA canvas and its drawing context."""
    im = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    return im, ImageDraw.Draw(im)


def shrink(im, w, h):
    """Back to the target size, averaging with premultiplied alpha."""
    return im.convert("RGBa").resize((w, h), Image.LANCZOS).convert("RGBA")


def s(v):
    return v * SS


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def vertical_gradient(w, h, top, bottom):
    g = Image.new("RGBA", (w, h))
    px = g.load()
    for y in range(h):
        c = mix(top, bottom, y / max(h - 1, 1))
        for x in range(w):
            px[x, y] = c + (255,)
    return g


def paste_masked(dst, src, mask):
    """Pastes src onto dst where mask (L) allows."""
    dst.alpha_composite(Image.composite(src, Image.new("RGBA", src.size, (0, 0, 0, 0)), mask))


def ellipse_mask(size, box):
    m = Image.new("L", size, 0)
    ImageDraw.Draw(m).ellipse(box, fill=255)
    return m


def rounded_mask(size, box, radius):
    m = Image.new("L", size, 0)
    ImageDraw.Draw(m).rounded_rectangle(box, radius=radius, fill=255)
    return m


def glow(size, centre, radius, colour, strength):
    """A soft round light."""
    g = Image.new("RGBA", size, (0, 0, 0, 0))
    d = ImageDraw.Draw(g)
    cx, cy = centre
    d.ellipse((cx - radius, cy - radius, cx + radius, cy + radius), fill=colour + (int(255 * strength),))
    return g.filter(ImageFilter.GaussianBlur(radius * 0.6))


def stack(frames):
    """Frames one above the other."""
    w, h = frames[0].size
    out = Image.new("RGBA", (w, h * len(frames)), (0, 0, 0, 0))
    for i, f in enumerate(frames):
        out.paste(f, (0, i * h))
    return out


# --- the parts ----------------------------------------------------------------

def knob_body(d, im, cx, cy, r):
    """A graphite knob cap with a soft drop shadow and a lit rim."""
    size = im.size
    shadow = Image.new("RGBA", size, (0, 0, 0, 0))
    ImageDraw.Draw(shadow).ellipse((cx - r, cy - r + s(1.5), cx + r, cy + r + s(1.5)), fill=(0, 0, 0, 170))
    im.alpha_composite(shadow.filter(ImageFilter.GaussianBlur(s(1.2))))
    body = vertical_gradient(size[0], size[1], (92, 98, 108), (30, 33, 38))
    paste_masked(im, body, ellipse_mask(size, (cx - r, cy - r, cx + r, cy + r)))
    inner = r * 0.86
    face = vertical_gradient(size[0], size[1], (62, 67, 76), (38, 41, 47))
    paste_masked(im, face, ellipse_mask(size, (cx - inner, cy - inner, cx + inner, cy + inner)))


def knob_frame(size, value, ring):
    """One frame of a value knob: track, amber arc, cap and pointer."""
    im, d = canvas(size, size)
    c = s(size) / 2
    outer = s(size) / 2 - s(0.75)
    width = s(ring)
    start, sweep = 135, 270
    box = (c - outer, c - outer, c + outer, c + outer)
    d.arc(box, start, start + sweep, fill=TRACK + (255,), width=int(width))
    if value > 0.002:
        lit = Image.new("RGBA", im.size, (0, 0, 0, 0))
        ImageDraw.Draw(lit).arc(box, start, start + sweep * value, fill=AMBER + (255,), width=int(width))
        im.alpha_composite(lit.filter(ImageFilter.GaussianBlur(s(0.8))))
        im.alpha_composite(lit)
    r = outer - width - s(1.5)
    knob_body(d, im, c, c, r)
    a = math.radians(start + sweep * value)
    x0, y0 = c + math.cos(a) * r * 0.22, c + math.sin(a) * r * 0.22
    x1, y1 = c + math.cos(a) * r * 0.78, c + math.sin(a) * r * 0.78
    ImageDraw.Draw(im).line((x0, y0, x1, y1), fill=LIGHT + (255,), width=int(s(max(1.6, size / 20))))
    return shrink(im, size, size)


def switch_frame(size, angle):
    """A rotary selector: a fluted cap with a notch, pointing at angle
    (radians, 0 to the right, clockwise)."""
    im, d = canvas(size, size)
    c = s(size) / 2
    r = s(size) / 2 - s(2)
    knob_body(d, im, c, c, r)
    dd = ImageDraw.Draw(im)
    for k in range(12):  # flutes round the rim
        a = angle + k * math.pi / 6
        x0, y0 = c + math.cos(a) * r * 0.9, c + math.sin(a) * r * 0.9
        x1, y1 = c + math.cos(a) * r * 0.99, c + math.sin(a) * r * 0.99
        dd.line((x0, y0, x1, y1), fill=(20, 22, 26, 200), width=int(s(1)))
    x0, y0 = c + math.cos(angle) * r * 0.15, c + math.sin(angle) * r * 0.15
    x1, y1 = c + math.cos(angle) * r * 0.82, c + math.sin(angle) * r * 0.82
    dd.line((x0, y0, x1, y1), fill=AMBER + (255,), width=int(s(2.2)))
    dd.ellipse((x1 - s(1.6), y1 - s(1.6), x1 + s(1.6), y1 + s(1.6)), fill=AMBER + (255,))
    return shrink(im, size, size)


def button_frame(w, h, on, label=None):
    """A rectangular push button; lit means on."""
    im, d = canvas(w, h)
    rad = s(3)
    body = vertical_gradient(s(w), s(h), (74, 79, 89) if not on else (64, 68, 77), (36, 39, 45) if not on else (30, 32, 37))
    shadow = Image.new("RGBA", im.size, (0, 0, 0, 0))
    ImageDraw.Draw(shadow).rounded_rectangle((s(1), s(1.8), s(w) - s(1), s(h) - s(0.2)), radius=rad, fill=(0, 0, 0, 180))
    im.alpha_composite(shadow.filter(ImageFilter.GaussianBlur(s(0.8))))
    paste_masked(im, body, rounded_mask(im.size, (s(1), s(1), s(w) - s(1), s(h) - s(1.5)), rad))
    d = ImageDraw.Draw(im)
    d.rounded_rectangle((s(1), s(1), s(w) - s(1), s(h) - s(1.5)), radius=rad, outline=(16, 18, 21, 255), width=int(s(0.8)))
    # the light strip across the middle
    lx0, lx1 = s(w) * 0.3, s(w) * 0.7
    ly = s(h) / 2 - s(0.5)
    if on:
        g = Image.new("RGBA", im.size, (0, 0, 0, 0))
        ImageDraw.Draw(g).rounded_rectangle((lx0, ly - s(1.3), lx1, ly + s(1.3)), radius=s(1.3), fill=AMBER + (255,))
        im.alpha_composite(g.filter(ImageFilter.GaussianBlur(s(1.5))))
        im.alpha_composite(g)
    else:
        d.rounded_rectangle((lx0, ly - s(1.1), lx1, ly + s(1.1)), radius=s(1.1), fill=(22, 24, 28, 255))
    return shrink(im, w, h)


def small_button_frame(size, on, shape=None):
    """A small square key; shape draws a symbol (arrow) on it."""
    im, d = canvas(size, size)
    rad = s(3)
    top, bottom = ((70, 75, 85), (34, 37, 43)) if not on else ((52, 56, 64), (28, 30, 35))
    shadow = Image.new("RGBA", im.size, (0, 0, 0, 0))
    ImageDraw.Draw(shadow).rounded_rectangle((s(1), s(1.8), s(size) - s(1), s(size) - s(0.2)), radius=rad, fill=(0, 0, 0, 180))
    im.alpha_composite(shadow.filter(ImageFilter.GaussianBlur(s(0.8))))
    paste_masked(im, vertical_gradient(s(size), s(size), top, bottom),
                 rounded_mask(im.size, (s(1), s(1), s(size) - s(1), s(size) - s(1.5)), rad))
    d = ImageDraw.Draw(im)
    d.rounded_rectangle((s(1), s(1), s(size) - s(1), s(size) - s(1.5)), radius=rad, outline=(16, 18, 21, 255), width=int(s(0.8)))
    colour = AMBER if on else LIGHT
    c = s(size) / 2
    k = s(size) * 0.2
    if shape == "left":
        pts = [(c + k * 0.6, c - k), (c + k * 0.6, c + k), (c - k * 0.8, c)]
    elif shape == "right":
        pts = [(c - k * 0.6, c - k), (c - k * 0.6, c + k), (c + k * 0.8, c)]
    elif shape == "down":
        pts = [(c - k, c - k * 0.5), (c + k, c - k * 0.5), (c, c + k * 0.8)]
    else:
        pts = None
    if pts:
        d.polygon(pts, fill=colour + (255,))
    else:
        # a square lamp in the middle
        g = Image.new("RGBA", im.size, (0, 0, 0, 0))
        lamp = (c - k, c - k - s(0.5), c + k, c + k - s(0.5))
        ImageDraw.Draw(g).rounded_rectangle(lamp, radius=s(1.5), fill=(AMBER if on else (24, 26, 30)) + (255,))
        if on:
            im.alpha_composite(g.filter(ImageFilter.GaussianBlur(s(1.5))))
        im.alpha_composite(g)
    return shrink(im, size, size)


def led_frame(size, on):
    im, d = canvas(size, size)
    c = s(size) / 2
    r = s(size) / 2 - s(4)
    if on:
        im.alpha_composite(glow(im.size, (c, c), r * 1.15, AMBER, 0.7))
    d = ImageDraw.Draw(im)
    d.ellipse((c - r - s(1), c - r - s(1), c + r + s(1), c + r + s(1)), fill=(12, 13, 16, 255))
    body = (255, 176, 56) if on else (70, 46, 16)
    d.ellipse((c - r, c - r, c + r, c + r), fill=body + (255,))
    hi = (255, 240, 200) if on else (120, 92, 52)
    d.ellipse((c - r * 0.55, c - r * 0.65, c + r * 0.05, c - r * 0.05), fill=hi + (200 if on else 150,))
    return shrink(im, size, size)


def bar_graph(w, h, segments, pitch):
    """Two frames: every segment lit (above) and unlit (below)."""
    frames = []
    for lit in (True, False):
        im, d = canvas(w, h)
        d.rectangle((0, 0, s(w), s(h)), fill=GROOVE + (255,))
        for k in range(segments):
            y1 = s(h) - s(k * pitch) - s(1)
            y0 = y1 - s(pitch - 2)
            t = k / max(segments - 1, 1)
            colour = mix((90, 200, 110), AMBER, min(t * 1.4, 1)) if t < 0.8 else (255, 80, 50)
            if not lit:
                colour = mix(colour, GROOVE, 0.78)
            d.rounded_rectangle((s(2), y0, s(w) - s(2), y1), radius=s(1), fill=colour + (255,))
        frames.append(shrink(im, w, h))
    return stack(frames)


def slider(length, thick, handle_len, horizontal):
    """A groove with scale marks, and its handle beside (horizontal) or below
    (vertical) the groove's frame."""
    if horizontal:
        w, h = length, thick
    else:
        w, h = thick, length
    im, d = canvas(w, h)
    inset = handle_len / 2
    if horizontal:
        box = (s(inset), s(h / 2 - 2.5), s(w - inset), s(h / 2 + 2.5))
    else:
        box = (s(w / 2 - 2.5), s(inset), s(w / 2 + 2.5), s(h - inset))
    d.rounded_rectangle(box, radius=s(2.5), fill=GROOVE + (255,), outline=(60, 66, 76, 255), width=int(s(0.7)))
    for k in range(11):
        t = inset + (length - 2 * inset) * k / 10
        major = k % 5 == 0
        if horizontal:
            d.line((s(t), s(1), s(t), s(3 if major else 2.2)), fill=(110, 118, 130, 255), width=int(s(0.8)))
            d.line((s(t), s(h - 1), s(t), s(h - (3 if major else 2.2))), fill=(110, 118, 130, 255), width=int(s(0.8)))
        else:
            d.line((s(1), s(t), s(3 if major else 2.2), s(t)), fill=(110, 118, 130, 255), width=int(s(0.8)))
            d.line((s(w - 1), s(t), s(w - (3 if major else 2.2)), s(t)), fill=(110, 118, 130, 255), width=int(s(0.8)))
    track = shrink(im, w, h)

    # the handle: a graphite cap with an amber index line
    hw, hh = (handle_len, thick - 2) if horizontal else (thick - 2, handle_len)
    him, hd = canvas(hw, hh)
    shadow = Image.new("RGBA", him.size, (0, 0, 0, 0))
    ImageDraw.Draw(shadow).rounded_rectangle((s(1), s(1.5), s(hw) - s(1), s(hh) - s(0.2)), radius=s(2.5), fill=(0, 0, 0, 190))
    him.alpha_composite(shadow.filter(ImageFilter.GaussianBlur(s(0.8))))
    paste_masked(him, vertical_gradient(s(hw), s(hh), (110, 116, 126), (44, 47, 54)),
                 rounded_mask(him.size, (s(1), s(1), s(hw) - s(1), s(hh) - s(1.2)), s(2.5)))
    hd = ImageDraw.Draw(him)
    hd.rounded_rectangle((s(1), s(1), s(hw) - s(1), s(hh) - s(1.2)), radius=s(2.5), outline=(16, 18, 21, 255), width=int(s(0.8)))
    if horizontal:
        hd.line((s(hw) / 2, s(3), s(hw) / 2, s(hh) - s(3.5)), fill=AMBER + (255,), width=int(s(1.6)))
    else:
        hd.line((s(3), s(hh) / 2, s(hw) - s(3), s(hh) / 2), fill=AMBER + (255,), width=int(s(1.6)))
    handle = shrink(him, hw, hh)

    if horizontal:
        out = Image.new("RGBA", (w + hw, h), (0, 0, 0, 0))
        out.paste(track, (0, 0))
        out.paste(handle, (w, 1))
        desc = ["type slider", "orientation h", f"frame_size {w}, {h}",
                f"handle_rect {w}, 1, {w + hw}, {1 + hh}", f"handle_range 0, {w - hw}",
                "; the handle's left edge runs from 0 to the track's length less the handle's"]
    else:
        out = Image.new("RGBA", (w, h + hh), (0, 0, 0, 0))
        out.paste(track, (0, 0))
        out.paste(handle, (1, h))
        desc = ["type slider", "orientation v", f"frame_size {w}, {h}",
                f"handle_rect 1, {h}, {1 + hw}, {h + hh}", f"handle_range 0, {h - hh}",
                "; the handle's top runs from 0 (full) to the track's length less the handle's (empty)"]
    return out, desc


def lines_image(W, T, E):
    """The panel group frame: corners in a W by W frame, a horizontal line
    (with E-pixel ends) below it and a vertical one right of it, T thick."""
    size = W + T
    im, d = canvas(size, size)
    col = LINE + (255,)
    rad = s(W / 2 - 2)
    # corners: a rounded rectangle whose lines lie on the frame's outer edge
    d.rounded_rectangle((0, 0, s(W) - 1, s(W) - 1), radius=rad, outline=col, width=int(s(T)))
    # blank the middle row and column, which separate the corners
    d.rectangle((s(W // 2), 0, s(W // 2 + 1) - 1, s(W)), fill=(0, 0, 0, 0))
    d.rectangle((0, s(W // 2), s(W), s(W // 2 + 1) - 1), fill=(0, 0, 0, 0))
    # the horizontal strip: rounded ends of E pixels
    d.rounded_rectangle((s(0.5), s(W), s(W) - s(0.5), s(W + T) - 1), radius=s(T / 2), fill=col)
    d.rounded_rectangle((s(W), s(0.5), s(W + T) - 1, s(W) - s(0.5)), radius=s(T / 2), fill=col)
    out = shrink(im, size, size)
    desc = ["; a panel group's frame: corners in the first frame, line pieces beside it",
            f"frame_size {W}, {W}", f"line_end_length {E}"]
    return out, desc


def background(size):
    """A tileable dark panel surface: fine grain and faint horizontal brushing."""
    rnd = random.Random(1703)
    base = Image.new("RGB", (size, size), PANEL)
    noise = Image.new("L", (size, size))
    px = noise.load()
    for y in range(size):
        for x in range(size):
            px[x, y] = 128 + rnd.randint(-22, 22)
    # brushing: each pixel the mean of a run of its row, wrapping round
    brushed = Image.new("L", (size, size))
    bpx = brushed.load()
    run = 14
    for y in range(size):
        row = [px[x, y] for x in range(size)]
        for x in range(size):
            bpx[x, y] = int(sum(row[(x + k) % size] for k in range(-run, run + 1)) / (2 * run + 1))
    out = base.load()
    bp = brushed.load()
    npx = noise.load()
    for y in range(size):
        for x in range(size):
            v = (bp[x, y] - 128) * 0.75 + (npx[x, y] - 128) * 0.08
            out[x, y] = tuple(max(0, min(255, int(round(c + v)))) for c in PANEL)
    return base.convert("RGBA")


def tint_circle(size):
    """A grey disc for tinting: coverage is the grey level."""
    im = Image.new("L", (s(size), s(size)), 0)
    d = ImageDraw.Draw(im)
    c = s(size) / 2
    r = s(size) / 2 - s(1)
    for k in range(40, 0, -1):  # bright towards the upper left
        t = k / 40
        rr = r * t
        v = int(255 * (0.72 + 0.28 * (1 - t)))
        off = (1 - t) * r * 0.25
        d.ellipse((c - rr - off, c - rr - off, c + rr - off, c + rr - off), fill=v)
    mask = Image.new("L", im.size, 0)
    ImageDraw.Draw(mask).ellipse((c - r, c - r, c + r, c + r), fill=255)
    im = Image.composite(im, Image.new("L", im.size, 0), mask)
    return im.resize((size, size), Image.LANCZOS).convert("RGBA")


# --- files ----------------------------------------------------------------------

def write(folder, name, image, descriptor=None, masked=True):
    if masked:
        # Colours as they are where anything shows; the mask carries the
        # transparency (its red is 255 less the opacity).
        alpha = image.split()[3]
        rgb = Image.composite(image.convert("RGB"), Image.new("RGB", image.size, (0, 0, 0)),
                              alpha.point(lambda a: 255 if a else 0))
        mask = alpha.point(lambda a: 255 - a)
        Image.merge("RGB", (mask, mask, mask)).save(os.path.join(folder, name + "_mask.bmp"))
    else:
        rgb = image.convert("RGB")
    rgb.save(os.path.join(folder, name + ".bmp"))
    if descriptor:
        with open(os.path.join(folder, name + ".txt"), "w", newline="\r\n") as f:
            f.write("\n".join(descriptor) + "\n")


def colorref(rgb):
    """The "#" form of global.txt: the number is the colour value 0x00BBGGRR."""
    r, g, b = rgb
    return "#%02X%02X%02X" % (b, g, r)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "examples",
                                                                    "skins", "default")
    os.makedirs(folder, exist_ok=True)
    for f in os.listdir(folder):
        if f.endswith((".bmp", ".txt")):
            os.remove(os.path.join(folder, f))

    write(folder, "background", background(128), ["; a tile; the panel is covered with it"], masked=False)

    for name, size, ring, frames in (("knob_sm", 32, 3, 64), ("knob_med", 48, 4, 64)):
        strip = stack([knob_frame(size, k / (frames - 1), ring) for k in range(frames)])
        write(folder, name, strip, ["type knob", f"frame_size {size}, {size}",
                                    f"; {frames} frames from empty to full"])

    n = 64
    strip = stack([switch_frame(40, 2 * math.pi * k / n) for k in range(n)])
    write(folder, "switch_rotary", strip, ["type knob", "frame_size 40, 40",
                                           f"; {n} frames turn the pointer once round, starting at the right"])

    image, desc = slider(104, 24, 14, True)
    write(folder, "hslider_med", image, desc)
    image, desc = slider(104, 24, 14, False)
    write(folder, "vslider_med", image, desc)

    write(folder, "button", stack([button_frame(40, 22, False), button_frame(40, 22, True)]),
          ["type knob", "mouse_response c", "frame_size 40, 22", "; off, then on"])
    write(folder, "button_sm", stack([small_button_frame(18, False), small_button_frame(18, True)]),
          ["type knob", "mouse_response c", "frame_size 18, 18", "; off, then on"])
    for name, shape in (("arrow_left", "left"), ("arrow_right", "right"), ("drop_down", "down")):
        write(folder, name, stack([small_button_frame(18, False, shape), small_button_frame(18, True, shape)]),
              ["type knob", "mouse_response c", "frame_size 18, 18", "; up, then pressed"])

    write(folder, "led", stack([led_frame(16, False), led_frame(16, True)]),
          ["type knob", "frame_size 16, 16", "; off, then lit"])

    write(folder, "bar_graph1", bar_graph(12, 80, 10, 8),
          ["type bargraph", "frame_size 12, 80", "segment_count 9", "segment 1, 8",
           "; lit frame above the unlit one; ten segments of 8 pixels"])

    write(folder, "circle_tint", tint_circle(24), ["type knob", "; a grey shape: its grey level is the tint's coverage"],
          masked=False)

    image, desc = lines_image(21, 2, 4)
    write(folder, "lines", image, desc)

    fonts = [
        ("control_label", "DejaVu Sans", 11, TEXT),
        ("module_title", "DejaVu Sans Bold", 11, LIGHT),
        ("control_edit", "DejaVu Sans Mono", 11, AMBER),
        ("switch_label", "DejaVu Sans", 10, TEXT),
        ("selector_text", "DejaVu Sans", 11, LIGHT),
        ("panel_group", "DejaVu Sans Bold", 11, AMBER),
        ("tabbox", "DejaVu Sans Bold", 11, TEXT),
        ("plug", "DejaVu Sans", 10, TEXT),
        ("tty", "DejaVu Sans Mono", 10, (140, 230, 160)),
    ]
    with open(os.path.join(folder, "global.txt"), "w", newline="\r\n") as f:
        f.write("; Font categories of the default skin\n")
        for category, face, size, colour in fonts:
            f.write(f"\nFONT_CATEGORY {category}\n")
            f.write(f"font-family \"{face}\", sans-serif\n")
            f.write(f"font-size {size}\n")
            f.write(f"font-color {colorref(colour)}\n")
    print("wrote", os.path.abspath(folder))


if __name__ == "__main__":
    main()
