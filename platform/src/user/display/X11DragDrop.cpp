// Drops from other programs (XDND, version 5): a top-level window whose tree has a registered
// drop target is announced with XdndAware as its X window is made (or at the registration, when
// it is on the screen already). A drag of another client
// over it is read from XdndSelection as text/uri-list or else UTF8_STRING, turned into a data
// object of ours (CF_HDROP for local files, "UniformResourceLocatorW" and CF_UNICODETEXT for an
// address, CF_UNICODETEXT for text) and handed to the target under the pointer on the window's
// own thread, as a drag of ours would be; the effect it answers goes back in XdndStatus and
// XdndFinished. Drags that leave our windows for other programs are not offered through XDND.
//
// Threads: the display thread reads the source's messages and the data into the drag's record
// under its lock; the window's thread alone calls the target and answers the source.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "com/ItemEnumerator.h"
#include "platform/atl/url.h"
#include "platform/shell/dragdrop.h"
#include "platform/utf16.h"
#include "user/display/Display.h"
#include "user/display/X11Display.h"
#include "user/input/DropTargets.h"

namespace tw::user::x11 {
namespace {

constexpr long kXdndVersion = 5;
// The source holds the button throughout an XDND drag; its modifiers are not told.
constexpr DWORD kDragKeys = MK_LBUTTON;

struct DndAtoms {
  Atom aware, enter, position, status, leave, drop, finished, selection, typeList, actionCopy, actionMove,
      actionLink, actionAsk, uriList, property;
};
DndAtoms g_dnd{};

void InternDndAtoms(::Display* d) {
  const char* names[] = {"XdndAware",      "XdndEnter",      "XdndPosition",   "XdndStatus",
                         "XdndLeave",      "XdndDrop",       "XdndFinished",   "XdndSelection",
                         "XdndTypeList",   "XdndActionCopy", "XdndActionMove", "XdndActionLink",
                         "XdndActionAsk",  "text/uri-list",  "TARNWICK_DND_DATA"};
  Atom atoms[std::size(names)];
  XInternAtoms(d, const_cast<char**>(names), int(std::size(names)), False, atoms);
  Atom* out[] = {&g_dnd.aware,      &g_dnd.enter,      &g_dnd.position,   &g_dnd.status,    &g_dnd.leave,
                 &g_dnd.drop,       &g_dnd.finished,   &g_dnd.selection,  &g_dnd.typeList,  &g_dnd.actionCopy,
                 &g_dnd.actionMove, &g_dnd.actionLink, &g_dnd.actionAsk,  &g_dnd.uriList,   &g_dnd.property};
  for (std::size_t i = 0; i < std::size(names); ++i) *out[i] = atoms[i];
}

// --- the data object of a drop from another program ---

struct Block {
  CLIPFORMAT format;
  std::string bytes;
};

// The data of one incoming drag, fixed when it is made; any thread may read it.
class ForeignData final : public ComObject<ForeignData, IDataObject> {
 public:
  explicit ForeignData(std::vector<Block> blocks) : blocks_(std::move(blocks)) {}

  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_INVALIDARG;
    const Block* block = nullptr;
    if (HRESULT hr = Find(*format, &block); FAILED(hr)) return hr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, block->bytes.size());
    void* at = copy ? GlobalLock(copy) : nullptr;
    if (!at) {
      if (copy) GlobalFree(copy);
      return E_OUTOFMEMORY;
    }
    std::memcpy(at, block->bytes.data(), block->bytes.size());
    GlobalUnlock(copy);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = copy;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC* format) override {
    if (!format) return E_INVALIDARG;
    const Block* block = nullptr;
    return Find(*format, &block);
  }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* canonical) override {
    if (canonical) canonical->ptd = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
    if (!formats) return E_INVALIDARG;
    *formats = nullptr;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> list;
    for (const Block& b : blocks_) list.push_back({b.format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    *formats = com::ItemEnumerator<IEnumFORMATETC, FORMATETC>::Make(std::move(list), 0).Detach();
    return *formats ? S_OK : E_OUTOFMEMORY;
  }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  HRESULT Find(const FORMATETC& format, const Block** found) const {
    for (const Block& b : blocks_) {
      if (b.format != format.cfFormat) continue;
      if (format.dwAspect != DVASPECT_CONTENT) return DV_E_FORMATETC;
      if (!(format.tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
      *found = &b;
      return S_OK;
    }
    return DV_E_FORMATETC;
  }

  const std::vector<Block> blocks_;
};

std::string Wide(const std::u16string& text) {
  std::string bytes(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(char16_t));
  return bytes;
}

// The local path a file address names; nullopt for another host, another scheme or a broken
// escape.
std::optional<std::u16string> LocalPath(const std::string& uri) {
  constexpr std::string_view kScheme = "file:";
  if (uri.compare(0, kScheme.size(), kScheme) != 0) return std::nullopt;
  std::string rest = uri.substr(kScheme.size());
  if (rest.compare(0, 2, "//") == 0) {
    const std::size_t slash = rest.find('/', 2);
    if (slash == std::string::npos) return std::nullopt;
    const std::string host = rest.substr(2, slash - 2);
    char own[256] = {};
    gethostname(own, sizeof own - 1);
    if (!host.empty() && host != "localhost" && host != own) return std::nullopt;
    rest = rest.substr(slash);
  }
  if (rest.empty() || rest[0] != '/') return std::nullopt;
  std::string path(rest.size() + 1, '\0');
  DWORD length = 0;
  if (!AtlUnescapeUrl(rest.c_str(), path.data(), &length, DWORD(path.size())) || length == 0) return std::nullopt;
  path.resize(length - 1);
  return Utf8ToUtf16(path);
}

// What the source's data says in our formats: the local files of an address list as one
// CF_HDROP block, its first other address as a link and its text; plain text as text.
std::vector<Block> BlocksOf(Atom type, const std::string& bytes) {
  std::vector<Block> blocks;
  const auto text = CLIPFORMAT(CF_UNICODETEXT);
  if (type != g_dnd.uriList) {
    if (!bytes.empty()) blocks.push_back({text, Wide(Utf8ToUtf16(bytes))});
    return blocks;
  }
  std::vector<std::u16string> files;
  std::optional<std::string> address;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;  // comments, by the list's own rules
    if (auto path = LocalPath(line))
      files.push_back(std::move(*path));
    else if (!address && line.compare(0, 5, "file:") != 0)
      address = line;
  }
  if (!files.empty()) {
    DROPFILES head{};
    head.pFiles = sizeof head;
    head.fWide = TRUE;
    std::string block(reinterpret_cast<const char*>(&head), sizeof head);
    std::u16string list;
    for (const auto& f : files) list += f + u'\0';
    block += Wide(list);  // its own terminator ends the list
    blocks.push_back({CLIPFORMAT(CF_HDROP), std::move(block)});
  }
  if (address) {
    const std::string wide = Wide(Utf8ToUtf16(*address));
    blocks.push_back({CLIPFORMAT(RegisterClipboardFormatW(u"UniformResourceLocatorW")), wide});
    blocks.push_back({text, wide});
  }
  return blocks;
}

// --- one incoming drag ---

struct Incoming {
  // Set at XdndEnter, then fixed.
  ::Window source = 0;
  ::Window xwindow = 0;  // ours, the one the source talks to
  HWND top = nullptr;
  long version = 0;
  Atom type = 0;  // what we ask the source for; 0 when it offers nothing we read

  // The display thread's, under `lock`.
  std::mutex lock;
  bool asked = false;
  std::optional<std::string> bytes;  // once the source sent them (empty when it failed)
  std::optional<std::pair<POINT, Atom>> waiting;  // a position that came before the data
  bool dropWaiting = false;                        // the drop did too

  // The window thread's alone.
  ComRef<IDataObject> data;
  HWND over = nullptr;  // the window whose target the drag is over
  ComRef<IDropTarget> target;
};
std::shared_ptr<Incoming> g_incoming;  // the display thread's
POINT g_lastPoint{};                   // the display thread's: where the latest position was
Atom g_lastAction = 0;

void SendToSource(const Incoming& in, Atom type, long l1, long l2, long l3, long l4) {
  ::Display* d = Connection();
  if (!d) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = in.source;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(in.xwindow);
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(d, in.source, False, NoEventMask, &event);
  Flush();
}

// Asks for positions at every move (bit 1): the targets under the pointer change within the
// window.
void SendStatus(const Incoming& in, DWORD effect, Atom action) {
  SendToSource(in, g_dnd.status, (effect ? 1 : 0) | 2, 0, 0, effect ? long(action) : 0);
}

void SendFinished(const Incoming& in, DWORD effect, Atom action) {
  SendToSource(in, g_dnd.finished, effect ? 1 : 0, effect ? long(action) : 0, 0, 0);
}

DWORD EffectsOf(Atom action) {
  if (action == g_dnd.actionMove) return DROPEFFECT_MOVE;
  if (action == g_dnd.actionLink) return DROPEFFECT_LINK;
  if (action == g_dnd.actionAsk) return DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  return DROPEFFECT_COPY;
}

Atom ActionOf(DWORD effect) {
  if (effect & DROPEFFECT_COPY) return g_dnd.actionCopy;
  if (effect & DROPEFFECT_MOVE) return g_dnd.actionMove;
  if (effect & DROPEFFECT_LINK) return g_dnd.actionLink;
  return 0;
}

// Window thread: the drag moves to the target under the point (leaving the one before) and
// the effect it would take of `allowed` is answered.
DWORD TrackTarget(Incoming& in, POINT point, DWORD allowed) {
  if (!in.data) {
    std::string bytes;
    {
      std::lock_guard<std::mutex> guard(in.lock);
      bytes = in.bytes.value_or(std::string());
    }
    in.data = ForeignData::Make(BlocksOf(in.type, bytes));
    if (!in.data) return DROPEFFECT_NONE;
  }
  HWND window = nullptr;
  ComRef<IDropTarget> target = com::DropTargetAt(point, GetCurrentThreadId(), &window);
  if (window && GetAncestor(window, GA_ROOT) != in.top) {
    target = nullptr;
    window = nullptr;
  }
  const POINTL at{point.x, point.y};
  DWORD effect = allowed;
  if (window != in.over) {
    if (in.target) in.target->DragLeave();
    in.target = std::move(target);
    in.over = window;
    if (in.target && FAILED(in.target->DragEnter(in.data.Get(), kDragKeys, at, &effect))) effect = DROPEFFECT_NONE;
  } else if (in.target && FAILED(in.target->DragOver(kDragKeys, at, &effect))) {
    effect = DROPEFFECT_NONE;
  }
  return in.target ? effect & allowed : DROPEFFECT_NONE;
}

void EndOnWindowThread(Incoming& in) {
  in.target = nullptr;
  in.over = nullptr;
  in.data = nullptr;
}

void Position(const std::shared_ptr<Incoming>& in, POINT point, Atom action) {
  const bool posted = display::RunOnWindowThread(in->top, [in, point, action] {
    const DWORD effect = TrackTarget(*in, point, EffectsOf(action));
    SendStatus(*in, effect, ActionOf(effect));
  });
  if (!posted) SendStatus(*in, DROPEFFECT_NONE, 0);
}

void Drop(const std::shared_ptr<Incoming>& in, POINT point, Atom action) {
  const bool posted = display::RunOnWindowThread(in->top, [in, point, action] {
    const DWORD allowed = EffectsOf(action);
    DWORD effect = TrackTarget(*in, point, allowed);
    // As in a drag of ours, a target that takes nothing here is left rather than dropped on.
    if (in->target && !effect) {
      in->target->DragLeave();
    } else if (in->target) {
      effect = allowed;
      if (FAILED(in->target->Drop(in->data.Get(), kDragKeys, POINTL{point.x, point.y}, &effect)))
        effect = DROPEFFECT_NONE;
      effect &= allowed;
    }
    SendFinished(*in, effect, ActionOf(effect));
    EndOnWindowThread(*in);
  });
  if (!posted) SendFinished(*in, DROPEFFECT_NONE, 0);
}

void Leave(const std::shared_ptr<Incoming>& in) {
  display::RunOnWindowThread(in->top, [in] {
    if (in->target) in->target->DragLeave();
    EndOnWindowThread(*in);
  });
}

std::vector<Atom> OfferedTypes(::Display* d, const XClientMessageEvent& enter) {
  std::vector<Atom> types;
  if (!(enter.data.l[1] & 1)) {
    for (int i = 2; i <= 4; ++i)
      if (enter.data.l[i]) types.push_back(Atom(enter.data.l[i]));
    return types;
  }
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, ::Window(enter.data.l[0]), g_dnd.typeList, 0, 1024, False, XA_ATOM, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 32)
    for (unsigned long i = 0; i < count; ++i) types.push_back(Atom(reinterpret_cast<long*>(data)[i]));
  if (data) XFree(data);
  return types;
}

void OnEnter(::Display* d, const XClientMessageEvent& message) {
  if (g_incoming) Leave(g_incoming);
  g_incoming.reset();
  HWND top = WindowOfX(message.window);
  if (!top) return;
  auto in = std::make_shared<Incoming>();
  in->source = ::Window(message.data.l[0]);
  in->xwindow = message.window;
  in->top = top;
  in->version = std::min<long>((message.data.l[1] >> 24) & 0xFF, kXdndVersion);
  const std::vector<Atom> types = OfferedTypes(d, message);
  for (Atom wanted : {g_dnd.uriList, GetAtoms().utf8String})
    if (!in->type && std::find(types.begin(), types.end(), wanted) != types.end()) in->type = wanted;
  g_incoming = std::move(in);
}

void OnPosition(::Display* d, const XClientMessageEvent& message) {
  const std::shared_ptr<Incoming> in = g_incoming;
  if (!in || in->source != ::Window(message.data.l[0])) return;
  const POINT point{LONG((message.data.l[2] >> 16) & 0xFFFF), LONG(message.data.l[2] & 0xFFFF)};
  const Atom action = in->version >= 2 ? Atom(message.data.l[4]) : g_dnd.actionCopy;
  g_lastPoint = point;
  g_lastAction = action;
  if (!in->type) {
    SendStatus(*in, DROPEFFECT_NONE, 0);
    return;
  }
  bool fetch = false;
  bool ready = false;
  {
    std::lock_guard<std::mutex> guard(in->lock);
    ready = in->bytes.has_value();
    if (!ready) {
      in->waiting = std::make_pair(point, action);
      fetch = !std::exchange(in->asked, true);
    }
  }
  if (fetch) {
    // The target reads the data as the drag enters it: it is fetched first.
    const Time time = in->version >= 1 ? Time(message.data.l[3]) : CurrentTime;
    XConvertSelection(d, g_dnd.selection, in->type, g_dnd.property, HelperWindow(), time);
    XFlush(d);
  }
  if (ready) Position(in, point, action);
}

void OnData(::Display* d, const XSelectionEvent& notify) {
  const std::shared_ptr<Incoming> in = g_incoming;
  std::string bytes = TakeSelectionBytes(d, notify.property).value_or(std::string());
  if (!in || !in->asked) return;
  std::optional<std::pair<POINT, Atom>> waiting;
  bool dropWaiting;
  {
    std::lock_guard<std::mutex> guard(in->lock);
    if (in->bytes) return;
    in->bytes = std::move(bytes);
    waiting = std::exchange(in->waiting, std::nullopt);
    dropWaiting = in->dropWaiting;
  }
  if (dropWaiting) {
    g_incoming.reset();
    Drop(in, g_lastPoint, g_lastAction);
  }
  else if (waiting)
    Position(in, waiting->first, waiting->second);
}

void OnDrop(const XClientMessageEvent& message) {
  const std::shared_ptr<Incoming> in = g_incoming;
  if (!in || in->source != ::Window(message.data.l[0])) return;
  g_incoming.reset();
  bool haveData;
  {
    std::lock_guard<std::mutex> guard(in->lock);
    haveData = in->bytes.has_value();
    in->dropWaiting = !haveData && in->asked;
  }
  if (haveData)
    Drop(in, g_lastPoint, g_lastAction);
  else if (!in->asked)
    SendFinished(*in, DROPEFFECT_NONE, 0);
  else
    g_incoming = in;  // the drop follows the data
}

void Announce(::Display* d, ::Window xwindow) {
  const long version = kXdndVersion;
  XChangeProperty(d, xwindow, g_dnd.aware, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
}

bool HandleDragEvent(XEvent& event) {
  ::Display* d = Connection();
  if (!d) return false;
  if (event.type == SelectionNotify && event.xselection.requestor == HelperWindow() &&
      event.xselection.selection == g_dnd.selection) {
    OnData(d, event.xselection);
    return true;
  }
  if (event.type != ClientMessage || event.xclient.format != 32) return false;
  const XClientMessageEvent& message = event.xclient;
  if (message.message_type == g_dnd.enter) {
    OnEnter(d, message);
  } else if (message.message_type == g_dnd.position) {
    OnPosition(d, message);
  } else if (message.message_type == g_dnd.leave) {
    if (g_incoming && g_incoming->source == ::Window(message.data.l[0])) {
      Leave(g_incoming);
      g_incoming.reset();
    }
  } else if (message.message_type == g_dnd.drop) {
    OnDrop(message);
  } else {
    return false;
  }
  return true;
}

}  // namespace
}  // namespace tw::user::x11

namespace tw::user::display {

void DropTargetRegistered(HWND hwnd) {
  ::Display* d = x11::Connection();
  if (!d) return;
  static std::once_flag once;
  std::call_once(once, [d] {
    x11::InternDndAtoms(d);
    x11::AddEventHandler(&x11::HandleDragEvent);
    // A window with targets that comes (back) onto the screen announces itself before it is
    // mapped, so that no source finds it unannounced.
    x11::AddWindowMadeHandler([](::Display* display, HWND top, ::Window xwindow) {
      if (com::HasDropTargetWithin(top)) x11::Announce(display, xwindow);
    });
  });
  if (::Window xwindow = x11::XWindowOf(GetAncestor(hwnd, GA_ROOT))) {
    x11::Announce(d, xwindow);
    x11::Flush();
  }
}

}  // namespace tw::user::display
