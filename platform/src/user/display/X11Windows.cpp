// Top-level windows on the X server: one X window for each visible top-level window with a
// non-empty rectangle, at its screen rectangle, carrying its title, process, class, icon,
// opacity, shape and frame hints; its pixels are the backing store its windows draw into (or
// the layered contents), pushed by the drawing thread after each paint and again on expose.
// The window manager's moves and close requests come back as the window's own.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gdi/DisplaySurfaces.h"
#include "platform/gdi/icon.h"
#include "platform/utf16.h"
#include "user/controls/ControlState.h"
#include "user/display/Display.h"
#include "user/display/X11Display.h"
#include "user/windows/UserState.h"

#include <X11/extensions/shape.h>

namespace tw::user::x11 {
namespace {

// Under XLock().
std::vector<std::pair<int, PushCompositor>>& Compositors() {
  static auto* compositors = new std::vector<std::pair<int, PushCompositor>>;
  return *compositors;
}
int g_nextCompositor = 1;  // under XLock()

std::vector<WindowMadeHandler>& WindowMadeHandlers() {  // under XLock()
  static auto* handlers = new std::vector<WindowMadeHandler>;
  return *handlers;
}

std::unordered_map<HWND, std::unique_ptr<ShownWindow>>& Shown() {
  static auto* shown = new std::unordered_map<HWND, std::unique_ptr<ShownWindow>>;
  return *shown;
}

// What the X window needs to know of a top-level window, read under UserLock().
struct TopLevelFacts {
  bool exists = false;
  bool topLevel = false;
  bool visible = false;
  RECT rect{};
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND owner = nullptr;
  bool defaultFrame = true;
  bool minimized = false;
  bool maximized = false;
  bool active = false;  // the active window of its thread
  std::u16string text;
  std::u16string className;
};

TopLevelFacts FactsOf(HWND hwnd) {
  TopLevelFacts f;
  std::lock_guard<std::mutex> guard(UserLock());
  auto w = FindWindowLocked(hwnd);
  if (!w || w->destroying == 2) return f;
  f.exists = true;
  f.topLevel = !w->parent && !(w->style & WS_CHILD);
  f.visible = (w->style & WS_VISIBLE) != 0;
  f.rect = w->rect;
  f.style = w->style;
  f.exStyle = w->exStyle;
  f.owner = w->owner;
  f.defaultFrame = w->defaultFrame;
  f.minimized = w->minimized;
  f.maximized = w->maximized;
  if (auto q = QueueOfLocked(w->thread)) f.active = q->active == hwnd;
  f.text = w->text;
  if (w->cls) f.className = w->cls->name;
  return f;
}

// The top-level window a window belongs to, and where its client area (or whole window) lies in
// that window. With UserLock() held.
HWND TopLevelOfLocked(HWND hwnd, bool wholeWindow, RECT* inTop) {
  auto w = FindWindowLocked(hwnd);
  if (!w) return nullptr;
  RECT r = wholeWindow ? RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top} : w->client;
  for (;;) {
    if (!(w->style & WS_CHILD) || !w->parent || w->parent == HWND_MESSAGE) break;
    OffsetRect(&r, w->rect.left, w->rect.top);
    auto p = FindWindowLocked(w->parent);
    if (!p) return nullptr;
    OffsetRect(&r, p->client.left, p->client.top);
    w = p;
  }
  if (w->parent == HWND_MESSAGE) return nullptr;
  *inTop = r;
  return w->hwnd;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool Undecorated(const TopLevelFacts& f) {
  return (f.style & WS_CAPTION) != WS_CAPTION || !f.defaultFrame;
}

bool OverrideRedirect(const TopLevelFacts& f) {
  // Menus, tool tips and other owned pop-ups without a caption stay out of the window manager's
  // hands: it would frame them, place them and give them the focus.
  return (f.style & WS_POPUP) && (f.style & WS_CAPTION) != WS_CAPTION &&
         (f.owner || (f.exStyle & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE)));
}

void SetTitleLocked(::Display* d, const ShownWindow& s, const std::u16string& text) {
  const std::string utf8 = Utf16ToUtf8(text);
  XTextProperty property{};
  char* list[] = {const_cast<char*>(utf8.c_str())};
  if (Xutf8TextListToTextProperty(d, list, 1, XStdICCTextStyle, &property) >= Success) {
    XSetWMName(d, s.xwindow, &property);
    XFree(property.value);
  }
  XChangeProperty(d, s.xwindow, GetAtoms().netWmName, GetAtoms().utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
}

void SetFrameHintsLocked(::Display* d, ShownWindow& s, const TopLevelFacts& f) {
  s.undecorated = Undecorated(f);
  // _MOTIF_WM_HINTS: flags (decorations given), functions, decorations, input mode, status.
  long hints[5] = {2, 0, s.undecorated ? 0 : 1, 0, 0};
  XChangeProperty(d, s.xwindow, GetAtoms().motifWmHints, GetAtoms().motifWmHints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(hints), 5);
}

// The pixels of an icon as _NET_WM_ICON wants them: width, height, then ARGB rows.
std::vector<long> IconProperty(HICON icon) {
  std::vector<long> out;
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return out;
  HBITMAP color = info.hbmColor ? info.hbmColor : info.hbmMask;
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  if (color && ReadBitmapPixels(color, &width, &height, &pixels) && width > 0 && height > 0) {
    const bool hasAlpha = std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return (p >> 24) != 0; });
    out.push_back(width);
    out.push_back(height);
    for (std::uint32_t p : pixels) out.push_back(long(hasAlpha ? p : (p | 0xFF000000u)));
  }
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return out;
}

void SetIconLocked(::Display* d, const ShownWindow& s) {
  HICON big = nullptr, small = nullptr;
  if (auto icons = ControlState<WindowIcons>::Of(s.hwnd)) {
    std::lock_guard<std::mutex> guard(UserLock());
    big = icons->big;
    small = icons->small;
  }
  std::vector<long> property = IconProperty(big);
  std::vector<long> smallOne = IconProperty(small);
  property.insert(property.end(), smallOne.begin(), smallOne.end());
  if (property.empty()) {
    XDeleteProperty(d, s.xwindow, GetAtoms().netWmIcon);
    return;
  }
  XChangeProperty(d, s.xwindow, GetAtoms().netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(property.data()), int(property.size()));
}

void SetShapeLocked(::Display* d, const ShownWindow& s) {
  HRGN region = nullptr;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (auto w = FindWindowLocked(s.hwnd)) region = w->region.handle;
  }
  if (!region) {
    XShapeCombineMask(d, s.xwindow, ShapeBounding, 0, 0, 0, ShapeSet);
    return;
  }
  std::vector<XRectangle> rects;
  for (const RECT& r : gdi::RegionRectangles(region))
    rects.push_back(XRectangle{short(r.left), short(r.top), (unsigned short)(r.right - r.left),
                               (unsigned short)(r.bottom - r.top)});
  XShapeCombineRectangles(d, s.xwindow, ShapeBounding, 0, 0, rects.data(), int(rects.size()), ShapeSet, Unsorted);
}

// The window's opacity on the screen: the layered attributes' constant alpha times the
// constant alpha of its last UpdateLayeredWindow, times how far a fade in has come.
void SetOpacityLocked(::Display* d, const ShownWindow& s) {
  unsigned alpha = 255;
  if (auto attributes = ControlState<LayeredAttributes>::Of(s.hwnd); attributes && (attributes->flags & LWA_ALPHA))
    alpha = attributes->alpha;
  tw::LayeredWindowContents contents;
  if (tw::GetLayeredWindowContents(s.hwnd, &contents) && (contents.flags & ULW_ALPHA))
    alpha = alpha * contents.constantAlpha / 255;
  if (auto fade = ControlState<FadeOpacity>::Of(s.hwnd)) alpha = alpha * fade->alpha / 255;
  if (alpha >= 255) {
    XDeleteProperty(d, s.xwindow, GetAtoms().netWmWindowOpacity);
    return;
  }
  long opacity = long(std::uint64_t(alpha) * 0xFFFFFFFFull / 255);
  XChangeProperty(d, s.xwindow, GetAtoms().netWmWindowOpacity, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&opacity), 1);
}

// Puts part of a 32-bit image (0xAARRGGBB words, `width` a row) on the window, `shift` pixels
// further on the window than in the image.
void PutPixelsLocked(::Display* d, const ShownWindow& s, std::uint32_t* pixels, int width, int height, RECT part,
                     POINT shift = {0, 0}) {
  part.left = std::max<LONG>(part.left, 0);
  part.top = std::max<LONG>(part.top, 0);
  part.right = std::min<LONG>(part.right, width);
  part.bottom = std::min<LONG>(part.bottom, height);
  if (part.right <= part.left || part.bottom <= part.top) return;
  Visual* visual = s.argb ? ArgbVisual() : DefaultVisual(d, Screen());
  const int depth = s.argb ? 32 : DefaultDepth(d, Screen());
  XImage* image = XCreateImage(d, visual, unsigned(depth), ZPixmap, 0, reinterpret_cast<char*>(pixels),
                               unsigned(width), unsigned(height), 32, width * 4);
  if (!image) return;
  const unsigned columns = unsigned(part.right - part.left), rows = unsigned(part.bottom - part.top);
  // Xlib cuts a put larger than one request of 256 KB into bands of rows, and the server may
  // serve other clients between two bands: the screen, and any picture taken of it, would show
  // the new pixels above and the old below. A put that large goes to a pixmap first and onto
  // the window in one copy.
  const long oneRequest = std::min<long>(65536, XMaxRequestSize(d)) * 4 - 64;
  if (long(columns) * long(rows) * 4 > oneRequest) {
    const Pixmap staging = XCreatePixmap(d, s.xwindow, columns, rows, unsigned(depth));
    XPutImage(d, staging, s.gc, image, part.left, part.top, 0, 0, columns, rows);
    XSetGraphicsExposures(d, s.gc, False);
    XCopyArea(d, staging, s.xwindow, s.gc, 0, 0, columns, rows, part.left + shift.x, part.top + shift.y);
    XFreePixmap(d, staging);
  } else {
    XPutImage(d, s.xwindow, s.gc, image, part.left, part.top, part.left + shift.x, part.top + shift.y, columns, rows);
  }
  image->data = nullptr;  // the pixels stay the caller's
  XDestroyImage(image);
}

// The backing store at the window's size, keeping what it held.
void EnsureStoreLocked(ShownWindow& s, SIZE size) {
  if (s.store && s.storeSize.cx == size.cx && s.storeSize.cy == size.cy) return;
  if (size.cx <= 0 || size.cy <= 0) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = size.cx;
  info.bmiHeader.biHeight = -size.cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP store = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!store || !bits) return;
  auto* fresh = static_cast<std::uint32_t*>(bits);
  std::fill(fresh, fresh + std::size_t(size.cx) * std::size_t(size.cy), 0xFFFFFFFFu);
  if (s.store) {
    const int rows = std::min(size.cy, s.storeSize.cy), columns = std::min(size.cx, s.storeSize.cx);
    for (int y = 0; y < rows; ++y)
      std::memcpy(fresh + std::size_t(y) * std::size_t(size.cx), s.storeBits + std::size_t(y) * std::size_t(s.storeSize.cx),
                  std::size_t(columns) * 4);
    // A DC still drawing into the old store keeps it alive until it is released.
    DeleteObject(s.store);
  }
  s.store = store;
  s.storeBits = fresh;
  s.storeSize = size;
}

// Pushes a part of the window (window coordinates) from what the window shows.
std::uint32_t KeyOf(COLORREF color) {
  return (std::uint32_t(GetRValue(color)) << 16) | (std::uint32_t(GetGValue(color)) << 8) | GetBValue(color);
}

// A window with a colour key takes the shape of its other pixels, so that what lies below shows
// through the key without a compositing manager (a window region, when it has one, wins).
void ShapeByKeyLocked(::Display* d, ShownWindow& s, const std::uint32_t* pixels, int width, int height,
                      std::optional<std::uint32_t> key) {
  bool hasRegion = false;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (auto w = FindWindowLocked(s.hwnd)) hasRegion = w->region.handle != nullptr;
  }
  if (hasRegion) return;
  if (!key) {
    if (s.keyShaped) SetShapeLocked(d, s);
    s.keyShaped = false;
    return;
  }
  // The runs of each row; a row with the runs of the one above makes its rectangles taller.
  std::vector<XRectangle> rects;
  std::size_t rowStart = 0, previousStart = 0;
  for (int y = 0; y < height; ++y) {
    rowStart = rects.size();
    const std::uint32_t* row = pixels + std::size_t(y) * std::size_t(width);
    for (int x = 0; x < width;) {
      if ((row[x] & 0xFFFFFFu) == *key) {
        ++x;
        continue;
      }
      const int from = x;
      while (x < width && (row[x] & 0xFFFFFFu) != *key) ++x;
      rects.push_back(XRectangle{short(from), short(y), (unsigned short)(x - from), 1});
    }
    const std::size_t count = rects.size() - rowStart, above = rowStart - previousStart;
    bool same = y > 0 && count == above && count > 0;
    for (std::size_t i = 0; same && i < count; ++i)
      same = rects[rowStart + i].x == rects[previousStart + i].x &&
             rects[rowStart + i].width == rects[previousStart + i].width &&
             rects[previousStart + i].y + rects[previousStart + i].height == y;
    if (same) {
      for (std::size_t i = 0; i < count; ++i) ++rects[previousStart + i].height;
      rects.resize(rowStart);
    } else {
      previousStart = rowStart;
    }
  }
  XShapeCombineRectangles(d, s.xwindow, ShapeBounding, 0, 0, rects.data(), int(rects.size()), ShapeSet, Unsorted);
  s.keyShaped = true;
}

// Whether a compositing manager puts the screen together from the windows' own pixels; asked
// of the server once per connection.
bool CompositedLocked(::Display* d) {
  static ::Display* asked = nullptr;
  static bool composited = false;
  if (asked != d) {
    const std::string selection = "_NET_WM_CM_S" + std::to_string(Screen());
    composited = XGetSelectionOwner(d, XInternAtom(d, selection.c_str(), False)) != None;
    asked = d;
  }
  return composited;
}

// A layered window with per-pixel alpha that nothing on the server would blend: without a
// compositing manager (or a 32-bit visual) the server shows its pixels as they are, a shadow's
// clear and half-clear ones black. Such a window is put together here, over what our windows
// below it show.
bool ComposedHereLocked(::Display* d, const ShownWindow& s, const tw::LayeredWindowContents& contents) {
  return contents.alphaFormat != 0 && (contents.flags & ULW_ALPHA) && (!s.argb || !CompositedLocked(d));
}

// A premultiplied pixel over an opaque one, with the constant alpha on top.
std::uint32_t Over(std::uint32_t source, std::uint32_t below, unsigned constantAlpha) {
  const unsigned alpha = (source >> 24) * constantAlpha / 255;
  std::uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const unsigned s = ((source >> shift) & 0xFF) * constantAlpha / 255, b = (below >> shift) & 0xFF;
    out |= std::uint32_t(std::min(255u, s + b * (255 - alpha) / 255)) << shift;
  }
  return out;
}

// The X windows on the root, bottom first.
std::vector<::Window> StackingLocked(::Display* d) {
  ::Window rootReturn = 0, parentReturn = 0, *children = nullptr;
  unsigned int count = 0;
  std::vector<::Window> stacking;
  if (XQueryTree(d, Root(), &rootReturn, &parentReturn, &children, &count)) stacking.assign(children, children + count);
  if (children) XFree(children);
  return stacking;
}

// One window's pixels (its store, or its layered contents) laid over `under`, the screen's
// rectangle `area`, where the window's region lets them show.
void LayOverLocked(const ShownWindow& below, const RECT& area, std::vector<std::uint32_t>& under) {
  tw::LayeredWindowContents contents;
  const bool layered = tw::GetLayeredWindowContents(below.hwnd, &contents) && contents.size.cx > 0 && contents.size.cy > 0;
  const std::uint32_t* pixels = layered ? contents.pixels.data() : below.storeBits;
  const SIZE size = layered ? contents.size : below.storeSize;
  if (!pixels || size.cx <= 0 || size.cy <= 0) return;
  const bool blended = layered && contents.alphaFormat != 0 && (contents.flags & ULW_ALPHA);
  const unsigned constantAlpha = layered && (contents.flags & ULW_ALPHA) ? contents.constantAlpha : 255;
  const std::optional<std::uint32_t> key =
      layered && (contents.flags & ULW_COLORKEY) ? std::optional<std::uint32_t>(KeyOf(contents.colorKey)) : std::nullopt;
  std::vector<RECT> parts{RECT{0, 0, size.cx, size.cy}};
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (auto w = FindWindowLocked(below.hwnd); w && w->region.handle) parts = gdi::RegionRectangles(w->region.handle);
  }
  const LONG width = area.right - area.left;
  for (const RECT& part : parts) {
    // The part in the screen's coordinates, cut to the area and to the window's pixels.
    const LONG left = std::max<LONG>(below.placed.left + std::max<LONG>(part.left, 0), area.left);
    const LONG top = std::max<LONG>(below.placed.top + std::max<LONG>(part.top, 0), area.top);
    const LONG right = std::min<LONG>(below.placed.left + std::min<LONG>(part.right, size.cx), area.right);
    const LONG bottom = std::min<LONG>(below.placed.top + std::min<LONG>(part.bottom, size.cy), area.bottom);
    for (LONG y = top; y < bottom; ++y)
      for (LONG x = left; x < right; ++x) {
        const std::uint32_t p =
            pixels[std::size_t(y - below.placed.top) * std::size_t(size.cx) + std::size_t(x - below.placed.left)];
        if (key && (p & 0xFFFFFFu) == *key) continue;
        std::uint32_t& out = under[std::size_t(y - area.top) * std::size_t(width) + std::size_t(x - area.left)];
        out = blended ? Over(p, out, constantAlpha) : (p | 0xFF000000u);
      }
  }
}

// The part (window coordinates, inside the contents) of the window's pixels put over what our
// own windows below it show (black where none does), as a compositing manager would show it.
std::vector<std::uint32_t> ComposedLocked(::Display* d, const ShownWindow& s, const tw::LayeredWindowContents& contents,
                                          const RECT& part) {
  const RECT area{s.placed.left + part.left, s.placed.top + part.top, s.placed.left + part.right,
                  s.placed.top + part.bottom};
  const LONG width = part.right - part.left;
  std::vector<std::uint32_t> out(std::size_t(width) * std::size_t(part.bottom - part.top), 0xFF000000u);
  for (::Window x : StackingLocked(d)) {
    if (x == s.xwindow) break;
    const ShownWindow* below = FindShownByXLocked(x);
    if (below && below->mapped) LayOverLocked(*below, area, out);
  }
  for (LONG y = part.top; y < part.bottom; ++y)
    for (LONG x = part.left; x < part.right; ++x) {
      std::uint32_t& p = out[std::size_t(y - part.top) * std::size_t(width) + std::size_t(x - part.left)];
      p = Over(contents.pixels[std::size_t(y) * std::size_t(contents.size.cx) + std::size_t(x)], p, contents.constantAlpha);
    }
  return out;
}

void PushLocked(::Display* d, ShownWindow& s, RECT part);

// Puts again what the windows composed here that lie over `s` show of its part (window
// coordinates), which just changed; a composed window's own push goes no further.
void RecomposeAboveLocked(::Display* d, const ShownWindow& s, const RECT& part) {
  static int depth = 0;  // under XLock()
  if (depth > 0) return;
  const RECT changed{s.placed.left + part.left, s.placed.top + part.top, s.placed.left + part.right,
                     s.placed.top + part.bottom};
  std::vector<std::pair<ShownWindow*, RECT>> over;
  for (auto& [hwnd, shown] : Shown()) {
    const RECT& a = shown->placed;
    const RECT common{std::max(a.left, changed.left), std::max(a.top, changed.top), std::min(a.right, changed.right),
                      std::min(a.bottom, changed.bottom)};
    if (shown.get() != &s && shown->composedHere && shown->mapped && common.left < common.right &&
        common.top < common.bottom)
      over.emplace_back(shown.get(), RECT{common.left - a.left, common.top - a.top, common.right - a.left,
                                          common.bottom - a.top});
  }
  if (over.empty()) return;
  const std::vector<::Window> stacking = StackingLocked(d);
  auto place = [&](::Window w) { return std::find(stacking.begin(), stacking.end(), w) - stacking.begin(); };
  ++depth;
  for (auto& [above, inAbove] : over)
    if (place(above->xwindow) > place(s.xwindow)) PushLocked(d, *above, inAbove);
  --depth;
}

bool HasLayeredContents(HWND hwnd, tw::LayeredWindowContents* contents) {
  return tw::GetLayeredWindowContents(hwnd, contents) && contents->size.cx > 0 && contents->size.cy > 0;
}

// The user area's hit tests follow where the server sends the pointer: a click let through to
// the window below must find that window under it (WindowFromPoint), or the window it reached
// takes it for one meant for another and drops it, as the main window dropped a click on the
// address field's face before the face had its first pixels.
void NotePointerPassesLocked(HWND hwnd, bool passes) {
  std::lock_guard<std::mutex> user(UserLock());
  if (auto w = FindWindowLocked(hwnd)) w->pointerPassesThrough = passes;
}

// The pointer reaches a layered window once it has pixels to show: its input shape follows its
// shape again.
void TakeInputOnFirstLookLocked(::Display* d, ShownWindow& s, bool hasContents) {
  if (!s.inputHeldBack || (!hasContents && !s.store)) return;
  s.inputHeldBack = false;
  NotePointerPassesLocked(s.hwnd, false);
  XShapeCombineMask(d, s.xwindow, ShapeInput, 0, 0, None, ShapeSet);
}

void PushLocked(::Display* d, ShownWindow& s, RECT part) {
  tw::LayeredWindowContents contents;
  const bool hasContents = HasLayeredContents(s.hwnd, &contents);
  TakeInputOnFirstLookLocked(d, s, hasContents);
  if (hasContents) {
    // Premultiplied for the 32-bit visual: without per-pixel alpha every pixel is opaque, and
    // the colour key's pixels are clear.
    const bool perPixel = contents.alphaFormat != 0 && (contents.flags & ULW_ALPHA);
    const std::uint32_t key = KeyOf(contents.colorKey);
    ShapeByKeyLocked(d, s, contents.pixels.data(), contents.size.cx, contents.size.cy,
                     (contents.flags & ULW_COLORKEY) ? std::optional<std::uint32_t>(key) : std::nullopt);
    s.composedHere = ComposedHereLocked(d, s, contents);
    if (s.composedHere) {
      const RECT inside{std::max<LONG>(part.left, 0), std::max<LONG>(part.top, 0), std::min<LONG>(part.right, contents.size.cx),
                        std::min<LONG>(part.bottom, contents.size.cy)};
      if (inside.right <= inside.left || inside.bottom <= inside.top) return;
      std::vector<std::uint32_t> composed = ComposedLocked(d, s, contents, inside);
      const int width = inside.right - inside.left, height = inside.bottom - inside.top;
      PutPixelsLocked(d, s, composed.data(), width, height, RECT{0, 0, width, height}, POINT{inside.left, inside.top});
      RecomposeAboveLocked(d, s, inside);
      return;
    }
    for (std::uint32_t& p : contents.pixels) {
      if ((contents.flags & ULW_COLORKEY) && (p & 0xFFFFFFu) == key)
        p = 0;
      else if (!perPixel || !s.argb)
        p |= 0xFF000000u;
    }
    PutPixelsLocked(d, s, contents.pixels.data(), contents.size.cx, contents.size.cy, part);
    RecomposeAboveLocked(d, s, part);
    return;
  }
  s.composedHere = false;
  if (!s.store) return;
  for (const auto& [id, compose] : Compositors()) compose(s.hwnd, s.storeBits, s.storeSize, part);
  std::optional<std::uint32_t> key;
  if (auto attributes = ControlState<LayeredAttributes>::Of(s.hwnd); attributes && (attributes->flags & LWA_COLORKEY))
    key = KeyOf(attributes->colorKey);
  if (key || s.keyShaped) ShapeByKeyLocked(d, s, s.storeBits, s.storeSize.cx, s.storeSize.cy, key);
  if (!s.argb) {
    PutPixelsLocked(d, s, s.storeBits, s.storeSize.cx, s.storeSize.cy, part);
    RecomposeAboveLocked(d, s, part);
    return;
  }
  // On the 32-bit visual what GDI painted (its alpha byte left at 0) is opaque, but for the
  // layered attributes' colour key; a copy, so that the store keeps what was drawn.
  part.left = std::max<LONG>(part.left, 0);
  part.top = std::max<LONG>(part.top, 0);
  part.right = std::min<LONG>(part.right, s.storeSize.cx);
  part.bottom = std::min<LONG>(part.bottom, s.storeSize.cy);
  if (part.right <= part.left || part.bottom <= part.top) return;
  const int width = part.right - part.left, height = part.bottom - part.top;
  std::vector<std::uint32_t> shown(std::size_t(width) * std::size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p =
          s.storeBits[std::size_t(part.top + y) * std::size_t(s.storeSize.cx) + std::size_t(part.left + x)];
      shown[std::size_t(y) * std::size_t(width) + std::size_t(x)] = key && (p & 0xFFFFFFu) == *key ? 0 : p | 0xFF000000u;
    }
  PutPixelsLocked(d, s, shown.data(), width, height, RECT{0, 0, width, height}, POINT{part.left, part.top});
  RecomposeAboveLocked(d, s, part);
}

void CreateLocked(::Display* d, HWND hwnd, const TopLevelFacts& f) {
  auto s = std::make_unique<ShownWindow>();
  s->hwnd = hwnd;
  s->argb = (f.exStyle & WS_EX_LAYERED) && ArgbVisual();
  s->overrideRedirect = OverrideRedirect(f);
  s->placed = f.rect;
  XSetWindowAttributes a{};
  a.background_pixmap = 0;  // None: what was there stays until our pixels come
  a.border_pixel = 0;
  a.override_redirect = s->overrideRedirect ? True : False;
  a.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                 PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask | StructureNotifyMask |
                 PropertyChangeMask;
  unsigned long mask = CWBackPixmap | CWBorderPixel | CWOverrideRedirect | CWEventMask;
  if (s->argb) {
    a.colormap = ArgbColormap();
    mask |= CWColormap;
  }
  s->xwindow = XCreateWindow(d, Root(), f.rect.left, f.rect.top, unsigned(std::max<LONG>(1, f.rect.right - f.rect.left)),
                             unsigned(std::max<LONG>(1, f.rect.bottom - f.rect.top)), 0, s->argb ? 32 : CopyFromParent,
                             InputOutput, s->argb ? ArgbVisual() : CopyFromParent, mask, &a);
  s->gc = XCreateGC(d, s->xwindow, 0, nullptr);
  XClassHint classHint{const_cast<char*>("tarnwick"), const_cast<char*>("tarnwick")};
  XSetClassHint(d, s->xwindow, &classHint);
  XWMHints wmHints{};
  wmHints.flags = InputHint;
  wmHints.input = (f.exStyle & WS_EX_NOACTIVATE) ? False : True;
  XSetWMHints(d, s->xwindow, &wmHints);
  XSizeHints sizeHints{};
  // The window itself, not a frame round it, stands at the window's rectangle.
  sizeHints.flags = USPosition | USSize | PWinGravity;
  sizeHints.win_gravity = StaticGravity;
  sizeHints.x = f.rect.left;
  sizeHints.y = f.rect.top;
  sizeHints.width = f.rect.right - f.rect.left;
  sizeHints.height = f.rect.bottom - f.rect.top;
  XSetWMNormalHints(d, s->xwindow, &sizeHints);
  long pid = long(::getpid());
  XChangeProperty(d, s->xwindow, GetAtoms().netWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  Atom protocols[] = {GetAtoms().wmDeleteWindow};
  XSetWMProtocols(d, s->xwindow, protocols, 1);
  Atom type = s->overrideRedirect ? ((f.exStyle & WS_EX_TOOLWINDOW) && f.className != u"#32768"
                                         ? GetAtoms().netWmWindowTypeTooltip
                                         : GetAtoms().netWmWindowTypePopupMenu)
              : f.className == u"#32770" ? GetAtoms().netWmWindowTypeDialog
                                         : GetAtoms().netWmWindowTypeNormal;
  XChangeProperty(d, s->xwindow, GetAtoms().netWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
  if (ShownWindow* owner = f.owner ? FindShownLocked(f.owner) : nullptr)
    XSetTransientForHint(d, s->xwindow, owner->xwindow);
  SetTitleLocked(d, *s, f.text);
  SetFrameHintsLocked(d, *s, f);
  if (f.maximized && !s->overrideRedirect) {
    // Before the window is mapped its state is a property the window manager reads.
    Atom state[] = {GetAtoms().netWmStateMaximizedVert, GetAtoms().netWmStateMaximizedHorz};
    XChangeProperty(d, s->xwindow, GetAtoms().netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(state), 2);
    s->maximized = true;
  }
  SetIconLocked(d, *s);
  SetShapeLocked(d, *s);
  SetOpacityLocked(d, *s);
  // A transparent layered window (a shadow, say) lets the pointer through to what lies below,
  // and so does any layered window until its first pixels: mapped with no background of its
  // own, it shows what lies there, as the tab strip's title over the menu bar did.
  tw::LayeredWindowContents contents;
  const bool transparent = (f.exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT);
  s->inputHeldBack = !transparent && (f.exStyle & WS_EX_LAYERED) && !HasLayeredContents(hwnd, &contents);
  if (transparent || s->inputHeldBack) {
    XShapeCombineRectangles(d, s->xwindow, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    NotePointerPassesLocked(hwnd, true);
  }
  for (const WindowMadeHandler& made : WindowMadeHandlers()) made(d, hwnd, s->xwindow);
  Shown()[hwnd] = std::move(s);
}

void ReleaseLocked(::Display* d, ShownWindow& s) {
  if (d) {
    if (s.gc) XFreeGC(d, s.gc);
    XDestroyWindow(d, s.xwindow);
  }
  if (s.store) DeleteObject(s.store);
}

void RaiseOwnedLocked(::Display* d, HWND owner);

// Raises the windows, keeping their order among themselves, and then the windows each owns
// above them all.
void RaiseInStackingOrderLocked(::Display* d, std::vector<std::pair<HWND, ::Window>> windows) {
  if (windows.empty()) return;
  // The server lists the root's children from the bottom up: raising them in that order keeps
  // the one that was on top on top.
  ::Window rootReturn = 0, parentReturn = 0, *children = nullptr;
  unsigned int count = 0;
  std::vector<::Window> stacking;
  if (XQueryTree(d, Root(), &rootReturn, &parentReturn, &children, &count)) stacking.assign(children, children + count);
  if (children) XFree(children);
  auto place = [&](::Window w) { return std::find(stacking.begin(), stacking.end(), w) - stacking.begin(); };
  std::stable_sort(windows.begin(), windows.end(), [&](const auto& a, const auto& b) { return place(a.second) < place(b.second); });
  // Each window's owned ones go up only once all of them are up: raised one owner after the
  // other, a later one covered what an earlier one owns, as the drop-down's frame (owned by the
  // main window) covered the list of results (owned by the address field) and showed black.
  for (const auto& [hwnd, xwindow] : windows) XRaiseWindow(d, xwindow);
  for (const auto& [hwnd, xwindow] : windows) RaiseOwnedLocked(d, hwnd);
}

// Raises the shown windows that `owner` owns, and theirs, above it, keeping their order among
// themselves: an owned window stays above its owner, so that raising the owner when it takes the
// focus (a box it waits for closing, the page handing the focus back) never hides a box, a tool
// bar's floating field or a menu it owns behind it.
void RaiseOwnedLocked(::Display* d, HWND owner) {
  std::vector<std::pair<HWND, ::Window>> owned;
  {
    std::lock_guard<std::mutex> user(UserLock());
    for (auto& [hwnd, shown] : Shown()) {
      auto w = FindWindowLocked(hwnd);
      // One shown but not yet mapped goes up too: the server maps it where it stands.
      if (w && w->owner == owner && (shown->mapped || (w->style & WS_VISIBLE))) owned.emplace_back(hwnd, shown->xwindow);
    }
  }
  RaiseInStackingOrderLocked(d, std::move(owned));
}

// Without a window manager nothing keeps the topmost windows above the others: after raising a
// window that is not topmost, the shown topmost windows go back above it, as a docked pop-up
// beside the main window must stay in sight and take its clicks.
void RaiseTopmostAboveLocked(::Display* d, HWND raised) {
  std::vector<std::pair<HWND, ::Window>> topmost;
  {
    std::lock_guard<std::mutex> user(UserLock());
    if (auto w = FindWindowLocked(raised); !w || (w->exStyle & WS_EX_TOPMOST)) return;
    for (auto& [hwnd, shown] : Shown()) {
      auto w = FindWindowLocked(hwnd);
      if (w && hwnd != raised && (w->exStyle & WS_EX_TOPMOST) && (shown->mapped || (w->style & WS_VISIBLE)))
        topmost.emplace_back(hwnd, shown->xwindow);
    }
  }
  RaiseInStackingOrderLocked(d, std::move(topmost));
}

// Gives the window the X focus (the window manager decides where one runs).
void FocusLocked(::Display* d, ShownWindow& s) {
  s.wantsFocus = false;
  if (s.overrideRedirect) return;
  NoteFocusRequestLocked(NextRequest(d));
  if (HasWindowManager()) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = s.xwindow;
    e.xclient.message_type = GetAtoms().netActiveWindow;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // from an application
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  } else {
    XRaiseWindow(d, s.xwindow);
    RaiseOwnedLocked(d, s.hwnd);
    RaiseTopmostAboveLocked(d, s.hwnd);
    XSetInputFocus(d, s.xwindow, RevertToParent, CurrentTime);
  }
}

bool SurfaceOf(HWND hwnd, bool wholeWindow, WindowSurface* surface) {
  ::Display* d = Connection();
  if (!d) return false;
  std::lock_guard<std::mutex> guard(XLock());
  RECT inTop{};
  HWND top;
  SIZE size{};
  {
    std::lock_guard<std::mutex> user(UserLock());
    // A hidden child, or one under a hidden parent, has no part of the screen to draw on.
    if (auto w = FindWindowLocked(hwnd); w && (w->style & WS_CHILD) && !ShownWithParentsLocked(*w)) return false;
    top = TopLevelOfLocked(hwnd, wholeWindow, &inTop);
    if (auto t = top ? FindWindowLocked(top) : nullptr) size = SIZE{t->rect.right - t->rect.left, t->rect.bottom - t->rect.top};
  }
  ShownWindow* s = top ? FindShownLocked(top) : nullptr;
  if (!s) return false;
  EnsureStoreLocked(*s, size);
  if (!s->store) return false;
  surface->bitmap = s->store;
  surface->origin = POINT{inTop.left, inTop.top};
  surface->size = SIZE{inTop.right - inTop.left, inTop.bottom - inTop.top};
  return true;
}

// A window with WS_CLIPCHILDREN draws around its visible children.
std::vector<RECT> ClippedOut(HWND hwnd, bool wholeWindow) {
  std::vector<RECT> out;
  std::lock_guard<std::mutex> guard(UserLock());
  auto w = FindWindowLocked(hwnd);
  if (!w || !(w->style & WS_CLIPCHILDREN)) return out;
  for (HWND c : w->children) {
    auto child = FindWindowLocked(c);
    if (!child || !(child->style & WS_VISIBLE)) continue;
    RECT r = child->rect;  // the parent's client coordinates
    if (wholeWindow) OffsetRect(&r, w->client.left, w->client.top);
    out.push_back(r);
  }
  return out;
}

// A window DC was released: the window's part of its top-level window goes to the screen, with
// the surface the window area attached for it composed in.
void Drawn(HWND hwnd) {
  ::Display* d = Connection();
  if (!d) return;
  {
    std::lock_guard<std::mutex> guard(XLock());
    RECT inTop{};
    HWND top;
    {
      std::lock_guard<std::mutex> user(UserLock());
      top = TopLevelOfLocked(hwnd, true, &inTop);
    }
    ShownWindow* s = top ? FindShownLocked(top) : nullptr;
    if (!s) return;
    WindowSurface attached;
    if (s->store && gdi::AttachedWindowSurface(hwnd, true, &attached)) {
      int width = 0, height = 0;
      std::vector<std::uint32_t> pixels;
      if (ReadBitmapPixels(attached.bitmap, &width, &height, &pixels)) {
        for (LONG y = 0; y < inTop.bottom - inTop.top; ++y) {
          const LONG sy = attached.origin.y + y, ty = inTop.top + y;
          if (sy < 0 || sy >= height || ty < 0 || ty >= s->storeSize.cy) continue;
          for (LONG x = 0; x < inTop.right - inTop.left; ++x) {
            const LONG sx = attached.origin.x + x, tx = inTop.left + x;
            if (sx < 0 || sx >= width || tx < 0 || tx >= s->storeSize.cx) continue;
            s->storeBits[std::size_t(ty) * std::size_t(s->storeSize.cx) + std::size_t(tx)] =
                pixels[std::size_t(sy) * std::size_t(width) + std::size_t(sx)];
          }
        }
      }
    }
    PushLocked(d, *s, inTop);
  }
  Flush();
}

}  // namespace

ShownWindow* FindShownLocked(HWND hwnd) {
  auto it = Shown().find(hwnd);
  return it == Shown().end() ? nullptr : it->second.get();
}

ShownWindow* FindShownByXLocked(::Window xwindow) {
  for (auto& [hwnd, s] : Shown())
    if (s->xwindow == xwindow) return s.get();
  return nullptr;
}

::Window XWindowOf(HWND top) {
  std::lock_guard<std::mutex> guard(XLock());
  ShownWindow* s = FindShownLocked(top);
  return s ? s->xwindow : 0;
}

void AddWindowMadeHandler(WindowMadeHandler handler) {
  std::lock_guard<std::mutex> guard(XLock());
  WindowMadeHandlers().push_back(std::move(handler));
}

int AddPushCompositor(PushCompositor compositor) {
  std::lock_guard<std::mutex> guard(XLock());
  const int id = g_nextCompositor++;
  Compositors().emplace_back(id, std::move(compositor));
  return id;
}

void RemovePushCompositor(int id) {
  std::lock_guard<std::mutex> guard(XLock());
  auto& list = Compositors();
  list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& e) { return e.first == id; }), list.end());
}

HWND WindowOfX(::Window xwindow) {
  std::lock_guard<std::mutex> guard(XLock());
  ShownWindow* s = FindShownByXLocked(xwindow);
  return s ? s->hwnd : nullptr;
}

void ForgetShownLocked() {
  for (auto& [hwnd, s] : Shown()) ReleaseLocked(Connection(), *s);
  Shown().clear();
}

void InstallSurfaceHooks() {
  gdi::SetDisplaySurfaceHooks(gdi::DisplaySurfaceHooks{&SurfaceOf, &Drawn, &ClippedOut});
}

namespace {

bool OnExpose(::Display* d, const XExposeEvent& expose) {
  std::lock_guard<std::mutex> guard(XLock());
  if (ShownWindow* s = FindShownByXLocked(expose.window)) {
    const RECT part{expose.x, expose.y, expose.x + expose.width, expose.y + expose.height};
    PushLocked(d, *s, part);
  }
  XFlush(d);
  return true;
}

bool OnMapNotify(::Display* d, const XMapEvent& map) {
  std::lock_guard<std::mutex> guard(XLock());
  if (ShownWindow* s = FindShownByXLocked(map.window)) {
    s->mapped = true;
    if (s->wantsFocus) FocusLocked(d, *s);
  }
  XFlush(d);
  return true;
}

bool OnUnmapNotify(const XUnmapEvent& unmap) {
  std::lock_guard<std::mutex> guard(XLock());
  if (ShownWindow* s = FindShownByXLocked(unmap.window)) s->mapped = false;
  return true;
}

bool OnConfigureNotify(::Display* d, const XConfigureEvent& configure) {
  // Where the window now is on the screen (a window manager's frame lies around it).
  HWND hwnd = nullptr;
  RECT now{};
  {
    std::lock_guard<std::mutex> guard(XLock());
    ShownWindow* s = FindShownByXLocked(configure.window);
    if (!s) return true;
    // A report the server made before it handled our latest rectangle tells of a state that
    // rectangle replaces. Any later one is where the window is (ours, or a move or a resize of
    // someone else's: the window manager, or another client of the server), even when it is
    // a rectangle we asked for earlier.
    if (configure.serial < s->placeRequest) return true;
    int x = configure.x, y = configure.y;
    ::Window child = 0;
    if (!configure.send_event) XTranslateCoordinates(d, s->xwindow, Root(), 0, 0, &x, &y, &child);
    now = RECT{x, y, x + configure.width, y + configure.height};
    if (SameRect(now, s->placed)) return true;
    s->placed = now;
    hwnd = s->hwnd;
  }
  display::RunOnWindowThread(hwnd, [hwnd, now] {
    RECT r{};
    GetWindowRect(hwnd, &r);
    if (!SameRect(r, now))
      SetWindowPos(hwnd, nullptr, now.left, now.top, now.right - now.left, now.bottom - now.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  });
  return true;
}

bool OnPropertyNotify(::Display* d, const XPropertyEvent& property) {
  // The window manager minimizes and restores through WM_STATE: the window is told as it
  // would be by the system's own commands.
  if (property.atom != GetAtoms().wmState) return false;
  HWND hwnd = nullptr;
  bool iconic = false;
  {
    std::lock_guard<std::mutex> guard(XLock());
    ShownWindow* s = FindShownByXLocked(property.window);
    if (!s) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, s->xwindow, GetAtoms().wmState, 0, 2, False, GetAtoms().wmState, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32 && count >= 1)
      iconic = reinterpret_cast<const long*>(data)[0] == 3;  // IconicState
    if (data) XFree(data);
    if (iconic == s->iconic) return true;
    s->iconic = iconic;
    hwnd = s->hwnd;
  }
  if (iconic) {
    display::RunOnWindowThread(hwnd, [hwnd] {
      if (!IsIconic(hwnd)) SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    });
  } else {
    // As a restore from the task bar: posted, so that the window's message hooks see it.
    display::RunOnWindowThread(hwnd, [hwnd] {
      if (IsIconic(hwnd)) PostMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    });
  }
  return true;
}

bool OnClientMessage(const XClientMessageEvent& message) {
  if (message.message_type != GetAtoms().wmProtocols || Atom(message.data.l[0]) != GetAtoms().wmDeleteWindow)
    return false;
  // The window manager's close button: as the system menu's Close.
  if (HWND hwnd = WindowOfX(message.window)) PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  return true;
}

}  // namespace

bool HandleWindowEvent(XEvent& event) {
  ::Display* d = Connection();
  if (!d) return false;
  switch (event.type) {
    case Expose: return OnExpose(d, event.xexpose);
    case MapNotify: return OnMapNotify(d, event.xmap);
    case UnmapNotify: return OnUnmapNotify(event.xunmap);
    case ConfigureNotify: return OnConfigureNotify(d, event.xconfigure);
    case PropertyNotify: return OnPropertyNotify(d, event.xproperty);
    case ClientMessage: return OnClientMessage(event.xclient);
    default: return false;
  }
}

}  // namespace tw::user::x11

namespace tw::user::display {

using namespace x11;

void WindowPlaced(HWND hwnd) {
  ::Display* d = Connection();
  if (!d) return;
  const TopLevelFacts f = FactsOf(hwnd);
  if (!f.exists || !f.topLevel) return;
  const bool show = f.visible && f.rect.right > f.rect.left && f.rect.bottom > f.rect.top;
  {
    std::lock_guard<std::mutex> guard(XLock());
    ShownWindow* s = FindShownLocked(hwnd);
    if (!show) {
      if (s) XUnmapWindow(d, s->xwindow);
    } else {
      if (!s) {
        CreateLocked(d, hwnd, f);
        s = FindShownLocked(hwnd);
        // Activated before it was shown: the focus comes once the server maps it.
        s->wantsFocus = f.active;
        XMapRaised(d, s->xwindow);
      } else {
        if (!SameRect(s->placed, f.rect)) {
          s->placed = f.rect;
          s->placeRequest = NextRequest(d);
          XMoveResizeWindow(d, s->xwindow, f.rect.left, f.rect.top, unsigned(f.rect.right - f.rect.left),
                            unsigned(f.rect.bottom - f.rect.top));
          // What lies under a window composed here changed with its place.
          if (s->composedHere)
            PushLocked(d, *s, RECT{0, 0, f.rect.right - f.rect.left, f.rect.bottom - f.rect.top});
        }
        if (s->undecorated != Undecorated(f)) SetFrameHintsLocked(d, *s, f);
        if (f.maximized != s->maximized && !s->overrideRedirect) {
          // The window manager keeps its own record of the state (and may size the window to
          // its own work area, which the next ConfigureNotify brings); without one the
          // rectangle above is all there is to it.
          s->maximized = f.maximized;
          if (HasWindowManager()) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = s->xwindow;
            e.xclient.message_type = GetAtoms().netWmState;
            e.xclient.format = 32;
            e.xclient.data.l[0] = f.maximized ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
            e.xclient.data.l[1] = long(GetAtoms().netWmStateMaximizedVert);
            e.xclient.data.l[2] = long(GetAtoms().netWmStateMaximizedHorz);
            e.xclient.data.l[3] = 1;  // from an application
            XSendEvent(d, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
          }
        }
        if (f.minimized && !s->iconic) {
          XIconifyWindow(d, s->xwindow, Screen());
        } else if (!f.minimized && !s->mapped && (f.owner || (f.exStyle & WS_EX_TOPMOST))) {
          // An owned window shown again comes back above its owner, and a topmost one above
          // the others, wherever they went in the meantime (raised when they took the focus).
          XMapRaised(d, s->xwindow);
        } else if (!f.minimized) {
          XMapWindow(d, s->xwindow);
        }
        s->iconic = f.minimized;
      }
    }
  }
  Flush();
}

void WindowDestroyed(HWND hwnd) {
  ::Display* d = Connection();
  if (!d) return;
  {
    std::lock_guard<std::mutex> guard(XLock());
    auto it = Shown().find(hwnd);
    if (it == Shown().end()) return;
    ReleaseLocked(d, *it->second);
    Shown().erase(it);
  }
  Flush();
}

namespace {

template <class Change>
void ChangeShown(HWND hwnd, Change&& change) {
  ::Display* d = Connection();
  if (!d) return;
  {
    std::lock_guard<std::mutex> guard(XLock());
    ShownWindow* s = FindShownLocked(hwnd);
    if (!s) return;
    change(d, *s);
  }
  Flush();
}

}  // namespace

void TextChanged(HWND hwnd) {
  const std::u16string text = FactsOf(hwnd).text;
  ChangeShown(hwnd, [&](::Display* d, ShownWindow& s) { SetTitleLocked(d, s, text); });
}

void IconChanged(HWND hwnd) {
  ChangeShown(hwnd, [](::Display* d, ShownWindow& s) { SetIconLocked(d, s); });
}

void RegionChanged(HWND hwnd) {
  ChangeShown(hwnd, [](::Display* d, ShownWindow& s) { SetShapeLocked(d, s); });
}

void LayeredChanged(HWND hwnd) {
  ChangeShown(hwnd, [](::Display* d, ShownWindow& s) {
    SetOpacityLocked(d, s);
    PushLocked(d, s, RECT{0, 0, s.placed.right - s.placed.left, s.placed.bottom - s.placed.top});
  });
}

void WindowDrawn(HWND hwnd) { Drawn(hwnd); }

void Activated(HWND hwnd) {
  if (!hwnd || FollowingServerFocus::Now()) return;
  ChangeShown(hwnd, [](::Display* d, ShownWindow& s) {
    if (s.mapped)
      FocusLocked(d, s);
    else
      s.wantsFocus = true;
  });
}

}  // namespace tw::user::display
