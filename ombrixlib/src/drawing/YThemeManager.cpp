/*
 * Loads uxtheme at run time and forwards theme calls to it, while remembering which theme handles
 * were opened for which window. Initialize leaves either a loaded library with its required
 * functions resolved or no library at all, so a non-null m_hUxTheme is the state the other methods
 * test. Less common functions are looked up on first use and may be absent. Drawing calls name a
 * window and an index, which FindTheme turns into a handle from m_themes. ThemeChanged reloads the
 * library and reopens the handles in place, so those indexes stay valid.
 */
#include "ombrixlib/YThemeManager.h"

#include <cstring>

#include "ombrixlib/YDWManager.h"
#include "platform/gdi/functions.h"
#include "platform/kernel/module.h"

namespace {

HMODULE g_dwmapi = nullptr;

// The values index both kRequiredNames and m_required, so the enumerators and the names must stay
// in the same order: kDrawThemeText is 4, and so is the position of "DrawThemeText". An addition
// also has to raise the loop bound in Initialize.
enum Required { kIsThemeActive, kOpenThemeData, kDrawThemeBackground, kCloseThemeData, kDrawThemeText,
                kGetThemeBackgroundContentRect };
const char* const kRequiredNames[] = {"IsThemeActive",  "OpenThemeData", "DrawThemeBackground",
                                      "CloseThemeData", "DrawThemeText", "GetThemeBackgroundContentRect"};

// Slots in m_optional and m_optionalResolved, the last being 10, so both arrays need at least 11
// elements. The name is given at the call, and a slot keeps what its first lookup found; one slot
// must therefore always go with one name.
enum Optional { kOpenThemeDataEx, kDrawThemeBackgroundEx, kGetThemeColor, kSetWindowTheme, kDrawThemeTextEx,
                kDrawThemeIcon, kGetThemeSysFont, kBufferedPaintInit, kBufferedPaintUnInit, kBeginBufferedPaint,
                kEndBufferedPaint };

using IsThemeActiveFunction = BOOL();
using OpenThemeDataFunction = HTHEME(HWND, LPCWSTR);
using OpenThemeDataExFunction = HTHEME(HWND, LPCWSTR, DWORD);
using CloseThemeDataFunction = HRESULT(HTHEME);
using DrawThemeBackgroundFunction = HRESULT(HTHEME, HDC, int, int, const RECT*, const RECT*);
// Passed to uxtheme by address, so field order and sizes are fixed: two 4-byte fields and a
// 16-byte RECT make the 24 stored in dwSize.
struct BackgroundOptions {
  DWORD dwSize;
  DWORD dwFlags;
  RECT rcClip;
};
using DrawThemeBackgroundExFunction = HRESULT(HTHEME, HDC, int, int, const RECT*, const BackgroundOptions*);
using DrawThemeTextFunction = HRESULT(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, DWORD, const RECT*);
using DrawThemeTextExFunction = HRESULT(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, RECT*, const DTTOPTS*);
using ContentRectFunction = HRESULT(HTHEME, HDC, int, int, const RECT*, RECT*);
using GetThemeColorFunction = HRESULT(HTHEME, int, int, int, COLORREF*);
using SetWindowThemeFunction = HRESULT(HWND, LPCWSTR, LPCWSTR);
using GetThemeSysFontFunction = HRESULT(HTHEME, int, LOGFONTW*);
using BufferedPaintFunction = HRESULT();
using BeginBufferedPaintFunction = HPAINTBUFFER(HDC, const RECT*, int, BP_PAINTPARAMS*, HDC*);
using EndBufferedPaintFunction = HRESULT(HPAINTBUFFER, BOOL);

// Function pointers are stored untyped, so the compiler cannot check this cast. The signature
// named at the call must be the one that belongs to the slot.
template <class Signature>
Signature* As(void* function) {
  return reinterpret_cast<Signature*>(function);
}

}  // namespace

YThemeMap::YThemeMap() : m_hTheme(nullptr), m_hWnd(nullptr) {}
// Copies share the same theme handle; nothing is reopened or duplicated.
YThemeMap::YThemeMap(const YThemeMap& other)
    : m_hTheme(other.m_hTheme), m_hWnd(other.m_hWnd), m_strClassList(other.m_strClassList) {}
YThemeMap& YThemeMap::operator=(const YThemeMap& other) {
  if (this != &other) {
    m_hTheme = other.m_hTheme;
    m_hWnd = other.m_hWnd;
    m_strClassList = other.m_strClassList;
  }
  return *this;
}
// Does not close the handle, because the vector copies and destroys entries as it grows and
// shrinks. Closing is left to CloseThemeData and ThemeChanged.
YThemeMap::~YThemeMap() = default;

// The null handle and zeroed arrays let Initialize begin with Finalize even on a new object.
YThemeManager::YThemeManager() : m_hUxTheme(nullptr), m_required{}, m_optionalResolved{}, m_optional{} {}

YThemeManager::~YThemeManager() { Finalize(); }

void YThemeManager::Initialize() {
  Finalize();
  m_hUxTheme = LoadLibraryW(u"UXTHEME.DLL");
  if (m_hUxTheme) {
    for (int slot = 0; slot < 6; ++slot) {
      m_required[slot] = reinterpret_cast<void*>(tw::ProcAddressAs<void()>(m_hUxTheme, kRequiredNames[slot]));
      // One missing function gives up the whole library, which is why later calls through Required
      // need no null check of their own. Finalize has cleared the handle by then, so the loop must
      // stop.
      if (!m_required[slot]) {
        Finalize();
        break;
      }
    }
  }
  // With visual styles switched off the library is unloaded again, and the manager then behaves as
  // if it had never been found.
  if (m_hUxTheme && !As<IsThemeActiveFunction>(Required(kIsThemeActive))()) Finalize();
  // Has to come after the last possible Finalize above, which would free this module as well. It
  // is loaded even when uxtheme was given up.
  g_dwmapi = LoadLibraryW(u"dwmapi.dll");
}

// Can be called repeatedly, since each handle is nulled once freed. The entries in m_themes are
// left alone, which ThemeChanged relies on to reopen them.
void YThemeManager::Finalize() {
  if (m_hUxTheme) FreeLibrary(m_hUxTheme);
  m_hUxTheme = nullptr;
  // These addresses point into the library just released. Clearing the resolved flags too makes
  // the next load look its optional functions up afresh.
  std::memset(m_required, 0, sizeof m_required);
  std::memset(m_optionalResolved, 0, sizeof m_optionalResolved);
  std::memset(m_optional, 0, sizeof m_optional);
  if (g_dwmapi) FreeLibrary(g_dwmapi);
  g_dwmapi = nullptr;
}

// Returns null both when the library is not loaded and when it lacks the function, so callers need
// only this one check.
void* YThemeManager::OptionalFunction(int slot, const char* name) {
  if (!m_hUxTheme) return nullptr;
  if (!m_optionalResolved[slot]) {
    // Kept apart from the pointer so that a failed lookup is remembered too: a missing function is
    // searched for once per load, not at every call.
    m_optionalResolved[slot] = true;
    m_optional[slot] = reinterpret_cast<void*>(tw::ProcAddressAs<void()>(m_hUxTheme, name));
  }
  return m_optional[slot];
}

HTHEME YThemeManager::OpenHandle(HWND window, const WCHAR* classList) {
  if (!m_hUxTheme) return nullptr;
  if (void* openEx = OptionalFunction(kOpenThemeDataEx, "OpenThemeDataEx"))
    return As<OpenThemeDataExFunction>(openEx)(window, classList, 2);  // the non-client variant
  return As<OpenThemeDataFunction>(Required(kOpenThemeData))(window, classList);
}

// The order matters: handles are closed while the old library can still do it, then the library is
// reloaded, then each entry is reopened from its stored window and class list.
void YThemeManager::ThemeChanged() {
  if (m_hUxTheme) {
    for (YThemeMap& entry : m_themes)
      if (entry.m_hTheme) As<CloseThemeDataFunction>(Required(kCloseThemeData))(entry.m_hTheme);
    Finalize();
  }
  Initialize();
  // Handles of the old load are gone either way; drawing must not use them.
  for (YThemeMap& entry : m_themes) entry.m_hTheme = m_hUxTheme ? OpenHandle(entry.m_hWnd, entry.m_strClassList.c_str()) : nullptr;
}

// Counts the window's entries, including those whose handle is null. A null window always gives
// false.
bool YThemeManager::IsThemeEnabled(HWND window) const { return m_hUxTheme && GetThemeCount(window) > 0; }

bool YThemeManager::OpenThemeData(HWND window, const WCHAR* classList) {
  YThemeMap entry;
  entry.m_hTheme = OpenHandle(window, classList);
  entry.m_hWnd = window;
  entry.m_strClassList = classList ? classList : u"";
  // The entry is stored even when no handle was opened. It keeps its place in the window's index
  // order, and ThemeChanged can try it again later. Repeated calls for one window add further
  // entries.
  m_themes.push_back(entry);
  return entry.m_hTheme != nullptr;
}

// Closes every handle of the window and returns the result of the last close, or 0 if there was
// nothing to close.
HRESULT YThemeManager::CloseThemeData(HWND window) {
  HRESULT result = 0;
  if (m_hUxTheme) {
    for (const YThemeMap& entry : m_themes)
      if (entry.m_hWnd == window && entry.m_hTheme)
        result = As<CloseThemeDataFunction>(Required(kCloseThemeData))(entry.m_hTheme);
  }
  // Runs after the closing loop because it discards the handles. It also runs without the library,
  // so the window's entries go in either case.
  std::erase_if(m_themes, [window](const YThemeMap& entry) { return entry.m_hWnd == window; });
  return result;
}

int YThemeManager::GetThemeCount(HWND window) const {
  // Entries can be stored with a null window, but they are not counted.
  if (!window) return 0;
  int count = 0;
  for (const YThemeMap& entry : m_themes)
    if (entry.m_hWnd == window) ++count;
  return count;
}

// The index counts only the window's own entries, in the order they were opened. With entries for
// windows A, B, A, index 1 for A yields the third. An index out of range gives null, as does an
// entry whose theme could not be opened.
HTHEME YThemeManager::FindTheme(const std::vector<YThemeMap>& list, HWND window, int index) const {
  int seen = 0;
  for (const YThemeMap& entry : list) {
    if (entry.m_hWnd != window) continue;
    if (seen++ == index) return entry.m_hTheme;
  }
  return nullptr;
}

HRESULT YThemeManager::DrawThemeBackground(HWND window, HDC dc, int part, int state, const RECT* rect,
                                           const RECT* clip, int index) {
  if (!m_hUxTheme) return E_FAIL;
  HTHEME theme = FindTheme(m_themes, window, index);
  if (void* drawEx = OptionalFunction(kDrawThemeBackgroundEx, "DrawThemeBackgroundEx")) {
    BackgroundOptions options{24, 0, clip ? *clip : RECT{0, 0, 0, 0}};
    return As<DrawThemeBackgroundExFunction>(drawEx)(theme, dc, part, state, rect, &options);
  }
  return As<DrawThemeBackgroundFunction>(Required(kDrawThemeBackground))(theme, dc, part, state, rect, clip);
}

// The unnamed count is ignored: the text is measured up to its terminator, so it must have one.
// "Open" gives 4 and a null text gives 0.
HRESULT YThemeManager::DrawThemeText(HWND window, HDC dc, int part, int state, const WCHAR* text, int, DWORD flags,
                                     DWORD flags2, const RECT* rect, int index) {
  if (!m_hUxTheme) return E_FAIL;
  int length = 0;
  while (text && text[length]) ++length;
  return As<DrawThemeTextFunction>(Required(kDrawThemeText))(FindTheme(m_themes, window, index), dc, part, state,
                                                             text, length, flags, flags2, rect);
}

// Unlike DrawThemeText, this passes the caller's count on unchanged.
HRESULT YThemeManager::DrawThemeTextEx(HWND window, HDC dc, int part, int state, const WCHAR* text, int count,
                                       DWORD flags, RECT* rect, const DTTOPTS* options, int index) {
  void* function = OptionalFunction(kDrawThemeTextEx, "DrawThemeTextEx");
  if (!function) return 1;
  return As<DrawThemeTextExFunction>(function)(FindTheme(m_themes, window, index), dc, part, state, text, count,
                                               flags, rect, options);
}

HRESULT YThemeManager::GetThemeBackgroundContentRect(HWND window, HDC dc, int part, int state, const RECT* bounds,
                                                     RECT* content, int index) {
  if (!m_hUxTheme) return E_FAIL;
  return As<ContentRectFunction>(Required(kGetThemeBackgroundContentRect))(FindTheme(m_themes, window, index), dc,
                                                                           part, state, bounds, content);
}

// Asks for the current state at each call instead of relying on what Initialize saw. Both the
// system setting and the application's own must be on; if "IsAppThemed" cannot be found the answer
// is false.
bool YThemeManager::IsClientThemed() {
  if (!m_hUxTheme) return false;
  auto* isAppThemed = tw::ProcAddressAs<IsThemeActiveFunction>(m_hUxTheme, "IsAppThemed");
  return As<IsThemeActiveFunction>(Required(kIsThemeActive))() && isAppThemed && isAppThemed();
}

HRESULT YThemeManager::GetThemeColor(HWND window, int part, int state, int property, COLORREF* color, int index) {
  void* function = OptionalFunction(kGetThemeColor, "GetThemeColor");
  if (!function) return E_FAIL;
  return As<GetThemeColorFunction>(function)(FindTheme(m_themes, window, index), part, state, property, color);
}

// Uses the window's first theme with part 0 and state 0. Without a window or library, or when the
// theme lookup fails, the system colour is returned, so the caller always gets a usable value.
COLORREF YThemeManager::GetColor(HWND window, int property, int systemColorIndex) {
  if (window && m_hUxTheme) {
    COLORREF color = 0;
    if (SUCCEEDED(GetThemeColor(window, 0, 0, property, &color, 0))) return color;
  }
  return GetSysColor(systemColorIndex);
}

// Works on the window directly and needs no entry from OpenThemeData.
HRESULT YThemeManager::SetWindowTheme(HWND window, const WCHAR* subAppName, const WCHAR* subIdList) {
  void* function = OptionalFunction(kSetWindowTheme, "SetWindowTheme");
  if (!function) return 1;
  return As<SetWindowThemeFunction>(function)(window, subAppName, subIdList);
}

HRESULT YThemeManager::DrawThemeIconOnGlass(HWND, HDC, HICON, const RECT*, int) {
  // Icons on glass need "DrawThemeIcon" and an image list; without the visual-styles library
  // the caller draws the icon itself.
  return 1;
}

HRESULT YThemeManager::DwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID data, DWORD size) {
  return YDWManager::DwmSetWindowAttribute(window, attribute, data, size);
}

HRESULT YThemeManager::GetThemeSysFont(HTHEME theme, int fontId, LOGFONTW* font) {
  void* function = OptionalFunction(kGetThemeSysFont, "GetThemeSysFont");
  if (!function) return E_NOTIMPL;
  return As<GetThemeSysFontFunction>(function)(theme, fontId, font);
}

// Turns window and index into a handle and leaves the rest to the overload above, including the
// answer when the function is missing.
HRESULT YThemeManager::GetThemeSysFont(HWND window, int fontId, LOGFONTW* font, int index) {
  return GetThemeSysFont(FindTheme(m_themes, window, index), fontId, font);
}

HRESULT YThemeManager::BufferedPaintInit() {
  void* function = OptionalFunction(kBufferedPaintInit, "BufferedPaintInit");
  return function ? As<BufferedPaintFunction>(function)() : E_NOTIMPL;
}

HRESULT YThemeManager::BufferedPaintUnInit() {
  void* function = OptionalFunction(kBufferedPaintUnInit, "BufferedPaintUnInit");
  return function ? As<BufferedPaintFunction>(function)() : E_NOTIMPL;
}

// Null means no buffer was started, also when the function is unavailable, and paintDc is then not
// written here. A buffer that was returned has to be handed to EndBufferedPaint.
HPAINTBUFFER YThemeManager::BeginBufferedPaint(HDC dc, const RECT* rect, int format, BP_PAINTPARAMS* parameters,
                                               HDC* paintDc) {
  void* function = OptionalFunction(kBeginBufferedPaint, "BeginBufferedPaint");
  return function ? As<BeginBufferedPaintFunction>(function)(dc, rect, format, parameters, paintDc) : nullptr;
}

// updateTarget decides whether the buffered drawing is copied to the target before the buffer is
// released.
HRESULT YThemeManager::EndBufferedPaint(HPAINTBUFFER buffer, BOOL updateTarget) {
  void* function = OptionalFunction(kEndBufferedPaint, "EndBufferedPaint");
  return function ? As<EndBufferedPaintFunction>(function)(buffer, updateTarget) : E_NOTIMPL;
}
