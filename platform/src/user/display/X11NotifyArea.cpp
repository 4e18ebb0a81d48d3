// The notification area on an X display: where a system tray runs (the owner of the selection
// _NET_SYSTEM_TRAY_S<screen>), each icon becomes a small window of its own that the tray embeds
// by the XEmbed system-tray protocol (SYSTEM_TRAY_REQUEST_DOCK), drawn from the icon at the
// tray's size with the tip as its name; button releases on it reach the icon's owner as its
// callback message. A tray that starts later announces itself (MANAGER) and docks the icons
// recorded so far. Without a tray nothing is docked.
#include "platform/gdi.h"
#include "platform/shell/notifyicon.h"
#include "platform/user.h"
#include "shell/NotifyAreaSeam.h"
#include "user/display/Display.h"
#include "user/display/X11Display.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/utf16.h"

namespace tw::user::x11 {
namespace {

constexpr int kIconSize = 22;
constexpr long kRequestDock = 0;

struct DockedIcon {
  HWND owner = nullptr;
  UINT id = 0;
  ::Window window = 0;
  std::vector<std::uint32_t> pixels;  // kIconSize square, 0x00RRGGBB over the tray's grey
};

// The icon drawn at the tray's size over a neutral ground.
std::vector<std::uint32_t> PixelsOf(HICON icon) {
  std::vector<std::uint32_t> pixels(std::size_t(kIconSize) * kIconSize, 0xDDDDDD);
  if (!icon) return pixels;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kIconSize;
  info.bmiHeader.biHeight = -kIconSize;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dc && bitmap && bits) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    auto* out = static_cast<std::uint32_t*>(bits);
    std::fill(out, out + pixels.size(), 0xFFDDDDDDu);
    DrawIconEx(dc, 0, 0, icon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = out[i] & 0xFFFFFF;
    SelectObject(dc, old);
  }
  if (bitmap) DeleteObject(bitmap);
  if (dc) DeleteDC(dc);
  return pixels;
}

class X11NotifyArea final : public NotifyAreaHost {
 public:
  bool Dock(const NotifyIconRecord& icon) override {
    std::vector<std::uint32_t> pixels = PixelsOf(icon.icon);
    ::Display* d = Connection();
    if (!d) return false;
    std::lock_guard<std::mutex> guard(XLock());
    const ::Window tray = XGetSelectionOwner(d, trayAtom_);
    if (!tray) return false;
    ::Window window = XCreateSimpleWindow(d, Root(), 0, 0, kIconSize, kIconSize, 0, 0, 0xDDDDDD);
    const long info[2] = {0, 1};  // XEmbed version 0, mapped
    XChangeProperty(d, window, xembedInfo_, xembedInfo_, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(info), 2);
    SetName(d, window, icon.tip);
    XSelectInput(d, window, ExposureMask | ButtonPressMask | ButtonReleaseMask);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = tray;
    request.xclient.message_type = opcode_;
    request.xclient.format = 32;
    request.xclient.data.l[0] = CurrentTime;
    request.xclient.data.l[1] = kRequestDock;
    request.xclient.data.l[2] = long(window);
    XSendEvent(d, tray, False, NoEventMask, &request);
    XFlush(d);
    icons_[window] = DockedIcon{icon.owner, icon.id, window, std::move(pixels)};
    return true;
  }

  void Update(const NotifyIconRecord& icon) override {
    std::vector<std::uint32_t> pixels = PixelsOf(icon.icon);
    ::Display* d = Connection();
    if (!d) return;
    std::lock_guard<std::mutex> guard(XLock());
    for (auto& [window, docked] : icons_) {
      if (docked.owner != icon.owner || docked.id != icon.id) continue;
      docked.pixels = pixels;
      SetName(d, window, icon.tip);
      XClearArea(d, window, 0, 0, 0, 0, True);
    }
    XFlush(d);
  }

  void Undock(HWND owner, UINT id) override {
    ::Display* d = Connection();
    if (!d) return;
    std::lock_guard<std::mutex> guard(XLock());
    for (auto it = icons_.begin(); it != icons_.end();) {
      if (it->second.owner == owner && it->second.id == id) {
        XDestroyWindow(d, it->first);
        it = icons_.erase(it);
      } else {
        ++it;
      }
    }
    XFlush(d);
  }

  void Start(::Display* d) {
    const std::string tray = "_NET_SYSTEM_TRAY_S" + std::to_string(Screen());
    trayAtom_ = XInternAtom(d, tray.c_str(), False);
    opcode_ = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
    xembedInfo_ = XInternAtom(d, "_XEMBED_INFO", False);
    manager_ = XInternAtom(d, "MANAGER", False);
    // A tray that starts announces itself to the root window's structure listeners.
    XWindowAttributes attributes{};
    XGetWindowAttributes(d, Root(), &attributes);
    XSelectInput(d, Root(), attributes.your_event_mask | StructureNotifyMask);
    AddEventHandler([this](XEvent& event) { return OnEvent(event); });
  }

 private:
  void SetName(::Display* d, ::Window window, const std::u16string& tip) {
    const std::string name = Utf16ToUtf8(tip);
    XChangeProperty(d, window, GetAtoms().netWmName, GetAtoms().utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name.data()), int(name.size()));
  }

  bool OnEvent(XEvent& event) {
    if (event.type == ClientMessage && event.xclient.message_type == manager_ &&
        Atom(event.xclient.data.l[1]) == trayAtom_) {
      // The new tray has none of the icons: each is docked anew.
      DropAll();
      shell::DockAllIcons();
      return true;
    }
    if (event.type != Expose && event.type != ButtonRelease && event.type != ButtonPress) return false;
    HWND owner = nullptr;
    UINT id = 0;
    {
      std::lock_guard<std::mutex> guard(XLock());
      auto it = icons_.find(event.xany.window);
      if (it == icons_.end()) return false;
      if (event.type == Expose) {
        Draw(it->second);
        return true;
      }
      owner = it->second.owner;
      id = it->second.id;
    }
    if (event.type == ButtonRelease && (event.xbutton.button == Button1 || event.xbutton.button == Button3))
      PostNotifyIconMouse(owner, id, event.xbutton.button == Button1 ? WM_LBUTTONUP : WM_RBUTTONUP);
    return true;
  }

  // Under XLock().
  void Draw(DockedIcon& icon) {
    ::Display* d = Connection();
    if (!d) return;
    XImage* image = XCreateImage(d, DefaultVisual(d, Screen()), unsigned(DefaultDepth(d, Screen())), ZPixmap, 0,
                                 reinterpret_cast<char*>(icon.pixels.data()), kIconSize, kIconSize, 32, 0);
    if (!image) return;
    GC gc = XCreateGC(d, icon.window, 0, nullptr);
    XPutImage(d, icon.window, gc, image, 0, 0, 0, 0, kIconSize, kIconSize);
    XFreeGC(d, gc);
    image->data = nullptr;  // the pixels stay the icon's
    XDestroyImage(image);
    XFlush(d);
  }

  void DropAll() {
    std::vector<std::pair<HWND, UINT>> owners;
    {
      std::lock_guard<std::mutex> guard(XLock());
      for (const auto& [window, icon] : icons_) owners.push_back({icon.owner, icon.id});
    }
    for (const auto& [owner, id] : owners) Undock(owner, id);
  }

  std::map<::Window, DockedIcon> icons_;  // under XLock()
  Atom trayAtom_ = 0, opcode_ = 0, xembedInfo_ = 0, manager_ = 0;
};

X11NotifyArea* Area() {
  static X11NotifyArea* area = [] {
    display::Start();
    ::Display* d = Connection();
    if (!d) return static_cast<X11NotifyArea*>(nullptr);
    auto* made = new X11NotifyArea;  // lives as long as the connection's handlers
    made->Start(d);
    return made;
  }();
  return area;
}

NotifyAreaHost* Provide() { return Area(); }

const bool kProviderSet = (shell::SetNotifyAreaProvider(&Provide), true);

}  // namespace
}  // namespace tw::user::x11
