// The clipboard of the process: one opener at a time, data handles per format in the order
// they were set, the viewer chain and the format listeners.
#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/stream.h"
#include "platform/root.h"
#include "user/display/Display.h"
#include "user/windows/UserState.h"

namespace {

struct Clipboard {
  DWORD openThread = 0;
  HWND openWindow = nullptr;
  HWND owner = nullptr;
  bool changed = false;
  std::vector<std::pair<UINT, HANDLE>> formats;
  HWND firstViewer = nullptr;
  std::vector<HWND> listeners;
  // Another X client holds the clipboard: its text is read from the selection on request.
  bool elsewhere = false;
  bool elsewhereWhileOpen = false;  // it took the clipboard while a thread had it open
};

std::mutex g_lock;
Clipboard& Board() {
  static Clipboard* board = [] {
    tw::RegisterPlatformResetHandler([] {
      std::lock_guard<std::mutex> guard(g_lock);
      Board() = Clipboard();
    });
    return new Clipboard;
  }();
  return *board;
}

bool OpenedByCaller(const Clipboard& c) { return c.openThread == GetCurrentThreadId(); }

// The text our data holds for the X selection: CF_UNICODETEXT up to its terminator.
std::optional<std::u16string> TextOfLocked(const Clipboard& c) {
  for (const auto& f : c.formats) {
    if (f.first != CF_UNICODETEXT || !f.second) continue;
    const auto* text = static_cast<const char16_t*>(GlobalLock(f.second));
    if (!text) return std::nullopt;
    const std::size_t limit = GlobalSize(f.second) / sizeof(char16_t);
    std::size_t n = 0;
    while (n < limit && text[n]) ++n;
    std::u16string out(text, n);
    GlobalUnlock(f.second);
    return out;
  }
  return std::nullopt;
}

// The clipboard owns the data handles it was given; they are freed when replaced or emptied.
// A null handle stands for data rendered on request and has nothing to free.
void FreeClipboardHandles(const std::vector<HANDLE>& handles) {
  for (HANDLE h : handles)
    if (h) GlobalFree(h);
}

// Our data leaves for another client's; the viewers and listeners hear of it. No lock held.
void TakeElsewhere() {
  HWND viewer = nullptr;
  std::vector<HWND> listeners;
  std::vector<HANDLE> released;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    Clipboard& c = Board();
    if (c.openThread) {
      c.elsewhereWhileOpen = true;
      return;
    }
    for (const auto& f : c.formats) released.push_back(f.second);
    c.formats.clear();
    c.owner = nullptr;
    c.elsewhere = true;
    viewer = c.firstViewer;
    listeners = c.listeners;
  }
  FreeClipboardHandles(released);
  // From the display thread: the viewer's thread handles it in its own time.
  if (viewer) SendNotifyMessageW(viewer, WM_DRAWCLIPBOARD, 0, 0);
  for (HWND l : listeners) PostMessageW(l, WM_CLIPBOARDUPDATE, 0, 0);
}

}  // namespace

void tw::user::NoteClipboardTakenElsewhere() { TakeElsewhere(); }

BOOL OpenClipboard(HWND owner) {
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The clipboard is shared with the display's other clients.
  tw::user::display::Start();
  std::lock_guard<std::mutex> guard(g_lock);
  Clipboard& c = Board();
  if (c.openThread && !OpenedByCaller(c)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.openThread = GetCurrentThreadId();
  c.openWindow = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  HWND viewer = nullptr;
  std::vector<HWND> listeners;
  bool changed;
  bool takenWhileOpen;
  std::optional<std::u16string> text;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    Clipboard& c = Board();
    if (!OpenedByCaller(c)) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    c.openThread = 0;
    c.openWindow = nullptr;
    changed = c.changed;
    takenWhileOpen = std::exchange(c.elsewhereWhileOpen, false) && !changed;
    if (c.changed) {
      viewer = c.firstViewer;
      listeners = c.listeners;
      text = TextOfLocked(c);
    }
    c.changed = false;
  }
  // Our text is the X selection's while it is on the clipboard.
  if (changed) tw::user::display::ClipboardTextSet(text);
  if (takenWhileOpen) TakeElsewhere();
  // Viewers and listeners hear of a change once the clipboard is closed again.
  if (viewer) SendMessageW(viewer, WM_DRAWCLIPBOARD, 0, 0);
  for (HWND l : listeners) PostMessageW(l, WM_CLIPBOARDUPDATE, 0, 0);
  return TRUE;
}


BOOL EmptyClipboard() {
  std::vector<HANDLE> released;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    Clipboard& c = Board();
    if (!OpenedByCaller(c)) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    for (const auto& f : c.formats) released.push_back(f.second);
    c.formats.clear();
    c.owner = c.openWindow;
    c.changed = true;
    c.elsewhere = false;
    c.elsewhereWhileOpen = false;
  }
  FreeClipboardHandles(released);
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  if (format == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE replaced = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    Clipboard& c = Board();
    if (!OpenedByCaller(c)) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return nullptr;
    }
    auto it = std::find_if(c.formats.begin(), c.formats.end(), [format](const auto& f) { return f.first == format; });
    if (it != c.formats.end()) {
      if (it->second != data) replaced = it->second;
      it->second = data;
    } else {
      c.formats.emplace_back(format, data);
    }
    c.changed = true;
  }
  FreeClipboardHandles({replaced});
  return data;
}

HANDLE GetClipboardData(UINT format) {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    Clipboard& c = Board();
    if (!OpenedByCaller(c)) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return nullptr;
    }
    for (const auto& f : c.formats)
      if (f.first == format) return f.second;
    if (!c.elsewhere || format != CF_UNICODETEXT) return nullptr;
  }
  // Another client's text, asked for without the lock (the answer may take a while); the
  // clipboard keeps the copy until its data changes.
  const std::optional<std::u16string> text = tw::user::display::ReadSelectionText();
  if (!text) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text->size() + 1) * sizeof(char16_t));
  if (!block) return nullptr;
  if (auto* out = static_cast<char16_t*>(GlobalLock(block))) {
    std::copy(text->begin(), text->end(), out);
    out[text->size()] = 0;
    GlobalUnlock(block);
  }
  std::lock_guard<std::mutex> guard(g_lock);
  Clipboard& c = Board();
  if (!OpenedByCaller(c) || !c.elsewhere) {
    GlobalFree(block);
    return nullptr;
  }
  c.formats.emplace_back(CF_UNICODETEXT, block);
  return block;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  std::lock_guard<std::mutex> guard(g_lock);
  const Clipboard& c = Board();
  if (c.elsewhere && format == CF_UNICODETEXT) return TRUE;
  return std::any_of(c.formats.begin(), c.formats.end(), [format](const auto& f) { return f.first == format; });
}

UINT RegisterClipboardFormatW(LPCWSTR name) {
  // Clipboard formats and window messages share one table of names, as on Windows.
  return RegisterWindowMessageW(name);
}

UINT EnumClipboardFormats(UINT format) {
  std::lock_guard<std::mutex> guard(g_lock);
  Clipboard& c = Board();
  if (!OpenedByCaller(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  if (format == 0) return c.formats.empty() ? 0 : c.formats.front().first;
  for (std::size_t i = 0; i + 1 < c.formats.size(); ++i)
    if (c.formats[i].first == format) return c.formats[i + 1].first;
  return 0;
}

int CountClipboardFormats() {
  std::lock_guard<std::mutex> guard(g_lock);
  return static_cast<int>(Board().formats.size());
}

HWND GetClipboardOwner() {
  std::lock_guard<std::mutex> guard(g_lock);
  return Board().owner;
}

HWND SetClipboardViewer(HWND viewer) {
  if (!IsWindow(viewer)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND next;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    next = Board().firstViewer;
    Board().firstViewer = viewer;
  }
  SendMessageW(viewer, WM_DRAWCLIPBOARD, 0, 0);
  SetLastError(ERROR_SUCCESS);
  return next;
}

BOOL ChangeClipboardChain(HWND remove, HWND next) {
  HWND first;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    first = Board().firstViewer;
    if (first == remove) {
      // The first viewer leaves: its successor heads the chain.
      Board().firstViewer = next;
      return TRUE;
    }
  }
  // The viewers pass the news along the chain themselves.
  if (first) SendMessageW(first, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(remove), reinterpret_cast<LPARAM>(next));
  return TRUE;
}

BOOL AddClipboardFormatListener(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(g_lock);
  auto& l = Board().listeners;
  if (std::find(l.begin(), l.end(), hwnd) == l.end()) l.push_back(hwnd);
  return TRUE;
}

BOOL RemoveClipboardFormatListener(HWND hwnd) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto& l = Board().listeners;
  auto it = std::find(l.begin(), l.end(), hwnd);
  if (it == l.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  l.erase(it);
  return TRUE;
}
