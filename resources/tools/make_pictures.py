#!/usr/bin/env python3
"""Draws the default skin's pictures and writes them as PNG files.

Every picture is drawn from shapes given by signed distance (negative inside), so edges are
smooth at any size without supersampling. The files come out the same byte for byte on every
run: fixed compression level, no time stamps, no text chunks.

    make_pictures.py OUTPUT_FOLDER
writes the pictures under OUTPUT_FOLDER with their paths in the profile archive
("default/skins/default/widget/...").
"""

import math
import os
import struct
import sys
import zlib

SKIN = "default/skins/default/widget"


# --- canvas ----------------------------------------------------------------------------------

class Canvas:
    """A straight-alpha RGBA picture; shapes are composited over it with source-over."""

    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.pixels = [list(fill) for _ in range(width * height)]

    def blend(self, x, y, colour, coverage):
        if coverage <= 0.0 or not (0 <= x < self.width and 0 <= y < self.height):
            return
        r, g, b, a = colour
        sa = a / 255.0 * min(coverage, 1.0)
        if sa <= 0.0:
            return
        dst = self.pixels[y * self.width + x]
        da = dst[3] / 255.0
        oa = sa + da * (1.0 - sa)
        for i, c in enumerate((r, g, b)):
            dst[i] = int(round((c * sa + dst[i] * da * (1.0 - sa)) / oa))
        dst[3] = int(round(oa * 255.0))

    def shape(self, distance, colour, box=None):
        """Composites the shape whose signed distance at a pixel centre is distance(x, y)."""
        x0, y0, x1, y1 = box if box else (0, 0, self.width, self.height)
        for y in range(max(0, int(y0)), min(self.height, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.width, int(math.ceil(x1)))):
                d = distance(x + 0.5, y + 0.5)
                if d < 0.5:
                    self.blend(x, y, colour, 0.5 - d)

    def fill_rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.blend(x, y, colour, 1.0)

    def gradient(self, x0, y0, x1, y1, top, bottom):
        for y in range(y0, y1):
            t = (y - y0) / max(1, y1 - y0 - 1)
            colour = tuple(int(round(a + (b - a) * t)) for a, b in zip(top, bottom))
            for x in range(x0, x1):
                self.blend(x, y, colour, 1.0)

    def paste(self, other, left, top, alpha=1.0):
        for y in range(other.height):
            for x in range(other.width):
                r, g, b, a = other.pixels[y * other.width + x]
                self.blend(left + x, top + y, (r, g, b, a), alpha)

    def png(self):
        rows = bytearray()
        for y in range(self.height):
            rows.append(0)  # no filter
            for p in self.pixels[y * self.width:(y + 1) * self.width]:
                rows.extend(p)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


# --- distances -------------------------------------------------------------------------------

def rounded_box(cx, cy, hw, hh, radius):
    def d(x, y):
        qx = abs(x - cx) - hw + radius
        qy = abs(y - cy) - hh + radius
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius
    return d


def outline(distance, width):
    return lambda x, y: abs(distance(x, y)) - width / 2.0


def circle(cx, cy, radius):
    return lambda x, y: math.hypot(x - cx, y - cy) - radius


def segment(ax, ay, bx, by, width):
    def d(x, y):
        px, py = x - ax, y - ay
        vx, vy = bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * t, py - vy * t) - width / 2.0
    return d


def polygon(points):
    """A convex polygon, points in clockwise order on screen."""
    def d(x, y):
        worst = -1e9
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            ex, ey = bx - ax, by - ay
            length = math.hypot(ex, ey)
            # Outward normal of a clockwise edge in screen coordinates.
            worst = max(worst, ((x - ax) * ey - (y - ay) * ex) / length)
        return worst
    return d


def arc(cx, cy, radius, width, start, end):
    """A ring piece from angle start to end (degrees, clockwise on screen from the right)."""
    ring = outline(circle(cx, cy, radius), width)
    a0, a1 = math.radians(start), math.radians(end)
    ends = [(cx + radius * math.cos(a), cy + radius * math.sin(a)) for a in (a0, a1)]

    def d(x, y):
        angle = math.atan2(y - cy, x - cx) % (2 * math.pi)
        lo, hi = a0 % (2 * math.pi), a1 % (2 * math.pi)
        inside = lo <= angle <= hi if lo <= hi else angle >= lo or angle <= hi
        if inside:
            return ring(x, y)
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2.0
    return d


def arc_arrow_head(cx, cy, radius, angle, length, half_width):
    """A head over the clockwise end of an arc at angle (degrees), pointing on along the circle."""
    a = math.radians(angle)
    end_x, end_y = cx + radius * math.cos(a), cy + radius * math.sin(a)
    heading = angle + 90.0  # the tangent of a clockwise turn on screen
    h = math.radians(heading)
    ahead = length * 0.6
    return [arrow_head(end_x + math.cos(h) * ahead, end_y + math.sin(h) * ahead, heading, length, half_width)]


def union(*distances):
    return lambda x, y: min(d(x, y) for d in distances)


def arrow_head(tip_x, tip_y, angle, length, half_width):
    """A triangle pointing along angle (degrees) with its tip at (tip_x, tip_y)."""
    a = math.radians(angle)
    ux, uy = math.cos(a), math.sin(a)
    bx, by = tip_x - ux * length, tip_y - uy * length
    left = (bx + uy * half_width, by - ux * half_width)
    right = (bx - uy * half_width, by + ux * half_width)
    points = [(tip_x, tip_y), right, left]
    # Order the corners clockwise on screen.
    area = sum(p[0] * q[1] - q[0] * p[1] for p, q in zip(points, points[1:] + points[:1]))
    return polygon(points if area > 0 else points[::-1])


# --- colours ---------------------------------------------------------------------------------

ACCENT = (38, 110, 200, 255)
ACCENT_DARK = (26, 84, 160, 255)
FRAME = (222, 226, 232, 255)
FRAME_INACTIVE = (238, 240, 243, 255)
GLYPH = (40, 44, 52, 255)
GLYPH_INACTIVE = (150, 154, 160, 255)
WHITE = (255, 255, 255, 255)
LINE = (190, 196, 204, 255)


# --- pictures --------------------------------------------------------------------------------

def window_shadow():
    # 64 x 64; corners of 25 pixels. The shadow window stands 17 pixels out from the main
    # window on every side, so the main window's edge lies 17 pixels in.
    size, inset = 64, 17
    c = Canvas(size, size)
    for y in range(size):
        for x in range(size):
            dx = max(inset - (x + 0.5), (x + 0.5) - (size - inset), 0.0)
            dy = max(inset - (y + 0.5), (y + 0.5) - (size - inset), 0.0)
            d = math.hypot(dx, dy)
            if 0.0 < d < inset:
                t = 1.0 - d / inset
                c.pixels[y * size + x] = [0, 0, 0, int(round(72 * t * t))]
    return c


def nine_grid_box(width, height, fill, border, radius=2):
    c = Canvas(width, height)
    box = rounded_box(width / 2, height / 2, width / 2, height / 2, radius)
    c.shape(box, border)
    c.shape(rounded_box(width / 2, height / 2, width / 2 - 1, height / 2 - 1, max(0, radius - 1)), fill)
    return c


def check_box(checked):
    c = Canvas(16, 16)
    c.shape(rounded_box(8, 8, 6.5, 6.5, 2), ACCENT if checked else (118, 124, 132, 255))
    c.shape(rounded_box(8, 8, 5.5, 5.5, 1.5), ACCENT if checked else WHITE)
    if checked:
        c.shape(union(segment(4.8, 8.2, 7.0, 10.6, 1.8), segment(7.0, 10.6, 11.4, 5.4, 1.8)), WHITE)
    return c


def check_mark(overlay):
    c = Canvas(16, 16)
    if overlay:
        # Over an item's own icon: a small mark with a light rim in the lower right corner.
        mark = union(segment(8.5, 11.5, 10.5, 13.5, 1.6), segment(10.5, 13.5, 14.5, 8.5, 1.6))
        c.shape(outline(mark, 2.5), WHITE)
        c.shape(mark, GLYPH)
    else:
        c.shape(union(segment(3.5, 8.5, 6.5, 11.5, 1.8), segment(6.5, 11.5, 12.5, 4.5, 1.8)), GLYPH)
    return c


def radio_mark():
    c = Canvas(16, 16)
    c.shape(circle(8, 8, 3.5), GLYPH)
    return c


def caption_bar(active):
    c = Canvas(8, 32)
    top, bottom = ((232, 235, 240, 255), FRAME) if active else ((244, 245, 247, 255), FRAME_INACTIVE)
    c.gradient(0, 0, 8, 32, top, bottom)
    return c


def glyph_min(cx, cy, colour):
    return (segment(cx - 5, cy, cx + 5, cy, 1.2), colour)


def glyph_max(cx, cy, colour):
    return (outline(rounded_box(cx, cy, 5, 5, 0.5), 1.2), colour)


def glyph_restore(cx, cy, colour):
    front = outline(rounded_box(cx - 1.5, cy + 1.5, 4, 4, 0.5), 1.2)
    back = union(segment(cx - 1.5, cy - 4.5, cx + 5.5, cy - 4.5, 1.2),
                 segment(cx + 5.5, cy - 4.5, cx + 5.5, cy + 2.5, 1.2))
    return (union(front, back), colour)


def glyph_close(cx, cy, colour):
    return (union(segment(cx - 5, cy - 5, cx + 5, cy + 5, 1.3), segment(cx - 5, cy + 5, cx + 5, cy - 5, 1.3)), colour)


def caption_buttons():
    # Columns: minimise, maximise, restore, close, each 46 x 30. Rows: normal, hover, press,
    # inactive window.
    w, h = 46, 30
    c = Canvas(w * 4, h * 4)
    glyphs = [glyph_min, glyph_max, glyph_restore, glyph_close]
    for column, glyph in enumerate(glyphs):
        close = column == 3
        for row in range(4):
            x0, y0 = column * w, row * h
            if row == 1:
                c.fill_rect(x0, y0, x0 + w, y0 + h, (196, 43, 28, 255) if close else (0, 0, 0, 26))
            elif row == 2:
                c.fill_rect(x0, y0, x0 + w, y0 + h, (160, 30, 20, 255) if close else (0, 0, 0, 46))
            colour = GLYPH_INACTIVE if row == 3 else (WHITE if close and row in (1, 2) else GLYPH)
            distance, colour = glyph(x0 + w / 2, y0 + h / 2, colour)
            c.shape(distance, colour, (x0, y0, x0 + w, y0 + h))
    return c


def title_icon():
    c = Canvas(16, 16)
    c.shape(circle(8, 8, 7), ACCENT)
    c.shape(outline(circle(8, 8, 4.2), 1.4), WHITE)
    c.shape(segment(8, 1.8, 8, 14.2, 1.4), WHITE)
    return c


def title_menu_button():
    # Three bars; columns normal, hover, press, inactive window; each 36 x 30.
    w, h = 36, 30
    c = Canvas(w * 4, h)
    for column in range(4):
        x0 = column * w
        if column == 1:
            c.fill_rect(x0, 0, x0 + w, h, (0, 0, 0, 26))
        elif column == 2:
            c.fill_rect(x0, 0, x0 + w, h, (0, 0, 0, 46))
        colour = GLYPH_INACTIVE if column == 3 else GLYPH
        cx = x0 + w / 2
        bars = union(*(segment(cx - 6, 15 + dy, cx + 6, 15 + dy, 1.4) for dy in (-4, 0, 4)))
        c.shape(bars, colour, (x0, 0, x0 + w, h))
    return c


def window_frame():
    # Drawn as a window: a one-pixel border around a centre that the background colour fills.
    c = Canvas(3, 3, LINE)
    c.pixels[4] = list(WHITE)
    return c


def rebar():
    c = Canvas(8, 36)
    c.gradient(0, 0, 8, 36, (250, 251, 252, 255), (242, 244, 247, 255))
    return c


def solid(width, height, colour):
    return Canvas(width, height, colour)


def splitter():
    # Stretched over the splitter's whole length: grip dots would become long dashes.
    return Canvas(6, 16, (236, 238, 241, 255))


def side_bar():
    # Left half as the bar rests, right half when it hands the panel over to the dock; the
    # undocked bar shows all six columns, its lit middle inviting a click that docks the panel.
    c = Canvas(6, 9, (228, 231, 236, 255))
    c.fill_rect(2, 0, 4, 9, (204, 214, 228, 255))
    return c


def text_ellipsis(colour):
    # Fades a text that runs out of its button into the bar's colour.
    c = Canvas(16, 16)
    for x in range(16):
        alpha = int(round(255 * x / 15))
        for y in range(16):
            c.pixels[y * 16 + x] = [colour[0], colour[1], colour[2], alpha]
    return c


def panel_head(active):
    c = Canvas(24, 24)
    c.gradient(0, 0, 24, 24, (246, 247, 249, 255) if active else (250, 250, 251, 255),
               (232, 235, 240, 255) if active else (241, 242, 244, 255))
    c.fill_rect(0, 23, 24, 24, LINE)
    return c


def logo(size):
    c = Canvas(size, size)
    r = size / 2
    c.shape(circle(r, r, r - 1), ACCENT)
    c.shape(outline(circle(r, r, r * 0.58), r * 0.17), WHITE)
    c.shape(segment(r, r * 0.22, r, size - r * 0.22, r * 0.17), WHITE)
    c.shape(segment(r * 0.22, r, size - r * 0.22, r, r * 0.17), (255, 255, 255, 170))
    return c


def about_dialog():
    # 420 x 240: the version line is drawn at 158 pixels, the notice in the band of 30 pixels at
    # the bottom.
    w, h = 420, 240
    c = Canvas(w, h, WHITE)
    c.gradient(0, 0, w, 120, (236, 242, 250, 255), (255, 255, 255, 255))
    c.paste(logo(72), (w - 72) // 2, 40)
    c.fill_rect(0, h - 30, w, h, (244, 246, 249, 255))
    c.fill_rect(0, h - 31, w, h - 30, LINE)
    c.shape(outline(rounded_box(w / 2, h / 2, w / 2, h / 2, 0), 2), LINE)
    return c


def license_dialog():
    # 700 x 380, dark: the statics are drawn in white and light grey over it; the check box
    # stands at (141, 262) and the buttons at (172, 298) and (330, 298).
    w, h = 700, 380
    c = Canvas(w, h)
    c.gradient(0, 0, w, h, (44, 52, 66, 255), (30, 36, 46, 255))
    c.paste(logo(120), 70, 70)
    c.fill_rect(222, 70, 223, 230, (80, 90, 106, 255))
    return c


def dialog_button(fill, border):
    w, h = 140, 36
    c = Canvas(w, h)
    c.shape(rounded_box(w / 2, h / 2, w / 2, h / 2, 4), border)
    c.shape(rounded_box(w / 2, h / 2, w / 2 - 1, h / 2 - 1, 3), fill)
    return c


def gesture_background():
    c = Canvas(240, 240)
    c.shape(rounded_box(120, 120, 120, 120, 28), (20, 24, 30, 170))
    return c


def gesture(kind, faint=False):
    c = Canvas(240, 240)
    colour = (255, 255, 255, 110 if faint else 255)
    stroke = 18
    shapes = []
    if kind in ("GoBack", "GoForward"):
        shapes = [segment(70, 120, 170, 120, stroke), arrow_head(52, 120, 180, 56, 44)]
    elif kind == "Refresh":
        shapes = [arc(120, 120, 62, stroke, -40, 250)] + arc_arrow_head(120, 120, 62, 250, 42, 30)
    elif kind == "RefreshAll":
        shapes = ([arc(120, 120, 70, stroke - 4, -40, 250)] + arc_arrow_head(120, 120, 70, 250, 36, 26) +
                  [arc(120, 120, 34, stroke - 6, -40, 250)] + arc_arrow_head(120, 120, 34, 250, 24, 17))
    elif kind == "Close":
        shapes = [segment(72, 72, 168, 168, stroke + 2), segment(72, 168, 168, 72, stroke + 2)]
    elif kind == "CloseAll":
        shapes = [outline(rounded_box(120, 120, 74, 74, 14), 12),
                  segment(92, 92, 148, 148, stroke - 2), segment(92, 148, 148, 92, stroke - 2)]
    elif kind == "PopRecentlyHistory":
        # Brings a closed tab back: an arrow that turns back over itself.
        shapes = [arc(130, 132, 50, stroke, 200, 450), arrow_head(83, 160, 100, 44, 32)]
    c.shape(union(*shapes), colour)
    if kind == "GoForward":
        for y in range(240):
            row = c.pixels[y * 240:(y + 1) * 240]
            c.pixels[y * 240:(y + 1) * 240] = row[::-1]
    return c


SLIDER_BACK = (52, 56, 64, 255)


def action_page_background():
    # Tiled across the top of the touch slider's strip, where the bars stood.
    c = Canvas(16, 64)
    c.gradient(0, 0, 16, 64, (64, 68, 76, 255), SLIDER_BACK)
    return c


def slider_gap():
    # Between two pages of the touch slider. The page before it covers the first 18 columns with
    # its edge; the gap shows a dark seam along either page. The nine-slice keeps 20 columns at
    # either side and 70 rows at the top, and stretches the plain columns between them across
    # a pulled band; the rows are alike, so any height looks the same. Opaque, so that no older
    # frame shows through.
    w, h = 48, 120
    c = Canvas(w, h, SLIDER_BACK)
    for x0 in (18, w - 2):
        c.fill_rect(x0, 0, x0 + 2, h, (0, 0, 0, 90))
    return c


def no_preview():
    # A page without its picture yet. Cut five by five at 8 and 24 pixels: the frame and the
    # band inside it are alike along their length and repeat; the centre keeps its size.
    size = 96
    c = Canvas(size, size, (236, 238, 241, 255))
    c.fill_rect(0, 0, size, 8, (222, 225, 230, 255))
    c.fill_rect(0, size - 8, size, size, (222, 225, 230, 255))
    c.fill_rect(0, 0, 8, size, (222, 225, 230, 255))
    c.fill_rect(size - 8, 0, size, size, (222, 225, 230, 255))
    c.fill_rect(0, 0, size, 1, LINE)
    c.fill_rect(0, size - 1, size, size, LINE)
    c.fill_rect(0, 0, 1, size, LINE)
    c.fill_rect(size - 1, 0, size, size, LINE)
    # A picture frame with a hill and a sun, in the 48 x 48 centre.
    glyph = (170, 176, 184, 255)
    box = (24, 24, 72, 72)
    c.shape(outline(rounded_box(48, 48, 17, 13, 2), 2), glyph, box)
    c.shape(union(polygon([(34, 58), (44, 45), (54, 58)]), polygon([(48, 58), (56, 49), (62, 58)])), glyph, box)
    c.shape(circle(56, 41, 3), glyph, box)
    return c


def paging_add():
    # Shown past the last page while a pull would open a new tab. Cut five by five at 120 and
    # 125 pixels: the rounded frame keeps its corners, its straight runs stretch, and the plus
    # in the 50 x 50 centre keeps its size.
    size = 300
    c = Canvas(size, size)
    c.shape(outline(rounded_box(150, 150, 110, 110, 40), 4), (255, 255, 255, 140))
    box = (125, 125, 175, 175)
    c.shape(circle(150, 150, 23), (255, 255, 255, 60), box)
    c.shape(union(segment(138, 150, 162, 150, 5), segment(150, 138, 150, 162, 5)), WHITE, box)
    return c


def pictures():
    common = SKIN + "/common/"
    gestures = SKIN + "/module/Gesture/"
    out = {
        common + "WindowShadow.png": window_shadow(),
        common + "SelectActive.png": nine_grid_box(16, 16, (204, 228, 250, 255), (132, 182, 232, 255)),
        common + "checkbox.png": check_box(False),
        common + "checkboxChecked.png": check_box(True),
        common + "CheckMark.png": check_mark(False),
        common + "CheckMarkOverlay.png": check_mark(True),
        common + "RadioMark.png": radio_mark(),
        common + "Mainbar.png": caption_bar(True),
        common + "MainbarInactive.png": caption_bar(False),
        common + "CaptionButtons.png": caption_buttons(),
        common + "TitleIcon.png": title_icon(),
        common + "TitleMenuButton.png": title_menu_button(),
        common + "WindowFrame.png": window_frame(),
        common + "Rebar.png": rebar(),
        common + "RebarBorder.png": solid(1, 1, LINE),
        common + "RebarBorderLight.png": solid(1, 1, (226, 229, 234, 255)),
        common + "StatusBar.png": solid(1, 1, (246, 247, 249, 255)),
        common + "PanelSplitter.png": splitter(),
        common + "SideBar.png": side_bar(),
        common + "MenuBackground.png": nine_grid_box(16, 16, (252, 252, 253, 255), (176, 182, 190, 255), 3),
        common + "MenuHighlight.png": nine_grid_box(16, 16, (222, 236, 252, 255), (168, 204, 240, 255)),
        common + "MenuSeparator.png": solid(1, 1, (220, 223, 228, 255)),
        common + "MenuArrow.png": arrow_picture(GLYPH),
        common + "MenuArrowDisabled.png": arrow_picture(GLYPH_INACTIVE),
        common + "MenuItemClose.png": menu_close_strip(),
        common + "toolbar_drop_down_glass.png": drop_down_mark_on_glass(),
        common + "gripper.png": gripper(),
        common + "chevron.png": chevron(),
        common + "ToolBarButton.png": tool_bar_button_strip(),
        common + "ToolBarDropMark.png": tool_bar_drop_mark(),
        common + "NavigationButtons.png": navigation_buttons(),
        SKIN + "/StatusBar/StatusbarChip2.png": status_chip(),
        SKIN + "/StatusBar/StatusbarChip_Fullscreen.png": status_chip(),
        common + "AddressButtonSecure.png": address_button_lock(),
        common + "InformationBar.png": solid(1, 1, (255, 246, 206, 255)),
        common + "InformationIcon.png": information_icon(),
        common + "InformationClose.png": information_close(),
        SKIN + "/StatusBar/Secure.png": security_shield((46, 139, 87, 255), True),
        SKIN + "/StatusBar/Default.png": security_shield((52, 110, 190, 255), False),
        SKIN + "/StatusBar/Custom.png": security_shield((214, 132, 30, 255), False),
        common + "TextEllipsis.png": text_ellipsis((242, 244, 247)),
        common + "TextEllipsisInactive.png": text_ellipsis((247, 248, 250)),
        common + "TextEllipsisHover.png": text_ellipsis((226, 232, 240)),
        common + "PanelHead.png": panel_head(True),
        common + "PanelHeadInactive.png": panel_head(False),
        common + "AboutDialog.png": about_dialog(),
        common + "LicenseDialog.png": license_dialog(),
        common + "LicenseNextButton.png": dialog_button(ACCENT, ACCENT_DARK),
        common + "LicenseNextButtonPress.png": dialog_button(ACCENT_DARK, (18, 62, 122, 255)),
        common + "LicenseNextButtonDisable.png": dialog_button((70, 78, 92, 255), (84, 92, 106, 255)),
        common + "LicenseCancelButton.png": dialog_button((84, 94, 110, 255), (104, 114, 130, 255)),
        common + "LicenseCancelButtonPress.png": dialog_button((62, 70, 84, 255), (84, 94, 110, 255)),
        common + "ActionPageBackground.png": action_page_background(),
        common + "SliderGap.png": slider_gap(),
        common + "NoPreview.png": no_preview(),
        common + "PagingAdd.png": paging_add(),
        gestures + "Background.png": gesture_background(),
    }
    for kind in ("GoBack", "GoForward", "Refresh", "RefreshAll", "Close", "CloseAll", "PopRecentlyHistory"):
        out[gestures + kind + ".png"] = gesture(kind)
    for kind in ("GoBack", "GoForward"):
        out[gestures + kind + "Halfway.png"] = gesture(kind, faint=True)
    out.update(portal_field_pictures())
    out.update(tiletabs_pictures())
    out.update(bookmark_bar_pictures())
    out.update(panel_tree_pictures())
    out.update(label_panel_pictures())
    out.update(dialog_pictures())
    out.update(side_panel_pictures())
    out.update(page_search_pictures())
    out.update(favicon_pictures())
    out.update(cabinet_pictures())
    out.update(option_pictures())
    out.update(importer_pictures())
    out.update(ombrixfs_pictures())
    out.update(recovery_pictures())
    out.update(bookmark_editor_pictures())
    out.update(smart_search_pictures())
    out.update(cabinet_bar_pictures())
    out.update(vaultlink_pictures())
    return out


def arrow_picture(colour):
    c = Canvas(16, 16)
    c.shape(arrow_head(11, 8, 0, 5, 4), colour)
    return c


def gripper():
    # The handle at the start of a bar band: a column of dots.
    c = Canvas(4, 20)
    for y in range(3, 18, 4):
        c.shape(circle(2, y, 1), (150, 156, 164, 255))
    return c


def chevron():
    # ">>", the button that lists the tools a band has no room for.
    c = Canvas(12, 12)
    for x in (2, 6):
        c.shape(union(segment(x, 3, x + 3, 6, 1.2), segment(x + 3, 6, x, 9, 1.2)), GLYPH)
    return c


def tool_bar_button_strip():
    # Four 26 x 26 frames side by side: resting (nothing), hovered, pressed, checked.
    c = Canvas(104, 26)
    looks = (None, ((226, 232, 240, 255), (190, 200, 214, 255)), ((204, 214, 228, 255), (160, 174, 194, 255)),
             ((214, 228, 246, 255), (132, 170, 220, 255)))
    for i, look in enumerate(looks):
        if look:
            fill, border = look
            c.shape(rounded_box(i * 26 + 13, 13, 12.5, 12.5, 3), border)
            c.shape(rounded_box(i * 26 + 13, 13, 11.5, 11.5, 2.5), fill)
    return c


def navigation_glyph(kind, cx, cy, colour):
    """The back, forward, reload, stop and add-bookmark marks of the navigation buttons."""
    if kind in ("back", "forward"):
        sign = -1 if kind == "back" else 1
        shapes = [segment(cx - 5 * sign, cy, cx + 4 * sign, cy, 1.8),
                  arrow_head(cx + 7 * sign, cy, 0 if sign > 0 else 180, 6, 5)]
    elif kind == "reload":
        shapes = [arc(cx, cy, 6, 1.8, -40, 250)] + arc_arrow_head(cx, cy, 6, 250, 5, 3.5)
    elif kind == "stop":
        shapes = [segment(cx - 5, cy - 5, cx + 5, cy + 5, 1.8), segment(cx - 5, cy + 5, cx + 5, cy - 5, 1.8)]
    else:
        def star(outer, inner):
            def corner(i, radius):
                angle = math.radians(-90 + i * 36)
                return (cx + radius * math.cos(angle), cy + radius * math.sin(angle))

            def clockwise(points):
                area = sum(p[0] * q[1] - q[0] * p[1] for p, q in zip(points, points[1:] + points[:1]))
                return polygon(points if area > 0 else points[::-1])

            # A five-pointed star as its inner pentagon and a triangle for each point.
            middle = [corner(i, inner) for i in range(1, 10, 2)]
            points = [clockwise([corner(i - 1, inner), corner(i, outer), corner(i + 1, inner)]) for i in range(0, 10, 2)]
            return union(clockwise(middle), *points)

        if kind == "bookmark-glow":
            return [(star(8.5, 3.6), colour)]
        # Not a bookmark yet: the star's rim around a light middle.
        return [(star(8.5, 3.6), colour), (star(6.2, 2.6), WHITE)]
    return [(union(*shapes), colour)]


def navigation_buttons():
    # Columns of 28 x 26: back, forward, reload, stop, add bookmark, add bookmark (a bookmark
    # already). Rows: resting, hovered, pressed, disabled, inactive window.
    w, h = 28, 26
    kinds = ("back", "forward", "reload", "stop", "bookmark", "bookmark-glow")
    c = Canvas(w * len(kinds), h * 5)
    looks = (None, ((226, 232, 240, 255), (190, 200, 214, 255)), ((204, 214, 228, 255), (160, 174, 194, 255)), None, None)
    for column, kind in enumerate(kinds):
        for row, look in enumerate(looks):
            x0, y0 = column * w, row * h
            if look:
                fill, border = look
                c.shape(rounded_box(x0 + w / 2, y0 + h / 2, w / 2 - 0.5, h / 2 - 0.5, 3), border, (x0, y0, x0 + w, y0 + h))
                c.shape(rounded_box(x0 + w / 2, y0 + h / 2, w / 2 - 1.5, h / 2 - 1.5, 2.5), fill, (x0, y0, x0 + w, y0 + h))
            colour = (196, 200, 206, 255) if row == 3 else GLYPH_INACTIVE if row == 4 else GLYPH
            if kind == "bookmark-glow" and row < 3:
                colour = (232, 165, 37, 255)
            for distance, tint in navigation_glyph(kind, x0 + w / 2, y0 + h / 2, colour):
                c.shape(distance, tint, (x0, y0, x0 + w, y0 + h))
    return c


def status_chip():
    # The floating status text's ground: a dark box drawn as a nine-grid with 4-pixel borders.
    c = Canvas(16, 16)
    c.shape(rounded_box(8, 8, 7.5, 7.5, 3), (70, 74, 82, 235))
    c.shape(rounded_box(8, 8, 6.5, 6.5, 2.5), (48, 52, 60, 235))
    return c


def address_button_lock():
    # The padlock the address button shows for a page served over SSL.
    c = Canvas(16, 16)
    c.shape(outline(rounded_box(8, 6, 3.2, 3.6, 3), 1.4), (60, 130, 60, 255))
    c.shape(rounded_box(8, 10.5, 5, 3.5, 1), (60, 130, 60, 255))
    return c


def information_icon():
    # The memory warning's mark: an orange disc with a white bar and dot.
    c = Canvas(16, 16)
    c.shape(circle(8, 8, 7), (224, 128, 20, 255))
    c.shape(segment(8, 4, 8, 9, 2), (255, 255, 255, 255))
    c.shape(circle(8, 11.8, 1.2), (255, 255, 255, 255))
    return c


def information_close():
    # The information bar's close item: a grey cross.
    c = Canvas(16, 16)
    c.shape(union(segment(4.5, 4.5, 11.5, 11.5, 1.6), segment(11.5, 4.5, 4.5, 11.5, 1.6)), (90, 96, 104, 255))
    return c


def security_shield(colour, locked):
    # The status bar's security presets: a shield in the preset's colour, the Secure one with a
    # white bar across it.
    c = Canvas(16, 16)
    c.shape(polygon([(2.5, 2.5), (13.5, 2.5), (13.5, 8), (8, 14.5), (2.5, 8)]), colour)
    if locked:
        c.shape(rounded_box(8, 7.5, 3.5, 1.2, 0.6), (255, 255, 255, 255))
    return c


def tool_bar_drop_mark():
    # The downward triangle of a drop-down part.
    c = Canvas(9, 6)
    for row, (x0, x1) in enumerate(((1, 8), (2, 7), (3, 6), (4, 5))):
        c.fill_rect(x0, row + 1, x1, row + 2, GLYPH)
    return c


def drop_down_mark_on_glass():
    # A small downward triangle, light with a dark rim so that it reads on any glass colour.
    c = Canvas(9, 6)
    for row, (x0, x1) in enumerate(((0, 9), (1, 8), (2, 7), (3, 6), (4, 5))):
        c.fill_rect(x0, row, x1, row + 1, (40, 44, 52, 160))
    for row, (x0, x1) in enumerate(((1, 8), (2, 7), (3, 6), (4, 5))):
        c.fill_rect(x0, row, x1, row + 1, WHITE)
    return c


def menu_close_strip():
    # Three 16 x 16 pictures side by side: resting, hovered, pressed.
    c = Canvas(48, 16)
    for i, (back, mark) in enumerate(((None, GLYPH_INACTIVE), ((0, 0, 0, 30), GLYPH), ((0, 0, 0, 60), GLYPH))):
        x0 = i * 16
        if back:
            c.shape(rounded_box(x0 + 8, 8, 7, 7, 2), back)
        c.shape(union(segment(x0 + 5, 5, x0 + 11, 11, 1.4), segment(x0 + 5, 11, x0 + 11, 5, 1.4)), mark)
    return c


def portal_field_frame(border):
    # The address field's frame: 34 x 35, a rounded white box whose slices the field cuts out.
    c = Canvas(34, 35)
    c.shape(rounded_box(17, 17.5, 16.5, 12.5, 3), border)
    c.shape(rounded_box(17, 17.5, 15.5, 11.5, 2.5), WHITE)
    return c


def portal_field_focused_frame():
    # The frame of the field window's edit box: 34 x 30, blue.
    c = Canvas(34, 30)
    c.shape(rounded_box(17, 15, 16.5, 14.5, 3), (36, 112, 209, 255))
    c.shape(rounded_box(17, 15, 15, 13, 2), WHITE)
    return c


def magnifier(colour, size=16):
    c = Canvas(size, size)
    k = size / 16.0
    c.shape(outline(circle(6.5 * k, 6.5 * k, 4.5 * k), 1.1 * k), colour)
    c.shape(segment(10 * k, 10 * k, 14 * k, 14 * k, 1.3 * k), colour)
    return c


def clear_button(back):
    c = Canvas(16, 16)
    c.shape(circle(8, 8, 6.5), back)
    c.shape(union(segment(5.5, 5.5, 10.5, 10.5, 1.0), segment(5.5, 10.5, 10.5, 5.5, 1.0)), WHITE)
    return c


def field_band(width):
    # The tool bar's band behind the open field: 54 high, the tool bar's light gradient.
    c = Canvas(width, 54)
    c.gradient(0, 0, width, 54, (238, 241, 245, 255), (226, 230, 236, 255))
    return c


def field_band_left():
    # 45 x 54: the band with a soft shadow falling to its right edge, where the field begins.
    c = field_band(45)
    for x in range(25, 45):
        t = (x - 25) / 20.0
        c.fill_rect(x, 0, x + 1, 54, (0, 0, 0, int(round(36 * t * t))))
    return c


def field_backdrop():
    # 80 x 90, corners 35 x 40: the light ground behind the open field and its drop-down, with
    # a rule along its left and lower edges; the field covers all but 25 pixels at the left and
    # the bottom. Opaque, so that it reads the same with or without a compositor.
    width, height = 80, 90
    c = Canvas(width, height)
    c.fill_rect(0, 0, width, height, (241, 243, 246, 255))
    c.fill_rect(0, 0, 1, height, (205, 209, 215, 255))
    c.fill_rect(0, height - 1, width, height, (205, 209, 215, 255))
    return c


def address_editing_badge():
    # 40 x 22: the blue pill that says the field edits the page's address.
    c = Canvas(40, 22)
    c.shape(rounded_box(20, 11, 19.5, 10.5, 5), ACCENT)
    return c


def address_editing_clear():
    c = Canvas(16, 16)
    c.shape(union(segment(5, 5, 11, 11, 1.2), segment(5, 11, 11, 5, 1.2)), WHITE)
    return c


def services_selected():
    # 40 x 42: the mark behind the selected engine of the strip, three slices wide.
    c = Canvas(40, 42)
    c.shape(rounded_box(20, 21, 19.5, 20.5, 4), (36, 112, 209, 255))
    return c


def services_edit(colour):
    # 16 x 16: the strip's last cell, which opens the search options: three sliders.
    c = Canvas(16, 16)
    for y, knob in ((4, 5), (8, 10), (12, 7)):
        c.fill_rect(2, y, 14, y + 1, colour)
        c.shape(circle(knob, y + 0.5, 1.8), colour)
    return c


SELECTED_ROW = (36, 112, 209, 255)


def results_background():
    # 80 x 120, cut by the drop-down's frame window into its corners and bands (30 pixels each):
    # a grey rule where the panel's face ends (20 in from the left, 21 down from the top and 22
    # up from the bottom) and a soft shadow outside it. The right side is open: the panel's own
    # right edge closes the drop-down.
    width, height = 80, 120
    c = Canvas(width, height)
    face = rounded_box(20.5 + 60, height / 2.0, 60, height / 2.0 - 21.5, 4)
    for y in range(height):
        for x in range(width):
            d = face(x + 0.5, y + 0.5)
            if 0.0 < d < 16.0:
                t = 1.0 - d / 16.0
                c.blend(x, y, (0, 0, 0, int(round(44 * t * t))), 1.0)
    c.shape(outline(face, 1.0), (200, 200, 200, 255))
    return c


def result_row(colour, height=20):
    # 40 wide: the selected result row, three slices (10-pixel caps).
    c = Canvas(40, height)
    c.shape(rounded_box(20, height / 2.0, 19.5, height / 2.0 - 0.5, 3), colour)
    return c


def strong_mark(filled):
    # 14 x 14 in the mark column: a dot for a strong match, a ring beside it for the strongest.
    c = Canvas(14, 14)
    c.shape(circle(7, 7, 3), SELECTED_ROW)
    if filled:
        c.shape(outline(circle(7, 7, 5.5), 1.0), SELECTED_ROW)
    return c


def fold_button(up, selected, state):
    # 18 x 18 fold button: a chevron, on the selected row white over a lighter disc when the
    # pointer is on it and a darker one when it is pressed.
    c = Canvas(18, 18)
    if state == "hovered":
        c.shape(circle(9, 9, 8), (255, 255, 255, 70))
    elif state == "pressed":
        c.shape(circle(9, 9, 8), (0, 0, 0, 70))
    mark = WHITE if selected else (120, 124, 130, 255)
    y0, y1 = (11, 7) if up else (7, 11)
    c.shape(union(segment(5, y0, 9, y1, 1.6), segment(9, y1, 13, y0, 1.6)), mark)
    return c


def tab_group_strip():
    # One 16 x 16 frame per group colour: a tab seen from the front.
    c = Canvas(16 * len(GROUP_COLOURS), 16)
    for i, colour in enumerate(GROUP_COLOURS):
        x0 = i * 16
        c.shape(rounded_box(x0 + 8, 9, 6.5, 5.5, 1.5), colour)
        c.shape(rounded_box(x0 + 5.5, 4, 3, 1.5, 1), colour)
    return c


def star(colour):
    c = Canvas(16, 16)
    points = []
    for i in range(10):
        radius = 6.5 if i % 2 == 0 else 2.8
        angle = math.radians(-90 + i * 36)
        points.append((8 + radius * math.cos(angle), 8.6 + radius * math.sin(angle)))
    for i in range(5):
        corners = [(8, 8.6), points[2 * i - 1], points[2 * i], points[(2 * i + 1) % 10]]
        area = sum(p[0] * q[1] - q[0] * p[1] for p, q in zip(corners, corners[1:] + corners[:1]))
        c.shape(polygon(corners if area > 0 else corners[::-1]), colour)
    return c


def globe(colour):
    c = Canvas(16, 16)
    c.shape(outline(circle(8, 8, 6.5), 1.2), colour)
    c.shape(outline(lambda x, y: math.hypot((x - 8) * 2.2, y - 8) - 6.5, 1.2), colour)
    c.shape(segment(1.5, 8, 14.5, 8, 1.0), colour)
    return c


def local_panel_pictures(field):
    grey = (120, 124, 130, 255)
    out = {
        field + "SearchResultsBackground.png": results_background(),
        field + "SearchResultsSelected.png": result_row(SELECTED_ROW),
        field + "SearchResultsStrongerSelected.png": result_row((30, 100, 196, 255)),
        field + "SearchResultsStrongestSelected.png": result_row((22, 86, 180, 255)),
        field + "SearchResultsStronger.png": strong_mark(False),
        field + "SearchResultsStrongest.png": strong_mark(True),
        field + "SearchItemTabGroup.png": tab_group_strip(),
        field + "SearchItemBookmarked.png": star((232, 168, 40, 255)),
        field + "SearchItemBookmarkedSelected.png": star(WHITE),
        field + "FieldSearchGlobe.png": globe(grey),
        field + "FieldSearchGlobeHovered.png": globe(WHITE),
    }
    for up, name in ((False, "SearchItemExpand"), (True, "SearchItemFold")):
        out[field + name + ".png"] = fold_button(up, False, None)
        out[field + name + "Selected.png"] = fold_button(up, True, None)
        out[field + name + "SelectedHovered.png"] = fold_button(up, True, "hovered")
        out[field + name + "SelectedPressed.png"] = fold_button(up, True, "pressed")
    return out


def portal_field_pictures():
    field = SKIN + "/toolbar/PortalField/"
    grey = (120, 124, 130, 255)
    return {
        field + "FieldStretchedBackgroundLeft.png": field_band_left(),
        field + "FieldStretchedBackgroundFill.png": field_band(4),
        field + "SearchServicesBackground.png": field_backdrop(),
        field + "FieldAddressEditing.png": address_editing_badge(),
        field + "SearchServicesSelected.png": services_selected(),
        field + "SearchServicesEdit.png": services_edit((120, 124, 130, 255)),
        field + "SearchServicesEditSelected.png": services_edit(WHITE),
        field + "FieldAddressEditClear.png": address_editing_clear(),
        SKIN + "/module/Suggest/search.png": magnifier(grey),
        field + "FieldSearch.png": portal_field_frame((168, 172, 178, 255)),
        field + "FieldSearchFocusedBlue.png": portal_field_focused_frame(),
        field + "SearchIconS.png": magnifier(grey),
        field + "SearchIcon.png": magnifier(grey, 20),
        field + "SearchIconSelected.png": magnifier(WHITE, 20),
        field + "FieldSearchClear.png": clear_button((176, 180, 186, 255)),
        field + "FieldSearchClearPressed.png": clear_button((120, 124, 130, 255)),
        **local_panel_pictures(field),
    }


# --- the thumbnail tab bar ("toolbar/TileTabs/") -----------------------------------------------

GROUP_COLOURS = [(52, 120, 210, 255), (60, 160, 90, 255), (230, 140, 40, 255),
                 (210, 70, 70, 255), (140, 90, 200, 255), (40, 160, 170, 255)]
PRIVATE_TINT = (90, 96, 108, 255)


def shade(colour, factor):
    r, g, b, a = colour
    return (min(255, int(r * factor)), min(255, int(g * factor)), min(255, int(b * factor)), a)


def close_button(back):
    c = Canvas(16, 16)
    if back:
        c.shape(circle(8, 8, 7), back)
    mark = WHITE if back else GLYPH
    c.shape(union(segment(5.5, 5.5, 10.5, 10.5, 1.6), segment(5.5, 10.5, 10.5, 5.5, 1.6)), mark)
    return c


def pin_badge(back):
    c = Canvas(16, 16)
    c.shape(circle(8, 8, 7), back)
    c.shape(rounded_box(8, 6.5, 3, 2.5, 1), WHITE)
    c.shape(segment(8, 8, 8, 12.5, 1.4), WHITE)
    return c


def star_badge(back, with_pin=False):
    c = Canvas(16, 16)
    c.shape(circle(8, 8, 7), back)
    points = []
    for i in range(10):
        radius = 4.6 if i % 2 == 0 else 2.0
        angle = math.radians(-90 + i * 36)
        points.append((8 + radius * math.cos(angle), 8.4 + radius * math.sin(angle)))
    for i in range(5):  # a star as five convex points around its centre
        corners = [(8, 8.4), points[2 * i - 1], points[2 * i], points[(2 * i + 1) % 10]]
        area = sum(p[0] * q[1] - q[0] * p[1] for p, q in zip(corners, corners[1:] + corners[:1]))
        c.shape(polygon(corners if area > 0 else corners[::-1]), WHITE)
    if with_pin:
        c.shape(circle(12.5, 12.5, 3), shade(back, 0.7))
    return c


def spinner_strip(frames=8, size=16):
    c = Canvas(size * frames, size)
    for f in range(frames):
        start = f * (360 / frames)
        c.shape(arc(f * size + size / 2, size / 2, size / 2 - 2.5, 2.0, start, start + 270), ACCENT)
    return c


def tab_frame(colour, width=98, height=49, thickness=2.0):
    c = Canvas(width, height)
    c.shape(outline(rounded_box(width / 2, height / 2, width / 2 - 1, height / 2 - 1, 3), thickness), colour)
    return c


def blank_thumbnail():
    c = Canvas(96, 47, (248, 249, 251, 255))
    c.shape(outline(rounded_box(48, 23.5, 47.5, 23, 1), 1.0), LINE)
    c.shape(rounded_box(48, 23.5, 9, 11, 1.5), WHITE)
    c.shape(outline(rounded_box(48, 23.5, 9, 11, 1.5), 1.0), (200, 204, 212, 255))
    for i in range(3):
        c.fill_rect(43, 18 + i * 4, 53, 19 + i * 4, (200, 204, 212, 255))
    return c


def name_background_strip(colour):
    c = Canvas(18, 16)
    c.shape(rounded_box(6, 8, 6, 8, 4), colour)
    c.fill_rect(6, 0, 12, 16, colour)
    c.shape(rounded_box(12, 8, 6, 8, 4), colour)
    return c


def bar_piece(width, top, bottom, edge=None):
    c = Canvas(width, 53)
    c.gradient(0, 0, width, 53, top, bottom)
    if edge is not None:
        c.fill_rect(0, 52, width, 53, edge)
    return c


def top_bar_background():
    # The bar's 53 rows, and below them the row that the bar's bottom line is cut from.
    c = Canvas(1, 54)
    c.paste(bar_piece(1, FRAME, (212, 217, 224, 255)), 0, 0)
    c.fill_rect(0, 53, 1, 54, LINE)
    return c


def group_cap(width, colour):
    c = Canvas(width, 22)
    c.fill_rect(0, 0, width, 22, colour)
    return c


def chip(colour, active, private):
    c = Canvas(14, 14)
    c.shape(rounded_box(7, 7, 6, 6, 2), colour if not private else shade(colour, 0.75))
    if private:
        c.shape(segment(3, 11, 11, 3, 1.4), WHITE)
    if active:
        c.shape(outline(rounded_box(7, 7, 6, 6, 2), 1.4), GLYPH)
    return c


def round_button(colour, state, glyph):
    c = Canvas(28, 28)
    factor = {"": 1.0, "Hovered": 1.12, "Pressed": 0.82}[state]
    c.shape(circle(14, 14, 12), shade(colour, factor))
    glyph(c)
    return c


def plus_glyph(c):
    c.shape(union(segment(14, 8, 14, 20, 2.2), segment(8, 14, 20, 14, 2.2)), WHITE)


def cabinet_glyph(c):
    for row in range(2):
        for col in range(2):
            c.shape(rounded_box(10 + col * 8, 10 + row * 8, 3, 3, 1), WHITE)


def opened_glyph(c):
    c.shape(union(segment(9, 11, 14, 16, 2.0), segment(14, 16, 19, 11, 2.0)), WHITE)


def feedback_picture(glyph):
    c = Canvas(48, 48)
    c.shape(circle(24, 24, 22), (40, 44, 52, 200))
    glyph(c)
    return c


def tiletabs_pictures():
    base = SKIN + "/toolbar/TileTabs/"
    out = {
        "TabProgress": spinner_strip(),
        "TabClose": close_button(None),
        "TabCloseHovered": close_button((200, 70, 70, 255)),
        "TabClosePressed": close_button((150, 40, 40, 255)),
        "TabBadgeProtected": pin_badge((90, 96, 108, 255)),
        "TabBadgeProtectedReady": pin_badge((120, 126, 138, 255)),
        "TabBadgeProtectedHovered": pin_badge((70, 76, 88, 255)),
        "TabBadgeProtectedPressed": pin_badge((50, 54, 64, 255)),
        "TabBadgeBookmarked": star_badge((230, 170, 30, 255)),
        "TabBadgeBookmarkedReady": star_badge((240, 190, 70, 255)),
        "TabBadgeBookmarkedHovered": star_badge((210, 150, 20, 255)),
        "TabBadgeBookmarkedPressed": star_badge((180, 125, 10, 255)),
        "TabBadgeBookmarkedProtected": star_badge((230, 170, 30, 255), with_pin=True),
        "TabBoundHovered": tab_frame(ACCENT, thickness=3.0),
        "TabBlank": blank_thumbnail(),
        "TabActive": tab_frame(ACCENT),
        "TabActiveInactive": tab_frame((150, 160, 176, 255)),
        "TabbarBackgroundLeft": bar_piece(8, (214, 219, 226, 255), (204, 209, 217, 255), LINE),
        "TabbarBackgroundFill": bar_piece(1, (214, 219, 226, 255), (204, 209, 217, 255), LINE),
        "TabbarBackgroundRight": bar_piece(8, (214, 219, 226, 255), (204, 209, 217, 255), LINE),
        "TabbarBackgroundInactiveLeft": bar_piece(8, (232, 235, 239, 255), (226, 229, 234, 255), LINE),
        "TabbarBackgroundInactiveFill": bar_piece(1, (232, 235, 239, 255), (226, 229, 234, 255), LINE),
        "TabbarBackgroundInactiveRight": bar_piece(8, (232, 235, 239, 255), (226, 229, 234, 255), LINE),
        "TopBarBackground": top_bar_background(),
        "TopbarBackgroundInactive": bar_piece(1, FRAME_INACTIVE, (230, 233, 237, 255)),
        "HoldAndGoFeedback": feedback_picture(opened_glyph),
        "TabCloseFlickWipe": feedback_picture(lambda c: c.shape(
            union(segment(17, 17, 31, 31, 3.0), segment(17, 31, 31, 17, 3.0)), WHITE)),
        "TabGroupLeftActive": group_cap(6, WHITE),
        "TabGroupActive": group_cap(1, WHITE),
        "TabGroupRightActive": group_cap(6, WHITE),
        "TabGroupLeftActiveInactive": group_cap(6, (246, 247, 249, 255)),
        "TabGroupActiveInactive": group_cap(1, (246, 247, 249, 255)),
        "TabGroupRightActiveInactive": group_cap(6, (246, 247, 249, 255)),
        "TabgroupbarSeparator": solid(1, 16, LINE),
        "TabGroupbarBackground": group_cap(18, (232, 235, 239, 255)),
        "TabGroupActiveMune": arrow_picture(GLYPH),
        "TabGroupActiveMunePressed": arrow_picture(ACCENT_DARK),
        "CabinetTabDragBadgeClose": feedback_picture(lambda c: None),
        "TabGroupDragHoveredLeft": group_cap(6, (204, 228, 250, 255)),
        "TabGroupDragHoveredFill": group_cap(1, (204, 228, 250, 255)),
        "TabGroupDragHoveredRight": group_cap(6, (204, 228, 250, 255)),
    }
    out["CabinetTabDragBadgeClose"] = close_button((200, 70, 70, 255))
    for n, colour in enumerate(GROUP_COLOURS, start=1):
        out["TabNameBackground%d" % n] = name_background_strip(colour)
        for private, kind in ((False, "TabGroup"), (True, "TabGroupPrivate")):
            out["%s%d" % (kind, n)] = chip(colour, False, private)
            out["%s%dActive" % (kind, n)] = chip(colour, True, private)
        for state in ("", "Hovered", "Pressed"):
            out["TabbarCabinet%d%s" % (n, state)] = round_button(colour, state, cabinet_glyph)
            out["TabbarCabinetPrivate%d%s" % (n, state)] = round_button(PRIVATE_TINT, state, cabinet_glyph)
            out["TabbarAdd%d%s" % (n, state)] = round_button(colour, state, plus_glyph)
    for state in ("", "Hovered", "Pressed"):
        out["TabbarCabinetOpened" + state] = round_button(ACCENT_DARK, state, opened_glyph)
    return {base + name + ".png": canvas for name, canvas in out.items()}


# --- bookmark bar --------------------------------------------------------------------------

FOLDER_COLOURS = {
    "": (232, 188, 80, 255), "Gray": (160, 164, 170, 255), "Red": (214, 84, 76, 255),
    "Green": (96, 170, 92, 255), "Blue": (80, 130, 210, 255), "Purple": (150, 100, 190, 255),
    "Aqua": (80, 180, 200, 255), "Olive": (150, 150, 70, 255), "Yellow": (236, 200, 60, 255),
    "Black": (60, 62, 66, 255),
}


def folder_icon(width, height, colour):
    c = Canvas(width, height)
    edge = shade(colour, 0.7)
    top = height * 0.25
    c.shape(rounded_box(width * 0.3, top, width * 0.22, height * 0.08, 1), edge)
    c.shape(rounded_box(width / 2, height * 0.58, width / 2 - 0.5, height * 0.3, 1.2), edge)
    c.shape(rounded_box(width / 2, height * 0.6, width / 2 - 1.5, height * 0.26, 0.8), colour)
    return c


def bar_toggle(glyph, state):
    back = {"": (0, 0, 0, 0), "Hovered": (222, 236, 252, 255), "Pressed": (190, 214, 240, 255)}[state]
    c = Canvas(20, 20, back)
    if glyph == "Bookmarks":
        c.shape(polygon([(5, 4), (15, 4), (15, 16), (10, 12), (5, 16)]), ACCENT)
    elif glyph == "Feed":
        c.shape(circle(6, 14, 1.6), (230, 130, 40, 255))
        c.shape(arc(5, 15, 5.5, 1.6, -math.pi / 2, 0), (230, 130, 40, 255))
        c.shape(arc(5, 15, 9.5, 1.6, -math.pi / 2, 0), (230, 130, 40, 255))
    else:
        c.shape(outline(circle(10, 10, 6), 1.4), ACCENT)
        c.shape(segment(10, 10, 10, 6, 1.4), ACCENT)
        c.shape(segment(10, 10, 13, 12, 1.4), ACCENT)
    return c


def drop_cursor(horizontal):
    c = Canvas(32 if horizontal else 14, 20 if horizontal else 32)
    if horizontal:
        c.fill_rect(15, 2, 17, 18, ACCENT)
    else:
        c.fill_rect(2, 15, 12, 17, ACCENT)
    return c


def add_search_provider():
    # A magnifier with a plus: the picture of the dialog that offers a page's search engine.
    c = Canvas(40, 40)
    c.shape(outline(circle(17, 17, 11), 3), ACCENT)
    c.shape(segment(25, 25, 35, 35, 5), ACCENT)
    c.shape(segment(12, 17, 22, 17, 3), ACCENT)
    c.shape(segment(17, 12, 17, 22, 3), ACCENT)
    return c


def home_page():
    # A house: the picture of the question before a page becomes the home page.
    c = Canvas(40, 40)
    c.shape(polygon([(20, 5), (36, 20), (4, 20)]), ACCENT)
    c.fill_rect(9, 20, 31, 35, ACCENT)
    c.fill_rect(17, 25, 23, 35, (255, 255, 255, 255))
    return c


def bookmark_bar_pictures():
    common = SKIN + "/common/"
    bar = SKIN + "/toolbar/BookmarkBar/"
    out = {}
    for name, colour in FOLDER_COLOURS.items():
        out[common + "Folder" + name + ".png"] = folder_icon(16, 16, colour)
        out[bar + "BookmarkbarFolderColored" + name + ".png"] = folder_icon(10, 16, colour)
    # The plain folder of the bar's folder buttons and the cabinet bar's bookmarks button.
    out[bar + "BookmarkbarFolder.png"] = folder_icon(10, 16, FOLDER_COLOURS[""])
    for glyph in ("Bookmarks", "Feed", "Sources"):
        for state in ("", "Hovered", "Pressed"):
            out[bar + "Bookmarkbar" + glyph + state + ".png"] = bar_toggle(glyph, state)
    out[SKIN + "/module/LabelBookmark/Unclassified.png"] = folder_icon(16, 16, (180, 184, 190, 255))
    out[SKIN + "/module/SearchEngine/AddSearchProvider.png"] = add_search_provider()
    out[SKIN + "/module/Browser/home.png"] = home_page()
    out[common + "cursor_h.png"] = drop_cursor(True)
    out[common + "cursor_v.png"] = drop_cursor(False)
    return out


# --- side panel trees ---------------------------------------------------------------------

def open_folder_icon(width, height, colour):
    c = folder_icon(width, height, colour)
    c.shape(polygon([(2, height * 0.45), (width - 1, height * 0.45), (width - 3, height * 0.86), (1, height * 0.86)]),
            shade(colour, 1.15) if max(colour[:3]) < 220 else colour)
    return c


def search_glyph(colour):
    c = Canvas(16, 16)
    c.shape(outline(circle(6.5, 6.5, 4), 1.6), colour)
    c.shape(segment(9.5, 9.5, 14, 14, 2.0), colour)
    return c


def search_clear_frames():
    c = Canvas(48, 16)
    for frame, back in enumerate(((150, 154, 160, 255), (110, 116, 124, 255), (70, 76, 84, 255))):
        x = frame * 16
        c.shape(circle(x + 8, 8, 7), back)
        c.shape(union(segment(x + 5, 5, x + 11, 11, 1.6), segment(x + 5, 11, x + 11, 5, 1.6)), WHITE)
    return c


def combobox_frames():
    # Six state frames of 24 pixels side by side; the first is the box at rest, the second the
    # box with the focus.
    c = Canvas(144, 25)
    for frame in range(6):
        border = ACCENT if frame == 1 else LINE
        x = frame * 24
        c.fill_rect(x + 1, 1, x + 23, 24, border)
        c.fill_rect(x + 2, 2, x + 22, 23, WHITE)
    return c


def history_glyph():
    c = Canvas(16, 16)
    c.shape(outline(circle(8, 8, 6.5), 1.4), ACCENT)
    c.shape(segment(8, 8, 8, 4, 1.4), ACCENT)
    c.shape(segment(8, 8, 11, 10, 1.4), ACCENT)
    return c


def bookmark_bar_glyph():
    c = Canvas(16, 16)
    c.fill_rect(1, 4, 15, 12, shade(ACCENT, 1.3))
    c.shape(polygon([(6, 3), (10, 3), (10, 12), (8, 10), (6, 12)]), ACCENT_DARK)
    return c


def panel_tree_pictures():
    common = SKIN + "/common/"
    panel = SKIN + "/Panel/"
    out = {}
    for name, colour in FOLDER_COLOURS.items():
        out[common + "ExpandedFolder" + name + ".png"] = open_folder_icon(16, 16, colour)
    out[common + "combobox.png"] = combobox_frames()
    out[panel + "PanelBase2.png"] = solid(16, 40, (236, 239, 243, 255))
    out[panel + "Search.png"] = search_glyph(GLYPH_INACTIVE)
    out[panel + "BookmarksSearchClear.png"] = search_clear_frames()
    out[panel + "HistoryPanel.png"] = history_glyph()
    out[panel + "BookmarkBar.png"] = bookmark_bar_glyph()
    return out


def label_tag(colour):
    c = Canvas(16, 16)
    c.shape(polygon([(2, 4), (10, 4), (14, 8), (10, 12), (2, 12)]), shade(colour, 0.75))
    c.shape(polygon([(3, 5), (9.5, 5), (12.5, 8), (9.5, 11), (3, 11)]), colour)
    c.shape(circle(9.5, 8, 1.1), (255, 255, 255, 255))
    return c


def star(filled):
    c = Canvas(16, 16)
    points = []
    for i in range(10):
        radius = 6.5 if i % 2 == 0 else 2.8
        angle = -math.pi / 2 + i * math.pi / 5
        points.append((8 + radius * math.cos(angle), 8.5 + radius * math.sin(angle)))
    c.shape(polygon(points), (236, 176, 40, 255) if filled else (0, 0, 0, 0))
    c.shape(outline(polygon(points), 1.0), (200, 140, 20, 255) if filled else GLYPH_INACTIVE)
    return c


def tray():
    c = Canvas(16, 16)
    c.shape(outline(rounded_box(8, 10, 6, 3.5, 1), 1.2), GLYPH)
    c.shape(segment(8, 2.5, 8, 8, 1.4), ACCENT)
    c.shape(arrow_head(8, 9, math.pi / 2, 3, 3), ACCENT)
    return c


def all_items():
    c = Canvas(16, 16)
    for top in (3, 7, 11):
        c.shape(rounded_box(8, top + 1, 5.5, 1.3, 0.6), GLYPH)
    return c


def open_all():
    c = Canvas(16, 16)
    c.shape(outline(rounded_box(9, 9, 5, 4, 1), 1.1), GLYPH)
    c.shape(outline(rounded_box(6, 6, 5, 4, 1), 1.1), ACCENT)
    return c


def filter_funnel():
    c = Canvas(16, 16)
    c.shape(polygon([(2, 3), (14, 3), (9.5, 8.5), (9.5, 13), (6.5, 14.5), (6.5, 8.5)]), GLYPH)
    return c


def scroll_arrow(down):
    c = Canvas(12, 12, (238, 240, 243, 255))
    c.shape(arrow_head(6, 8 if down else 4, math.pi / 2 if down else -math.pi / 2, 3.5, 3.5), GLYPH)
    return c


def label_panel_pictures():
    common = SKIN + "/common/"
    labels = SKIN + "/module/LabelBookmark/"
    panel = SKIN + "/Panel/"
    out = {
        panel + "panel_trans.png": solid(4, 4, (0, 0, 0, 0)),
        panel + "OpenAllN.png": open_all(),
        panel + "OpenFavoriteLabelN.png": star(True),
        panel + "filterN.png": filter_funnel(),
        panel + "AddLabel.png": label_tag(ACCENT),
        panel + "Archive.png": tray(),
        labels + "Tray.png": tray(),
        labels + "All.png": all_items(),
        labels + "FavoriteLabel.png": star(True),
        labels + "FavoriteCheck.png": star(False),
        labels + "FavoriteChecked.png": star(True),
        labels + "Unlabeled.png": label_tag((180, 184, 190, 255)),
        common + "SubMenuMark.png": arrow_picture(GLYPH_INACTIVE),
        common + "TreeTableSelected.png": nine_grid_box(16, 16, (204, 228, 250, 255), (132, 182, 232, 255)),
        common + "ScrollBarUp.png": scroll_arrow(False),
        common + "ScrollBarDown.png": scroll_arrow(True),
        common + "ScrollBarTrack.png": solid(1, 1, (238, 240, 243, 255)),
        common + "ScrollBarKnob.png": nine_grid_box(8, 16, (190, 196, 204, 255), (170, 176, 186, 255), 3),
        SKIN + "/toolbar/BookmarkBar/LabelGroup.png": label_tag((120, 130, 150, 255)),
    }
    return out


# --- bookmark and account dialogs --------------------------------------------------------------

# The twenty label colours by colour number, with the names their files carry.
LABEL_COLOURS = [
    ("Red", (214, 64, 56, 255)), ("Green", (56, 150, 64, 255)), ("Blue", (48, 96, 214, 255)),
    ("Yellow", (238, 204, 40, 255)), ("Lime", (150, 214, 50, 255)), ("Purple", (128, 70, 180, 255)),
    ("Aqua", (60, 196, 214, 255)), ("Silver", (176, 180, 188, 255)), ("Magenta", (206, 60, 170, 255)),
    ("Brown", (140, 90, 50, 255)), ("Olive", (128, 128, 40, 255)), ("Navy", (30, 46, 120, 255)),
    ("Gray", (120, 124, 130, 255)), ("Black", (36, 36, 40, 255)), ("White", (250, 250, 250, 255)),
    ("BlueGreen", (30, 150, 140, 255)), ("PaleGreen", (160, 220, 160, 255)), ("SkyBlue", (110, 180, 240, 255)),
    ("Orange", (240, 140, 30, 255)), ("Pink", (240, 150, 190, 255)),
]


def label_colour_tag(colour, rounded):
    """A tag of the label's colour, pointing left, with a hole; its rim keeps a white label seen."""
    c = Canvas(16, 16)
    rim = shade(colour, 0.62)
    body = [(1.5, 8), (5.5, 3), (14.5, 3), (14.5, 13), (5.5, 13)]
    inner = [(2.9, 8), (6.1, 4.2), (13.3, 4.2), (13.3, 11.8), (6.1, 11.8)]
    if rounded:
        c.shape(rounded_box(8, 8, 6.5, 6.5, 3), rim)
        c.shape(rounded_box(8, 8, 5.3, 5.3, 2.2), colour)
    else:
        c.shape(polygon(body), rim)
        c.shape(polygon(inner), colour)
        c.shape(circle(6.2, 8, 1.2), rim)
    return c


def add_folder_icon():
    c = folder_icon(16, 16, FOLDER_COLOURS[""])
    c.shape(circle(11.5, 11.5, 4.2), (60, 150, 70, 255))
    c.shape(union(segment(9.2, 11.5, 13.8, 11.5, 1.6), segment(11.5, 9.2, 11.5, 13.8, 1.6)), WHITE)
    return c


def tree_toggle(opened):
    c = Canvas(16, 16)
    c.shape(arrow_head(8, 11, 90, 5, 4) if opened else arrow_head(11, 8, 0, 5, 4), GLYPH)
    return c


def favourite_star(size):
    c = Canvas(size, size)
    centre = size / 2
    points = []
    for i in range(10):
        radius = size * (0.46 if i % 2 == 0 else 0.2)
        angle = math.radians(-90 + i * 36)
        points.append((centre + radius * math.cos(angle), centre + 0.6 + radius * math.sin(angle)))
    for colour, grow in (((200, 140, 20, 255), 1.0), ((250, 200, 50, 255), 0.8)):
        for i in range(5):  # a star as five convex points around its centre
            corners = [(centre, centre + 0.6)] + [
                (centre + (x - centre) * grow, centre + 0.6 + (y - centre - 0.6) * grow)
                for x, y in (points[2 * i - 1], points[2 * i], points[(2 * i + 1) % 10])]
            area = sum(p[0] * q[1] - q[0] * p[1] for p, q in zip(corners, corners[1:] + corners[:1]))
            c.shape(polygon(corners if area > 0 else corners[::-1]), colour)
    return c


def account_logo():
    """75 x 24: the service's mark, a key in a blue disc, and a bar of the word's place beside it.

    The dialogs carry it in the program (AccountLogo.cpp holds these bytes)."""
    c = Canvas(75, 24)
    c.shape(circle(12, 12, 11.2), ACCENT)
    c.shape(outline(circle(9, 12, 3.6), 2.2), WHITE)
    c.shape(segment(12.6, 12, 19, 12, 2.2), WHITE)
    c.shape(segment(17, 12, 17, 15.5, 2.0), WHITE)
    c.shape(rounded_box(48, 9.5, 22, 3.2, 3), ACCENT_DARK)
    c.shape(rounded_box(42, 17, 16, 2.2, 2), (120, 160, 214, 255))
    return c


def new_account_picture():
    """156 x 196: a phone and a computer joined by the synchronisation's arcs."""
    w, h = 156, 196
    c = Canvas(w, h, WHITE)
    c.gradient(0, 0, w, h, (236, 242, 250, 255), (255, 255, 255, 255))
    c.shape(rounded_box(52, 70, 40, 28, 4), GLYPH)
    c.shape(rounded_box(52, 68, 36, 22, 2), (120, 170, 230, 255))
    c.shape(rounded_box(52, 104, 14, 3, 1.5), GLYPH)
    c.shape(rounded_box(112, 128, 16, 28, 4), GLYPH)
    c.shape(rounded_box(112, 126, 13, 22, 2), (150, 200, 240, 255))
    c.shape(arc(82, 100, 30, 4, 200, 300), ACCENT)
    c.shape(arc_arrow_head(82, 100, 30, 300, 8, 6)[0], ACCENT)
    c.shape(arc(82, 100, 30, 4, 20, 120), ACCENT)
    c.shape(arc_arrow_head(82, 100, 30, 120, 8, 6)[0], ACCENT)
    c.paste(account_logo(), (w - 75) // 2, h - 36)
    return c


def dialog_pictures():
    add = SKIN + "/dialog/AddBookmark/"
    out = {
        add + "AddFolder.png": add_folder_icon(),
        add + "close.png": tree_toggle(False),
        add + "open.png": tree_toggle(True),
        add + "Favorite.png": favourite_star(24),
        SKIN + "/daialog/OmbrixPassNewAccount.png": new_account_picture(),
    }
    for number, (name, colour) in enumerate(LABEL_COLOURS):
        out[SKIN + "/module/LabelBookmark/Leftlabel_" + name + ".png"] = label_colour_tag(colour, False)
        out[SKIN + "/Panel/Bookmark/FaviconLabel_%02d%s.png" % (number + 1, name)] = label_colour_tag(colour, True)
    return out


def panel_button_glyph(c, kind, left, colour):
    # Dock: a window with its left column filled; float: a window over another; hide: a
    # chevron pointing to the window's edge the panel goes into.
    if kind == "dock":
        c.shape(outline(rounded_box(left + 10, 10, 6, 5, 1), 0.6), colour)
        c.fill_rect(left + 4, 5, left + 8, 15, colour)
    elif kind == "float":
        c.shape(outline(rounded_box(left + 8, 11, 5, 4, 1), 0.6), colour)
        c.shape(rounded_box(left + 12, 8, 5, 4, 1), colour)
    else:
        c.shape(union(segment(left + 9, 6, left + 5, 10, 1.4), segment(left + 5, 10, left + 9, 14, 1.4)), colour)
        c.shape(union(segment(left + 14, 6, left + 10, 10, 1.4), segment(left + 10, 10, left + 14, 14, 1.4)), colour)


def panel_buttons():
    # The side panel's own buttons, 20 x 20 each: dock, float and hide across, as they rest in
    # the top row and under the pointer below it.
    c = Canvas(60, 40)
    for i, kind in enumerate(("dock", "float", "hide")):
        panel_button_glyph(c, kind, i * 20, GLYPH_INACTIVE)
        c.shape(rounded_box(i * 20 + 10, 30, 9, 9, 3), (222, 236, 252, 255))
        lit = Canvas(20, 20)
        panel_button_glyph(lit, kind, 0, GLYPH)
        c.paste(lit, i * 20, 20)
    return c


def panel_tab_glyph(c, kind, left, top, colour):
    cx, cy = left + 16, top + 12
    if kind == "bookmark":
        c.shape(polygon([(cx - 5, cy - 7), (cx + 5, cy - 7), (cx + 5, cy + 7), (cx, cy + 3), (cx - 5, cy + 7)]), colour)
    elif kind == "history":
        c.shape(outline(circle(cx, cy, 7), 0.8), colour)
        c.shape(union(segment(cx, cy, cx, cy - 5, 1.2), segment(cx, cy, cx + 4, cy, 1.2)), colour)
    else:
        c.shape(circle(cx - 5, cy + 5, 1.8), colour)
        c.shape(arc(cx - 5, cy + 5, 6, 1.2, -90, 0), colour)
        c.shape(arc(cx - 5, cy + 5, 10, 1.2, -90, 0), colour)


def panel_tabs():
    # The tab buttons of the panel's head, 32 x 24 each: bookmarks, history and the feed reader
    # across, the other tabs' look in the top row and the active tab's below it.
    c = Canvas(96, 48)
    for i, kind in enumerate(("bookmark", "history", "feed")):
        panel_tab_glyph(c, kind, i * 32, 0, GLYPH_INACTIVE)
        c.shape(rounded_box(i * 32 + 16, 36, 15, 11, 3), WHITE)
        c.fill_rect(i * 32 + 4, 45, i * 32 + 28, 47, ACCENT)
        panel_tab_glyph(c, kind, i * 32, 24, ACCENT)
    return c


def page_favicon(size):
    """A sheet of paper with a folded corner and lines of text: the icon of a page without its own."""
    c = Canvas(size, size)
    k = size / 16.0
    sheet = polygon([(3 * k, 1 * k), (10 * k, 1 * k), (13.5 * k, 4.5 * k), (13.5 * k, 15 * k), (3 * k, 15 * k)])
    c.shape(lambda x, y: sheet(x, y) - 0.5, (120, 126, 136, 255))
    c.shape(lambda x, y: sheet(x, y) + 0.5, WHITE)
    c.shape(polygon([(10 * k, 1.5 * k), (13 * k, 4.5 * k), (10 * k, 4.5 * k)]), (190, 196, 204, 255))
    for row in (7, 9.5, 12):
        c.shape(segment(5.5 * k, row * k, 11 * k, row * k, 1.1 * k), (150, 156, 164, 255))
    return c


class IconFile:
    """An ICO file of several sizes, each a 32-bit picture with its transparency mask."""

    def __init__(self, *canvases):
        self.canvases = canvases

    def ico(self):
        images = [self.entry(c) for c in self.canvases]
        head = struct.pack("<HHH", 0, 1, len(images))
        offset = 6 + 16 * len(images)
        directory = b""
        for c, data in zip(self.canvases, images):
            directory += struct.pack("<BBBBHHII", c.width % 256, c.height % 256, 0, 0, 1, 32, len(data), offset)
            offset += len(data)
        return head + directory + b"".join(images)

    @staticmethod
    def entry(c):
        # Bottom-up rows of BGRA, then the AND mask (a set bit is transparent), rows to 4 bytes.
        header = struct.pack("<IiiHHIIiiII", 40, c.width, c.height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        colours, mask = bytearray(), bytearray()
        mask_stride = ((c.width + 31) // 32) * 4
        for y in reversed(range(c.height)):
            row = bytearray(mask_stride)
            for x in range(c.width):
                r, g, b, a = c.pixels[y * c.width + x]
                colours.extend((b, g, r, a))
                if a == 0:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask.extend(row)
        return header + bytes(colours) + bytes(mask)


def favicon_pictures():
    # The store's folder is seeded from the chrome folder: this is the icon of every page that
    # has none of its own yet.
    return {"default/chrome/favicon/default.ico": IconFile(page_favicon(16), page_favicon(32))}


# --- the find bar ("toolbar/PageSearch/") ------------------------------------------------------

def page_search_background(top, bottom, edge):
    """Three slices of ten columns: the left and right ones end in an edge line, the middle
    one repeats between them."""
    c = Canvas(30, 27)
    c.gradient(0, 0, 30, 27, top, bottom)
    c.fill_rect(0, 0, 1, 27, edge)
    c.fill_rect(29, 0, 30, 27, edge)
    return c


def find_arrow(down, colour):
    """A stem with its arrow head: find next points down the page, find previous up."""
    c = Canvas(16, 16)
    c.shape(segment(8, 3 if down else 13, 8, 10 if down else 6, 1.4), colour)
    c.shape(arrow_head(8, 13 if down else 3, 90 if down else -90, 5, 4), colour)
    return c


def highlight_marker(colour):
    """A marker's slanted tip over the line it marks."""
    c = Canvas(16, 16)
    c.shape(segment(5, 11, 11, 3, 2.2), colour)
    c.fill_rect(2, 13, 14, 15, (250, 206, 40, 255))
    return c


def page_search_pictures():
    bar = SKIN + "/toolbar/PageSearch/"
    dock = SKIN + "/dock/PageSearchBar/"
    grey = (120, 124, 130, 255)
    glyphs = {
        "Keyword": lambda colour: magnifier(colour),
        "Next": lambda colour: find_arrow(True, colour),
        "Previous": lambda colour: find_arrow(False, colour),
        "Highlight": lambda colour: highlight_marker(colour),
    }
    out = {dock + "SearchDock.png": magnifier(grey)}
    for name, glyph in glyphs.items():
        out[dock + name + ".png"] = glyph(GLYPH)
        out[dock + name + "Hot.png"] = glyph(ACCENT)
    out.update({
        bar + "PageSearchBackgroundActive.png":
            page_search_background((246, 248, 252, 255), (226, 233, 244, 255), (206, 214, 228, 255)),
        bar + "PageSearchBackgroundInactive.png":
            page_search_background((247, 247, 248, 255), (236, 237, 239, 255), (218, 220, 224, 255)),
    })
    return out


def side_panel_pictures():
    panel = SKIN + "/Panel/"
    return {panel + "PanelButtons.png": panel_buttons(), panel + "PanelTabs.png": panel_tabs()}


# --- the cabinet page ("default/client/img/") ---------------------------------------------------

def cabinet_blank(width, height):
    """A tab's picture before its page was ever drawn: a pale page with a few grey lines."""
    c = Canvas(width, height, (247, 248, 250, 255))
    c.fill_rect(0, 0, width, 1, (214, 218, 224, 255))
    c.fill_rect(0, height - 1, width, height, (214, 218, 224, 255))
    c.fill_rect(0, 0, 1, height, (214, 218, 224, 255))
    c.fill_rect(width - 1, 0, width, height, (214, 218, 224, 255))
    for i, share in enumerate((0.7, 0.55, 0.62)):
        top = height // 4 + i * height // 8
        c.fill_rect(width // 8, top, width // 8 + int(width * share), top + max(2, height // 30), (226, 229, 234, 255))
    return c


def cabinet_pictures():
    folder = "default/client/img/"
    return {folder + "CabinetTabLargeBlank.png": cabinet_blank(200, 150),
            folder + "CabinetTabSmallBlank.png": cabinet_blank(160, 120)}


# --- the option pages ("default/option/resources/img/") -----------------------------------------

def option_tile(fill, glyph):
    """A category's tile: a rounded square in the category's colour with a white glyph."""
    c = Canvas(48, 48)
    c.shape(rounded_box(24, 24, 21, 21, 7), fill)
    c.shape(glyph, WHITE)
    return c


def option_pictures():
    folder = "default/option/resources/img/"
    glyphs = {
        # a gear's ring for the general settings
        "general": ((38, 110, 200, 255), outline(circle(24, 24, 9), 3)),
        # two tabs side by side
        "tab": ((46, 139, 87, 255), union(rounded_box(17, 26, 8, 9, 2), rounded_box(31, 24, 8, 11, 2))),
        # a panel standing at the left of a window
        "sidebar": ((120, 84, 170, 255), union(segment(13, 12, 13, 36, 4), outline(rounded_box(26, 24, 13, 12, 2), 2))),
        "search": ((214, 132, 30, 255), union(outline(circle(21, 21, 9), 3), segment(28, 28, 36, 36, 4))),
        # a key cap
        "input": ((90, 100, 116, 255), outline(rounded_box(24, 24, 12, 10, 3), 3)),
        # a feed's waves
        "headline": ((220, 96, 40, 255), union(circle(15, 33, 3), arc(14, 34, 11, 3, -90, 0), arc(14, 34, 19, 3, -90, 0))),
        # a clock's face
        "history": ((52, 110, 190, 255), union(outline(circle(24, 24, 12), 3), segment(24, 24, 24, 15, 2.5), segment(24, 24, 30, 27, 2.5))),
        "siteupdates": ((200, 60, 90, 255), union(rounded_box(24, 18, 12, 3, 1), rounded_box(24, 26, 12, 3, 1), rounded_box(24, 34, 12, 3, 1))),
    }
    out = {folder + name + ".png": option_tile(fill, glyph) for name, (fill, glyph) in glyphs.items()}
    out[folder + "shield16.png"] = security_shield((214, 132, 30, 255), False)
    return out


# --- the cabinet icon bar ("toolbar/CabinetBar/") ----------------------------------------------

def cabinet_bar_back(top, bottom):
    c = Canvas(1, 24)
    c.gradient(0, 0, 1, 24, top, bottom)
    c.fill_rect(0, 23, 1, 24, (188, 194, 202, 255))
    return c


def cabinet_wire(part):
    """The thin line beside a site's icon that shows how far its tabs reach, with raised ends."""
    width = 1 if part == "Fill" else 3
    c = Canvas(width, 7)
    c.fill_rect(0, 3, width, 4, (120, 150, 200, 255))
    if part == "Left":
        c.fill_rect(0, 1, 1, 6, (120, 150, 200, 255))
    if part == "Right":
        c.fill_rect(width - 1, 1, width, 6, (120, 150, 200, 255))
    return c


def cabinet_favicon_base(back):
    c = Canvas(18, 18)
    c.shape(rounded_box(9, 9, 8.5, 8.5, 3), back)
    return c


def cabinet_item_strip(back):
    """Three columns of 6: the rounded left end, the fill and the right end of a title's back."""
    c = Canvas(18, 20)
    for column, cx in ((0, 6.0), (1, 9.0), (2, 12.0)):
        piece = Canvas(6, 20)
        piece.shape(rounded_box(cx - column * 6, 10, 6 if column != 1 else 20, 9.5, 4), back)
        c.paste(piece, column * 6, 0)
    return c


def cabinet_bar_pictures():
    base = SKIN + "/toolbar/CabinetBar/"
    blue = (52, 120, 210, 255)
    out = {
        "CabinetbarBackground": cabinet_bar_back((236, 239, 243, 255), (218, 223, 230, 255)),
        "CabinetbarBackgroundInactive": cabinet_bar_back((244, 245, 247, 255), (234, 236, 239, 255)),
        "FaviconBase": cabinet_favicon_base((255, 255, 255, 255)),
        "FaviconBaseHovered": cabinet_favicon_base((230, 238, 250, 255)),
        "FaviconBasePressed": cabinet_favicon_base((200, 214, 236, 255)),
        "CabinetbarItemHovered": cabinet_item_strip(shade(blue, 1.1)),
        "CabinetbarItemPressed": cabinet_item_strip(shade(blue, 0.8)),
    }
    for state, colour in (("Hovered", shade(blue, 1.1)), ("Pressed", shade(blue, 0.8))):
        c = Canvas(22, 22)
        c.shape(rounded_box(11, 11, 10.5, 10.5, 4), colour)
        out["CabinetbarItemMin" + state] = c
    for part in ("Left", "Fill", "Right"):
        out["CabinetbarTabWire" + part] = cabinet_wire(part)
    return {base + name + ".png": picture for name, picture in out.items()}


# --- the smart search pop-up ("widget/module/SmartSearch/") ------------------------------------

SMART_BODY = (46, 50, 58, 242)
SMART_EDGE = (20, 22, 26, 255)
SMART_TOP, SMART_BOTTOM = 24, 66  # the body's band in the 90-pixel-high pop-up


def smart_body(width, left, right, arrow_x=None, upward=False):
    """A piece of the pop-up's dark body: a band with rounded ends where the piece has them and,
    in the left piece, the arrow that points at the place of the selection."""
    c = Canvas(width, 90)
    x0 = left if left is not None else -20
    x1 = width - right if right is not None else width + 20
    body = rounded_box((x0 + x1) / 2.0, (SMART_TOP + SMART_BOTTOM) / 2.0, (x1 - x0) / 2.0,
                       (SMART_BOTTOM - SMART_TOP) / 2.0, 6)
    c.shape(outline(body, 2.0), SMART_EDGE)
    c.shape(body, SMART_BODY)
    if arrow_x is not None:
        if upward:
            tip = [(arrow_x + 9, SMART_BOTTOM - 1), (arrow_x, 88), (arrow_x - 9, SMART_BOTTOM - 1)]
        else:
            tip = [(arrow_x - 9, SMART_TOP + 1), (arrow_x, 2), (arrow_x + 9, SMART_TOP + 1)]
        c.shape(polygon(tip), SMART_BODY)
    return c


def smart_extended_right():
    """The right end with the page-search part: a separator before the site's button."""
    c = smart_body(44, None, 6)
    c.fill_rect(3, SMART_TOP + 8, 4, SMART_BOTTOM - 8, (120, 126, 136, 255))
    return c


def smart_button(part, colour):
    """A third of the default search button: its rounded left end, its fill or its right end."""
    width = 1 if part == "Fill" else 6
    c = Canvas(width, 30)
    cx = {"Left": 6.0, "Fill": 0.5, "Right": 0.0}[part]
    c.shape(rounded_box(cx, 15, 6 if part != "Fill" else 20, 13, 4), colour)
    return c


def smart_lupe():
    c = Canvas(20, 30)
    c.shape(outline(circle(9, 13, 5), 2.0), (220, 220, 220, 255))
    c.shape(segment(12.5, 16.5, 16, 20, 2.4), (220, 220, 220, 255))
    return c


def smart_more(back):
    c = Canvas(15, 30)
    if back:
        c.shape(rounded_box(7.5, 15, 7, 13, 3), back)
    c.shape(polygon([(3.5, 13), (11.5, 13), (7.5, 18)]), (220, 220, 220, 255))
    return c


def smart_service(back):
    c = Canvas(22, 30)
    c.shape(rounded_box(11, 15, 10.5, 13, 3), back)
    return c


def smart_search_pictures():
    base = SKIN + "/module/SmartSearch/"
    blue = (52, 120, 210, 255)
    out = {
        "SmartSearchBackgroundDownwardLeft": smart_body(48, 6, None, arrow_x=32),
        "SmartSearchBackgroundUpwardLeft": smart_body(48, 6, None, arrow_x=32, upward=True),
        "SmartSearchBackgroundDownwardFill": smart_body(1, None, None),
        "SmartSearchBackgroundUpwardFill": smart_body(1, None, None),
        "SmartSearchBackgroundUpwardRight": smart_body(12, None, 6),
        "SmartSearchExtendedBackgroundUpwardRight": smart_extended_right(),
        "SmartSearchLupe": smart_lupe(),
        "SmartSearchMore": smart_more(None),
        "SmartSearchMoreHovered": smart_more((255, 255, 255, 48)),
        "SmartSearchMorePressed": smart_more((0, 0, 0, 90)),
        "SmartSearchServiceHovered": smart_service((255, 255, 255, 48)),
        "SmartSearchServicePressed": smart_service((0, 0, 0, 90)),
    }
    for state, colour in (("", blue), ("Hovered", shade(blue, 1.2)), ("Pressed", shade(blue, 0.75))):
        for part in ("Left", "Fill", "Right"):
            out["SmartSearchButton" + state + part] = smart_button(part, colour)
    return {base + name + ".png": picture for name, picture in out.items()}


# --- the import wizard and its progress window ("widget/module/Importer/") ---------------------

def importer_background(top, bottom):
    """Stretched in three bands over a window: a soft vertical gradient, its centre the dialog's grey."""
    c = Canvas(12, 30)
    c.gradient(0, 0, 12, 15, top, (228, 228, 228, 255))
    c.gradient(0, 15, 12, 30, (228, 228, 228, 255), bottom)
    return c


def importer_button(fill):
    c = Canvas(160, 36)
    c.shape(rounded_box(80, 18, 79, 17, 6), shade(fill, 0.8))
    c.shape(rounded_box(80, 18, 78, 16, 5), fill)
    return c


def importer_stage(kind, colour):
    """A stage's icon: a rounded tile in the state's colour with the stage's white glyph."""
    c = Canvas(60, 46)
    c.shape(rounded_box(30, 23, 20, 20, 6), colour)
    if kind == "bookmarks":
        points = []
        for i in range(10):
            radius = 12 if i % 2 == 0 else 5
            angle = -math.pi / 2 + i * math.pi / 5
            points.append((30 + radius * math.cos(angle), 24 + radius * math.sin(angle)))
        glyph = polygon(points)
    elif kind == "history":
        glyph = union(outline(circle(30, 23, 11), 2.5), segment(30, 23, 30, 15, 2.5), segment(30, 23, 36, 26, 2.5))
    else:
        glyph = union(circle(21, 23, 3.5), circle(30, 23, 3.5), circle(39, 23, 3.5))
    c.shape(glyph, WHITE)
    return c


def importer_pictures():
    folder = SKIN + "/module/Importer/"
    blue, grey, green = (38, 110, 200, 255), (178, 182, 188, 255), (46, 150, 90, 255)
    out = {
        folder + "bg02.png": importer_background((246, 246, 246, 255), (214, 214, 214, 255)),
        folder + "bg03.png": importer_background((250, 250, 250, 255), (220, 220, 220, 255)),
        folder + "btn_normal.png": importer_button(blue),
        folder + "btn_press.png": importer_button(shade(blue, 0.75)),
        folder + "ImportProgressbarBackground.png": nine_grid_box(240, 12, (236, 238, 241, 255), (190, 195, 202, 255), 5),
        folder + "ImportProgressbar_01.png": solid(6, 12, blue),
        folder + "ImportProgressbar_02.png": solid(1, 12, blue),
        folder + "ImportProgressbar_03.png": solid(6, 12, blue),
    }
    required = Canvas(16, 16)
    required.shape(circle(8, 8, 7), (200, 60, 60, 255))
    # The hint's text takes the centre pixel's colour: the mark leaves the centre red.
    required.shape(union(segment(8, 3.5, 8, 6.5, 2), circle(8, 11.5, 1.2)), WHITE)
    out[folder + "ImportRequired.png"] = required
    for name, colour in (("ImportCancel.png", (150, 156, 164, 255)), ("ImportCancelPressed.png", (96, 102, 110, 255))):
        cancel = Canvas(12, 12)
        cancel.shape(circle(6, 6, 5.5), colour)
        cancel.shape(union(segment(3.8, 3.8, 8.2, 8.2, 1.5), segment(8.2, 3.8, 3.8, 8.2, 1.5)), WHITE)
        out[folder + name] = cancel
    for kind, stem in (("bookmarks", "ImportBookmarks"), ("history", "ImportHistory"), ("other", "ImportOther")):
        out[folder + stem + "Doing.png"] = importer_stage(kind, blue)
        out[folder + stem + "Done.png"] = importer_stage(kind, green)
        if kind != "bookmarks":
            out[folder + stem + "Ready.png"] = importer_stage(kind, grey)
    return out


# --- the file organiser's profile ("ombrixfs/images/", copied into its profile) ----------------

def ombrixfs_star(size, fill, ring):
    """The ribbon's star, filled when the file is starred and outlined otherwise."""
    c = Canvas(size, size)
    k = size / 16.0
    points = []
    for i in range(10):
        radius = (7.2 if i % 2 == 0 else 3.1) * k
        angle = -math.pi / 2 + i * math.pi / 5
        points.append((8 * k + radius * math.cos(angle), 8.4 * k + radius * math.sin(angle)))
    star = polygon(points)
    c.shape(lambda x, y: star(x, y) - 0.6 * k, ring)
    if fill:
        c.shape(star, fill)
    return c


def ombrixfs_profile_head(colour):
    """The profile's head: a bookmark ribbon over a card."""
    c = Canvas(16, 16)
    c.shape(rounded_box(8, 9, 6.5, 5.5, 1.5), colour)
    c.shape(polygon([(5.5, 1.5), (10.5, 1.5), (10.5, 9), (8, 7), (5.5, 9)]), WHITE)
    return c


def ombrixfs_all_files(size):
    """Every bookmark: three stacked cards."""
    c = Canvas(size, size)
    k = size / 16.0
    for step, colour in ((0, (176, 182, 190, 255)), (1, (120, 150, 200, 255)), (2, (52, 110, 190, 255))):
        c.shape(rounded_box((6 + 2 * step) * k, (5 + 2.5 * step) * k, 4.5 * k, 3 * k, 1 * k), colour)
    return c


def ombrixfs_pictures():
    folder = "default/ombrixfs/images/"
    gold, dark = (236, 178, 40, 255), (150, 112, 20, 255)
    grey, grey_dark = (206, 210, 216, 255), (132, 138, 148, 255)
    return {
        folder + "MainIcon_StarON_N.png": ombrixfs_star(16, gold, dark),
        folder + "MainIcon_StarON_H.png": ombrixfs_star(16, shade(gold, 1.1), dark),
        folder + "MainIcon_StarON_P.png": ombrixfs_star(16, shade(gold, 0.8), dark),
        folder + "MainIcon_StarOFF_N.png": ombrixfs_star(16, None, grey_dark),
        folder + "MainIcon_StarOFF_H.png": ombrixfs_star(16, grey, grey_dark),
        folder + "MainIcon_StarOFF_P.png": ombrixfs_star(16, shade(grey, 0.85), grey_dark),
        folder + "LeftIcon_Star.png": ombrixfs_star(16, gold, dark),
        folder + "LeftIcon_AllFile.png": ombrixfs_all_files(16),
        folder + "HeadIcon_profile.png": ombrixfs_profile_head((52, 110, 190, 255)),
        folder + "HeadIcon_profileD.png": ombrixfs_profile_head((150, 156, 164, 255)),
        folder + "JumpListIcon/AllFile.ico": IconFile(ombrixfs_all_files(16), ombrixfs_all_files(32)),
        folder + "JumpListIcon/Star.ico": IconFile(ombrixfs_star(16, gold, dark), ombrixfs_star(32, gold, dark)),
    }


# --- the recovery dialog's trees ("common/", "module/RecoveryManager/") ------------------------

def recovery_pictures():
    # The rows of the recovery and editor trees: hover, selection and both together, each
    # stronger while the tree has the keyboard; a thin line for a separator row; one tab tile per
    # tab-group colour, as the tab strip draws its groups.
    common = SKIN + "/common/"
    return {
        common + "Active_24.png": nine_grid_box(24, 24, (232, 242, 253, 255), (196, 222, 248, 255)),
        common + "Select_24.png": nine_grid_box(24, 24, (214, 232, 252, 255), (160, 200, 240, 255)),
        common + "SelectActive_24.png": nine_grid_box(24, 24, (204, 228, 250, 255), (132, 182, 232, 255)),
        common + "ActiveNoFocus_24.png": nine_grid_box(24, 24, (240, 242, 245, 255), (214, 218, 224, 255)),
        common + "SelectNoFocus_24.png": nine_grid_box(24, 24, (228, 231, 235, 255), (196, 201, 208, 255)),
        common + "SelectActiveNoFocus_24.png": nine_grid_box(24, 24, (220, 224, 229, 255), (184, 190, 198, 255)),
        common + "TreeSeparator.png": solid(16, 1, (212, 216, 222, 255)),
        SKIN + "/module/RecoveryManager/TabGroupIcon.png": tab_group_strip(),
    }


# --- the account plug-in's windows (module/VaultLink) ------------------------------------------

VL_PANEL = (0x2B, 0x2B, 0x2B, 255)      # the balloon's body: its texts are drawn against it
VL_PANEL_EDGE = (0x5A, 0x5A, 0x5A, 255)
VL_INFO_HEAD = (0x15, 0x13, 0x15, 255)  # the error panel's label strip
VL_DIALOG = (0xE3, 0xEE, 0xFD, 255)     # the share dialog's face, behind its check box
VL_DIALOG_EDGE = (0x7D, 0x8C, 0xA3, 255)
VL_BUTTON_TEXT_FACE = (0xD0, 0xD0, 0xD0, 255)


def vl_frame_part(width, height, fill, edge, corner, radius):
    """One of a nine-part frame's pieces: corner is None for an edge or the centre, else which
    corner ("tl", "tr", "bl", "br") of a rounded box the piece is."""
    c = Canvas(width, height)
    if corner is None:
        c.fill_rect(0, 0, width, height, fill)
        return c
    # The piece is the corner of a box twice its size.
    cx = width if corner in ("tl", "bl") else 0
    cy = height if corner in ("tl", "tr") else 0
    c.shape(rounded_box(cx, cy, width, height, radius), edge)
    c.shape(rounded_box(cx, cy, width - 1, height - 1, max(0, radius - 1)), fill)
    return c


def vl_edge(width, height, fill, edge, side):
    c = Canvas(width, height, fill)
    if side == "top":
        c.fill_rect(0, 0, width, 1, edge)
    elif side == "bottom":
        c.fill_rect(0, height - 1, width, height, edge)
    elif side == "left":
        c.fill_rect(0, 0, 1, height, edge)
    elif side == "right":
        c.fill_rect(width - 1, 0, width, height, edge)
    return c


def vl_nine(prefix, size, fill, edge, radius, top_fill=None, top_height=None, names=None):
    names = names or ["TopLeft", "TopCenter", "TopRight", "MiddleLeft", "Center", "MiddleRight",
                      "BottomLeft", "BottomCenter", "BottomRight"]
    top = top_fill or fill
    th = top_height or size
    parts = {
        "TopLeft": vl_frame_part(size, th, top, edge, "tl", radius) if th == size else vl_tall_corner(size, th, top, edge, "tl", radius),
        "TopCenter": vl_edge(1, th, top, edge, "top"),
        "TopRight": vl_frame_part(size, th, top, edge, "tr", radius) if th == size else vl_tall_corner(size, th, top, edge, "tr", radius),
        "MiddleLeft": vl_edge(size, 1, fill, edge, "left"),
        "Center": solid(1, 1, fill),
        "MiddleRight": vl_edge(size, 1, fill, edge, "right"),
        "BottomLeft": vl_frame_part(size, size, fill, edge, "bl", radius),
        "BottomCenter": vl_edge(1, size, fill, edge, "bottom"),
        "BottomRight": vl_frame_part(size, size, fill, edge, "br", radius),
    }
    return {prefix + "_" + n: parts[n] for n in names}


def vl_tall_corner(width, height, fill, edge, corner, radius):
    c = Canvas(width, height, fill)
    corner_piece = vl_frame_part(width, width, fill, edge, corner, radius)
    c.pixels = [list(p) for p in c.pixels]
    for y in range(width):
        for x in range(width):
            c.pixels[y * width + x] = list(corner_piece.pixels[y * width + x])
    side = 0 if corner == "tl" else width - 1
    c.fill_rect(side, width, side + 1, height, edge)
    return c


def vl_arrow():
    c = Canvas(20, 13)
    c.shape(polygon([(10, 0.5), (19.5, 13), (0.5, 13)]), VL_PANEL_EDGE)
    c.shape(polygon([(10, 2), (18, 13), (2, 13)]), VL_PANEL)
    return c


def vl_glyph(kind, size, colour):
    """The marks of the action buttons, drawn in a box of `size`, centred."""
    c = Canvas(size, size)
    s = size / 48.0
    m = lambda v: v * s
    if kind == "Share":
        c.shape(outline(rounded_box(m(24), m(28), m(12), m(10), m(2)), m(1.5)), colour)
        c.shape(segment(m(24), m(30), m(24), m(10), m(3)), colour)
        c.shape(arrow_head(m(24), m(6), -90, m(9), m(7)), colour)
    elif kind == "Save":
        c.shape(segment(m(24), m(8), m(24), m(28), m(3)), colour)
        c.shape(arrow_head(m(24), m(33), 90, m(9), m(7)), colour)
        c.shape(segment(m(11), m(38), m(37), m(38), m(3)), colour)
    elif kind == "Later":
        c.shape(outline(circle(m(24), m(24), m(13)), m(1.6)), colour)
        c.shape(union(segment(m(24), m(24), m(24), m(15), m(2.6)), segment(m(24), m(24), m(31), m(27), m(2.6))), colour)
    elif kind == "Phone":
        c.shape(outline(rounded_box(m(24), m(24), m(9), m(15), m(2.5)), m(1.5)), colour)
        c.shape(circle(m(24), m(34), m(1.8)), colour)
    elif kind == "Image":
        c.shape(outline(rounded_box(m(24), m(24), m(14), m(11), m(1.5)), m(1.5)), colour)
        c.shape(polygon([(m(14), m(32)), (m(22), m(22)), (m(28), m(28)), (m(31), m(25)), (m(35), m(32))]), colour)
        c.shape(circle(m(30), m(18), m(2.5)), colour)
    elif kind == "Feed":
        c.shape(circle(m(15), m(33), m(3)), colour)
        c.shape(arc(m(15), m(33), m(10), m(2.6), -90, 0), colour)
        c.shape(arc(m(15), m(33), m(18), m(2.6), -90, 0), colour)
    elif kind == "Setting":
        c.shape(outline(circle(m(24), m(24), m(11)), m(3)), colour)
        c.shape(circle(m(24), m(24), m(3.5)), colour)
    elif kind == "Text":
        for row, width in ((14, 26), (22, 26), (30, 26), (38, 16)):
            c.shape(segment(m(11), m(row), m(11 + width), m(row), m(2.4)), colour)
    return c


def vl_action_button(kind, state, hold=False):
    c = Canvas(48, 48)
    face = {"N": (0x3A, 0x3A, 0x3A, 255), "H": (0x4C, 0x5E, 0x78, 255), "D": (0x33, 0x33, 0x33, 255)}[state]
    mark = (0x77, 0x77, 0x77, 255) if state == "D" else WHITE
    c.shape(rounded_box(24, 24, 23.5, 23.5, 5), face)
    c.paste(vl_glyph(kind, 48, mark), 0, 0)
    if hold:
        c.shape(circle(39, 39, 5), (0xE8, 0x9A, 0x2C, 255) if state != "D" else mark)
    return c


def vl_small_button(kind, state):
    c = Canvas(24, 24)
    face = {"N": (0x3A, 0x3A, 0x3A, 255), "H": (0x4C, 0x5E, 0x78, 255), "D": (0x33, 0x33, 0x33, 255)}[state]
    mark = (0x77, 0x77, 0x77, 255) if state == "D" else WHITE
    c.shape(rounded_box(12, 12, 11.5, 11.5, 3), face)
    if kind == "Setting":
        c.paste(vl_glyph("Setting", 24, mark), 0, 0)
    elif kind == "GoBack":
        c.shape(arrow_head(8, 12, 180, 7, 6), mark)
    elif kind == "Forward":
        c.shape(arrow_head(16, 12, 0, 7, 6), mark)
    return c


def vl_caption_button(state):
    face = {"N": VL_BUTTON_TEXT_FACE, "H": (0xE4, 0xE4, 0xE4, 255), "D": (0xA8, 0xA8, 0xA8, 255)}[state]
    c = Canvas(80, 24)
    c.shape(rounded_box(40, 12, 39.5, 11.5, 3), face)
    return c


def vl_result(success):
    c = Canvas(32, 32)
    c.shape(circle(16, 16, 14), (46, 160, 90, 255) if success else (206, 58, 48, 255))
    if success:
        c.shape(union(segment(9, 16.5, 14, 21.5, 3), segment(14, 21.5, 23, 11, 3)), WHITE)
    else:
        c.shape(segment(16, 8, 16, 19, 3.4), WHITE)
        c.shape(circle(16, 24, 2), WHITE)
    return c


def vl_dialog_icon(kind):
    c = Canvas(24, 24)
    c.paste(vl_glyph(kind, 24, (0x2E, 0x4E, 0x7E, 255)), 0, 0)
    return c


def vl_account_button(delete, state):
    base = (0xC8, 0x4A, 0x3E, 255) if delete else ACCENT
    face = {"Normal": base, "Hover": tuple(min(255, v + 24) for v in base[:3]) + (255,),
            "Push": tuple(max(0, v - 30) for v in base[:3]) + (255,)}[state]
    c = Canvas(72, 22)
    c.shape(rounded_box(36, 11, 35.5, 10.5, 3), face)
    c.shape(rounded_box(36, 11, 34.5, 9.5, 2.5), tuple(min(255, v + 60) for v in face[:3]) + (255,))
    return c


# Each web service's neutral mark: a rounded square in its own hue and a simple figure.
VL_SERVICES = ["Twitter", "Facebook", "Evernote", "Dropbox", "GoogleDrive", "Google_Plus", "Tumblr", "Instapaper",
               "Readability", "LinkedIn", "Pocket", "Flickr", "SugarSync", "SkyDrive", "Box", "Google_Reader", "Default"]


def vl_service_icon(index, enabled):
    hue = (index * 0.61803398875) % 1.0
    if enabled:
        r, g, b = colorsys_hsv(hue, 0.55, 0.78)
        face = (r, g, b, 255)
        mark = WHITE
    else:
        face = (0xB4, 0xB4, 0xB4, 255)
        mark = (0xE8, 0xE8, 0xE8, 255)
    c = Canvas(24, 24)
    c.shape(rounded_box(12, 12, 11, 11, 4), face)
    sides = 3 + index % 4
    if index == len(VL_SERVICES) - 1:
        c.shape(outline(circle(12, 12, 5), 1.6), mark)
    elif sides == 6:
        c.shape(circle(12, 12, 5.5), mark)
    else:
        points = [(12 + 6 * math.cos(math.radians(-90 + 360 * k / sides)),
                   12 + 6 * math.sin(math.radians(-90 + 360 * k / sides))) for k in range(sides)]
        c.shape(polygon(points), mark)
    return c


def colorsys_hsv(h, s, v):
    i = int(h * 6) % 6
    f = h * 6 - int(h * 6)
    p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    r, g, b = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i]
    return int(round(r * 255)), int(round(g * 255)), int(round(b * 255))


def vl_selection(fill, edge):
    c = Canvas(32, 32)
    if edge:
        c.shape(rounded_box(16, 16, 15.5, 15.5, 5), edge)
    c.shape(rounded_box(16, 16, 14.5, 14.5, 4.5), fill)
    return c


def vl_block_overlay():
    c = Canvas(12, 12)
    c.shape(circle(6, 6, 5.5), (206, 58, 48, 255))
    c.shape(segment(3, 6, 9, 6, 2), WHITE)
    return c


def vl_feedback_paper(width, height, colour):
    c = Canvas(width, height)
    c.shape(rounded_box(width / 2, height / 2, width / 2 - 6, height / 2 - 6, 4), (0, 0, 0, 60))
    c.shape(rounded_box(width / 2, height / 2 - 1, width / 2 - 8, height / 2 - 8, 3), colour)
    return c


def vaultlink_pictures():
    base = SKIN + "/module/VaultLink/"
    out = {}
    for name, pic in vl_nine("AnticonPanel", 6, VL_PANEL, VL_PANEL_EDGE, 5).items():
        out[name] = pic
    out["AnticonPanel_Arrow"] = vl_arrow()
    out["AnticonPanel_Arrow2"] = vl_arrow()
    sep = Canvas(1, 2)
    sep.fill_rect(0, 0, 1, 1, (0x18, 0x18, 0x18, 255))
    sep.fill_rect(0, 1, 1, 2, (0x44, 0x44, 0x44, 255))
    out["AnticonPanel_Separator"] = sep
    for name, pic in vl_nine("AnticonPanelInfo", 5, VL_PANEL, (0x48, 0x48, 0x48, 255), 4, VL_INFO_HEAD, 26).items():
        out[name] = pic
    out["AnticonPanelInfo_TopCenter_2"] = vl_edge(1, 26, VL_INFO_HEAD, (0x48, 0x48, 0x48, 255), "top")
    for kind in ("Share", "Save", "Later", "Phone", "Image"):
        for state in "NHD":
            out["ActionPanel_%s%s" % (kind, state)] = vl_action_button(kind, state)
    for kind in ("Save", "Later"):
        for state in "NHD":
            out["ActionPanel_%sHold%s" % (kind, state)] = vl_action_button(kind, state, hold=True)
    for kind in ("Setting", "GoBack", "Forward"):
        for state in "NHD":
            out["ActionPanel_%s%s" % (kind, state)] = vl_small_button(kind, state)
    for state in "NHD":
        out["ActionPanel_Btn" + state] = vl_caption_button(state)
    out["ActionPanel_FeedN"] = vl_action_button("Feed", "N")
    out["ActionPanel_Success"] = vl_result(True)
    out["ActionPanel_Error"] = vl_result(False)
    for name, pic in vl_nine("PassDialog", 8, VL_DIALOG, VL_DIALOG_EDGE, 7).items():
        out[name] = pic
    for name, pic in vl_nine("MemoDialog", 8, VL_DIALOG, VL_DIALOG_EDGE, 7,
                             names=["BottomLeft", "BottomCenter", "BottomRight"]).items():
        out[name] = pic
    for kind, glyph in (("Share", "Share"), ("Save", "Save"), ("Later", "Later"), ("Image", "Image"),
                        ("Phone", "Phone"), ("Text", "Text")):
        out["PassDialog_" + kind] = vl_dialog_icon(glyph)
    for delete, word in ((False, "Entry"), (True, "Delete")):
        for state in ("Normal", "Hover", "Push"):
            out["Acc_Dlg_%s_%s" % (word, state)] = vl_account_button(delete, state)
    tag = Canvas(100, 40)
    tag.shape(polygon([(62, 0), (96, 0), (96, 38), (79, 28), (62, 38)]), (214, 132, 30, 255))
    out["FeedbackSaveTag"] = tag
    out["FeedbackSavePaper"] = vl_feedback_paper(100, 200, WHITE)
    out["FeedbackLater"] = vl_feedback_paper(100, 180, (255, 246, 206, 255))
    curl = Canvas(120, 120)
    curl.shape(polygon([(0, 0), (120, 0), (0, 120)]), (0x4C, 0x5E, 0x78, 230))
    out["FeedbackMobileCurl"] = curl
    out["FeedbackMobileSign"] = vl_glyph("Phone", 48, WHITE)
    for index, service in enumerate(VL_SERVICES):
        out["ws_" + service] = vl_service_icon(index, True)
        if service != "Google_Reader":
            out["ws_%s_Disable" % service] = vl_service_icon(index, False)
    out["ws_SelectedN"] = vl_selection((0xC4, 0xDC, 0xF6, 255), (0x5A, 0x8A, 0xC8, 255))
    out["ws_SelectedH"] = vl_selection((0xD8, 0xE8, 0xFA, 255), (0x3C, 0x74, 0xC0, 255))
    out["ws_UnSelectedH"] = vl_selection((0xEE, 0xF3, 0xFA, 255), None)
    out["ws_AddL"] = vl_frame_part(6, 32, VL_DIALOG, VL_DIALOG_EDGE, None, 0)
    out["ws_AddM"] = solid(1, 32, VL_DIALOG)
    out["ws_AddR"] = vl_frame_part(6, 32, VL_DIALOG, VL_DIALOG_EDGE, None, 0)
    plus = Canvas(32, 32)
    plus.shape(outline(rounded_box(16, 16, 13, 13, 4), 1.2), VL_DIALOG_EDGE)
    plus.shape(union(segment(16, 9, 16, 23, 2.6), segment(9, 16, 23, 16, 2.6)), VL_DIALOG_EDGE)
    out["ws_ExpanderNone"] = plus
    out["ws_block_overlay"] = vl_block_overlay()
    share = Canvas(16, 16)
    share.paste(vl_glyph("Share", 16, GLYPH), 0, 0)
    out["share"] = share
    out["ErrorOverlayIcon"] = vl_block_overlay()
    pictures = {base + name + ".png": pic for name, pic in out.items()}
    # The tool-bar button that opens the balloon.
    button = Canvas(16, 16)
    button.shape(rounded_box(8, 8, 7.5, 7.5, 3), ACCENT)
    button.paste(vl_glyph("Share", 16, WHITE), 0, 0)
    pictures[SKIN + "/Customize/Button/actions/VaultLink.png"] = button
    return pictures


# --- the Bookmark Editor's tool bar and search box ("widget/module/BookmarkEditor/") -----------

def editor_tool_glyph(kind, colour):
    """16 x 16: back and forward arrows, a folder and a bookmark each with a plus, a cog."""
    c = Canvas(16, 16)
    if kind in ("GoBack", "GoForward"):
        for distance, tint in navigation_glyph("back" if kind == "GoBack" else "forward", 8, 8, colour):
            c.shape(distance, tint)
        return c
    if kind == "Setting":
        teeth = [segment(8 + 5.5 * math.cos(math.radians(a)), 8 + 5.5 * math.sin(math.radians(a)),
                         8 + 7 * math.cos(math.radians(a)), 8 + 7 * math.sin(math.radians(a)), 2.2)
                 for a in range(0, 360, 45)]
        c.shape(union(outline(circle(8, 8, 4.2), 1.6), *teeth), colour)
        return c
    if kind == "NewFolder":
        folder = colour if colour == GLYPH_INACTIVE else (232, 188, 80, 255)
        c.paste(folder_icon(13, 13, folder), 0, 2)
    else:
        star = colour if colour == GLYPH_INACTIVE else (232, 165, 37, 255)
        for distance, tint in navigation_glyph("bookmark-glow", 6.5, 8.5, star):
            c.shape(distance, tint)
    plus = ACCENT if colour != GLYPH_INACTIVE else colour
    c.shape(union(segment(12.5, 9, 12.5, 15, 1.6), segment(9.5, 12, 15.5, 12, 1.6)), plus)
    return c


def editor_drop_arrow(colour):
    # The settings button's arrow: 7 x 4 pointing down.
    c = Canvas(7, 4)
    c.shape(polygon([(0, 0), (7, 0), (3.5, 4)]), colour)
    return c


def search_box_back():
    # Three cells of 24 x 25: resting, hovered, focused; each a rounded field that the box
    # stretches as a nine-patch.
    c = Canvas(72, 25)
    looks = (((255, 255, 255, 255), (190, 196, 204, 255)), ((255, 255, 255, 255), (150, 170, 200, 255)),
             ((255, 255, 255, 255), ACCENT))
    for i, (fill, border) in enumerate(looks):
        c.shape(rounded_box(i * 24 + 12, 12.5, 11, 11.5, 4), border, (i * 24, 0, i * 24 + 24, 25))
        c.shape(rounded_box(i * 24 + 12, 12.5, 10, 10.5, 3), fill, (i * 24, 0, i * 24 + 24, 25))
    return c


def search_delete_strip():
    # Three columns of 16 x 16: the clear button resting, hovered and pressed.
    c = Canvas(48, 16)
    for i, back in enumerate(((176, 182, 190, 255), (130, 138, 150, 255), (90, 98, 110, 255))):
        c.paste(clear_button(back), i * 16, 0)
    return c


def bookmark_editor_pictures():
    folder = SKIN + "/module/BookmarkEditor/"
    out = {}
    for name in ("GoBack", "GoForward", "NewFolder", "NewBookmark", "Setting"):
        out[folder + name + ".png"] = editor_tool_glyph(name, GLYPH)
        out[folder + name + "_D.png"] = editor_tool_glyph(name, GLYPH_INACTIVE)
    out[folder + "Setting_Arrow.png"] = editor_drop_arrow(GLYPH)
    out[folder + "Setting_Arrow_D.png"] = editor_drop_arrow(GLYPH_INACTIVE)
    out[folder + "TreeInsertionMark.png"] = solid(16, 2, (0, 0, 0, 255))
    out[folder + "Search.png"] = magnifier((110, 116, 126, 255))
    out[folder + "Search.ico"] = IconFile(magnifier((110, 116, 126, 255)), magnifier((110, 116, 126, 255), 32))
    out[folder + "search_back.png"] = search_box_back()
    out[folder + "search_delete.png"] = search_delete_strip()
    return out


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    root = argv[1]
    for relative, canvas in sorted(pictures().items()):
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        data = canvas.ico() if relative.endswith(".ico") else canvas.png()
        try:
            with open(path, "rb") as existing:
                if existing.read() == data:
                    continue
        except OSError:
            pass
        # Replaced whole, so that a build stopped halfway never leaves a picture cut short.
        with open(path + ".tmp", "wb") as out:
            out.write(data)
        os.replace(path + ".tmp", path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
