/*
 * Wraps a Windows tooltip control and the TOOLINFOW records that describe its tools. Create makes
 * the window and remembers the owner; the shortcuts that take an id build a YToolInfo from that
 * owner and id and pass it to the overload that takes a record, which sends the matching TTM_
 * message. The control finds a tool by window and id together, so a tool added through a shortcut
 * must be addressed with the same owner. The composite operations at the end combine several
 * messages or fill the structures the control expects.
 */
#include "ombrixlib/YToolTipCtrl.h"

#include <cstring>

#include "ombrixlib/YIClient.h"
#include "ombrixlib/YyxMemory.h"

namespace {

HINSTANCE HostInstance() {
  YIClient* client = YyxGetClient();
  return client ? client->GetModuleInstance() : nullptr;
}

}  // namespace

// --- YToolInfo ---

YToolInfo::YToolInfo() : TOOLINFOW{} { cbSize = sizeof(TOOLINFOW); }

YToolInfo::YToolInfo(UINT flags, HWND window, UINT_PTR id, const RECT* rect, HINSTANCE instance, const WCHAR* text,
                     LPARAM param)
    : TOOLINFOW{} {
  Init(flags, window, id, rect, instance, text, param);
}

// The record is copied field by field, so both copies point to the same text.
YToolInfo::YToolInfo(const YToolInfo& other) : TOOLINFOW(other) {}

YToolInfo& YToolInfo::operator=(const YToolInfo& other) {
  static_cast<TOOLINFOW&>(*this) = other;
  return *this;
}

// Starts from an empty record, so nothing of an earlier use remains. cbSize must be set because
// the control uses it to recognise the structure. A null rect leaves an empty rectangle, and a
// null instance is replaced by the host's.
void YToolInfo::Init(UINT flags, HWND window, UINT_PTR id, const RECT* rect, HINSTANCE instance, const WCHAR* text,
                     LPARAM param) {
  static_cast<TOOLINFOW&>(*this) = TOOLINFOW{};
  cbSize = sizeof(TOOLINFOW);
  uFlags = flags;
  hwnd = window;
  uId = id;
  if (rect) this->rect = *rect;
  hinst = instance ? instance : HostInstance();
  // The text is not copied and must live as long as the record is used. The const is cast away
  // because the same field serves as an output buffer when a tool is read.
  lpszText = const_cast<LPWSTR>(text);
  lParam = param;
}

// --- YToolTipCtrl ---

YToolTipCtrl::YToolTipCtrl() : m_hInstance(nullptr), m_hWndOwner(nullptr), m_hWnd(nullptr) {}

// Copies the handles and makes no second window: Destroy on either object ends the window for
// both.
YToolTipCtrl::YToolTipCtrl(const YToolTipCtrl& other)
    : m_hInstance(other.m_hInstance), m_hWndOwner(other.m_hWndOwner), m_hWnd(other.m_hWnd) {}

YToolTipCtrl::~YToolTipCtrl() { Destroy(); }

YToolTipCtrl& YToolTipCtrl::operator=(const YToolTipCtrl& other) {
  m_hInstance = other.m_hInstance;
  m_hWndOwner = other.m_hWndOwner;
  m_hWnd = other.m_hWnd;
  return *this;
}

// Takes over just the window handle. Owner and instance keep their values, and the shortcuts by id
// still build on them.
YToolTipCtrl& YToolTipCtrl::operator=(HWND toolTip) {
  m_hWnd = toolTip;
  return *this;
}

YToolTipCtrl::operator bool() const { return m_hWnd != nullptr; }

bool YToolTipCtrl::IsNull() const { return m_hWnd == nullptr; }

// `parent` goes to the new window, while `owner` is remembered as the window whose tools are
// described. On failure m_hWnd is null.
bool YToolTipCtrl::Create(HWND parent, HWND owner, DWORD exStyle, DWORD style) {
  m_hInstance = HostInstance();
  m_hWndOwner = owner;
  m_hWnd = ::CreateWindowExW(exStyle, GetWndClassName(), nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, parent, nullptr, m_hInstance, nullptr);
  return m_hWnd != nullptr;
}

// Nothing to destroy counts as success. When DestroyWindow fails, as it does from a thread that
// did not create the window, the handle is kept so that the call can be repeated.
bool YToolTipCtrl::Destroy() {
  if (!m_hWnd) return true;
  if (!::IsWindow(m_hWnd)) {
    // Its parent took it down already.
    m_hWnd = nullptr;
    return false;
  }
  if (!::DestroyWindow(m_hWnd)) return false;
  m_hWnd = nullptr;
  m_hWndOwner = nullptr;
  return true;
}

const WCHAR* YToolTipCtrl::GetWndClassName() { return u"tooltips_class32"; }

YToolInfo YToolTipCtrl::NewInfo(UINT_PTR id, const WCHAR* text, const RECT* rect, UINT flags, LPARAM param) const {
  return YToolInfo(flags, m_hWndOwner, id, rect, m_hInstance, text, param);
}

LRESULT YToolTipCtrl::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

// --- shortcuts ---

bool YToolTipCtrl::AddTool(UINT_PTR id, const WCHAR* text) {
  // The tool covers the owner's client area as it is now; after a resize it needs SetToolRect.
  // TTF_SUBCLASS lets the control watch the owner's mouse messages itself, so they need not be
  // relayed.
  RECT client{};
  ::GetClientRect(m_hWndOwner, &client);
  YToolInfo info = NewInfo(id, text, &client, TTF_SUBCLASS, 0);
  return AddTool(&info);
}

void YToolTipCtrl::DelTool(UINT_PTR id) {
  // Window and id are enough to find the tool; the text value is a placeholder.
  YToolInfo info = NewInfo(id, LPSTR_TEXTCALLBACKW, nullptr, TTF_SUBCLASS, 0);
  DelTool(&info);
}

void YToolTipCtrl::UpdateTipText(UINT_PTR id, const WCHAR* text) {
  YToolInfo info = NewInfo(id, text, nullptr, TTF_SUBCLASS, 0);
  UpdateTipText(&info);
}

void YToolTipCtrl::SetToolRect(UINT_PTR id, const RECT* rect) {
  YToolInfo info = NewInfo(id, nullptr, rect, TTF_SUBCLASS, 0);
  SetToolRect(&info);
}

// `text` is the caller's buffer and must hold the tool's whole text, as the message carries no
// length. Flags and rectangle are optional and are left alone when the tool is not found.
bool YToolTipCtrl::GetToolInfo(UINT_PTR id, UINT* flags, RECT* rect, WCHAR* text) {
  YToolInfo info = NewInfo(id, text, nullptr, TTF_SUBCLASS, 0);
  if (!GetToolInfo(&info)) return false;
  if (flags) *flags = info.uFlags;
  if (rect) *rect = info.rect;
  return true;
}

const WCHAR* YToolTipCtrl::GetText(UINT_PTR id) {
  // Shared by all tooltip objects, so a call for another tool or another control replaces the text
  // too. Copy it to keep it.
  static YString* text = new YString;  // process-wide: the answer lives until the next call
  // Zeroed, so an unknown tool gives an empty string.
  WCHAR buffer[260] = {};
  YToolInfo info = NewInfo(id, buffer, nullptr, TTF_SUBCLASS, 0);
  ::SendMessageW(m_hWnd, TTM_GETTEXTW, 260, reinterpret_cast<LPARAM>(static_cast<TOOLINFOW*>(&info)));
  *text = buffer;
  return text->c_str();
}

void YToolTipCtrl::TrackActivate(UINT_PTR id, bool activate) {
  YToolInfo info = NewInfo(id, LPSTR_TEXTCALLBACKW, nullptr, TTF_SUBCLASS, 0);
  TrackActivate(&info, activate);
}

// --- direct wrappers ---

#define TOOL_LPARAM(info) reinterpret_cast<LPARAM>(info)

bool YToolTipCtrl::AddTool(TOOLINFOW* info) { return Send(TTM_ADDTOOLW, 0, TOOL_LPARAM(info)) != 0; }
void YToolTipCtrl::DelTool(TOOLINFOW* info) { Send(TTM_DELTOOLW, 0, TOOL_LPARAM(info)); }
bool YToolTipCtrl::GetToolInfo(TOOLINFOW* info) { return Send(TTM_GETTOOLINFOW, 0, TOOL_LPARAM(info)) != 0; }
void YToolTipCtrl::SetToolInfo(TOOLINFOW* info) { Send(TTM_SETTOOLINFOW, 0, TOOL_LPARAM(info)); }
void YToolTipCtrl::SetToolRect(TOOLINFOW* info) { Send(TTM_NEWTOOLRECTW, 0, TOOL_LPARAM(info)); }
void YToolTipCtrl::GetText(TOOLINFOW* info) { Send(TTM_GETTEXTW, 0, TOOL_LPARAM(info)); }
void YToolTipCtrl::UpdateTipText(TOOLINFOW* info) { Send(TTM_UPDATETIPTEXTW, 0, TOOL_LPARAM(info)); }
bool YToolTipCtrl::EnumTools(UINT index, TOOLINFOW* info) { return Send(TTM_ENUMTOOLSW, index, TOOL_LPARAM(info)) != 0; }
bool YToolTipCtrl::GetCurrentTool(TOOLINFOW* info) { return Send(TTM_GETCURRENTTOOLW, 0, TOOL_LPARAM(info)) != 0; }
void YToolTipCtrl::TrackActivate(TOOLINFOW* info, bool activate) {
  Send(TTM_TRACKACTIVATE, activate ? TRUE : FALSE, TOOL_LPARAM(info));
}
// Each coordinate is packed into 16 bits.
void YToolTipCtrl::TrackPosition(int x, int y) { Send(TTM_TRACKPOSITION, 0, MAKELPARAM(x, y)); }
int YToolTipCtrl::GetToolCount() { return static_cast<int>(Send(TTM_GETTOOLCOUNT, 0, 0)); }
int YToolTipCtrl::GetDelayTime(DWORD which) { return static_cast<int>(Send(TTM_GETDELAYTIME, which, 0)); }
void YToolTipCtrl::SetDelayTime(DWORD which, int milliseconds) {
  // The time travels in the low 16 bits, so 70000 would arrive as 70000 - 65536 = 4464.
  Send(TTM_SETDELAYTIME, which, MAKELPARAM(milliseconds, 0));
}
void YToolTipCtrl::GetMargin(RECT* rect) { Send(TTM_GETMARGIN, 0, reinterpret_cast<LPARAM>(rect)); }
void YToolTipCtrl::SetMargin(const RECT* rect) { Send(TTM_SETMARGIN, 0, reinterpret_cast<LPARAM>(rect)); }
int YToolTipCtrl::GetMaxTipWidth() { return static_cast<int>(Send(TTM_GETMAXTIPWIDTH, 0, 0)); }
int YToolTipCtrl::SetMaxTipWidth(int width) { return static_cast<int>(Send(TTM_SETMAXTIPWIDTH, 0, width)); }
COLORREF YToolTipCtrl::GetTipBkColor() { return static_cast<COLORREF>(Send(TTM_GETTIPBKCOLOR, 0, 0)); }
void YToolTipCtrl::SetTipBkColor(COLORREF color) { Send(TTM_SETTIPBKCOLOR, color, 0); }
COLORREF YToolTipCtrl::GetTipTextColor() { return static_cast<COLORREF>(Send(TTM_GETTIPTEXTCOLOR, 0, 0)); }
void YToolTipCtrl::SetTipTextColor(COLORREF color) { Send(TTM_SETTIPTEXTCOLOR, color, 0); }
SIZE YToolTipCtrl::GetBubbleSize(TOOLINFOW* info) {
  const LRESULT r = Send(TTM_GETBUBBLESIZE, 0, TOOL_LPARAM(info));
  // The control packs the size into one number: width in the low word, height in the high one.
  return SIZE{LOWORD(r), HIWORD(r)};
}
bool YToolTipCtrl::SetTitle(UINT icon, const WCHAR* title) {
  return Send(TTM_SETTITLEW, icon, reinterpret_cast<LPARAM>(title)) != 0;
}
void YToolTipCtrl::GetTitle(TTGETTITLE* title) { Send(TTM_GETTITLE, 0, reinterpret_cast<LPARAM>(title)); }
void YToolTipCtrl::SetWindowTheme(const WCHAR* name) { Send(TTM_SETWINDOWTHEME, 0, reinterpret_cast<LPARAM>(name)); }
void YToolTipCtrl::Activate(bool activate) { Send(TTM_ACTIVATE, activate ? TRUE : FALSE, 0); }
void YToolTipCtrl::Pop() { Send(TTM_POP, 0, 0); }
void YToolTipCtrl::Popup() { Send(TTM_POPUP, 0, 0); }
void YToolTipCtrl::Update() { Send(TTM_UPDATE, 0, 0); }
bool YToolTipCtrl::AdjustRect(RECT* rect, bool larger) {
  return Send(TTM_ADJUSTRECT, larger ? TRUE : FALSE, reinterpret_cast<LPARAM>(rect)) != 0;
}
bool YToolTipCtrl::HitTest(TTHITTESTINFOW* info) { return Send(TTM_HITTESTW, 0, reinterpret_cast<LPARAM>(info)) != 0; }
void YToolTipCtrl::RelayEvent(MSG* message) { Send(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(message)); }

#undef TOOL_LPARAM

// --- composite operations ---

void YToolTipCtrl::SetDelayTime(int milliseconds) {
  // All three times get the same value, each by its own message.
  SetDelayTime(TTDT_AUTOPOP, milliseconds);
  SetDelayTime(TTDT_INITIAL, milliseconds);
  SetDelayTime(TTDT_RESHOW, milliseconds);
}

bool YToolTipCtrl::HitTest(POINT point, TOOLINFOW* info) {
  // The point counts in the owner's client coordinates. The caller's lpszText goes in as the
  // buffer for the text, so it must be null or valid before the call. On a hit the whole record is
  // overwritten, on a miss it stays as it was.
  TTHITTESTINFOW hit{};
  hit.hwnd = m_hWndOwner;
  hit.pt = point;
  hit.ti.cbSize = sizeof(TOOLINFOW);
  if (info) hit.ti.lpszText = info->lpszText;
  if (!HitTest(&hit)) return false;
  if (info) *info = hit.ti;
  return true;
}

void YToolTipCtrl::RelayEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The position is taken from lParam, as mouse messages carry it: 0x0014000A gives x = 10 and y =
  // 20.
  MSG m{window, message, wParam, lParam, 0, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}};
  RelayEvent(&m);
}

void YToolTipCtrl::RelayEventMouseMove(UINT flags, POINT point) {
  // Builds a mouse move for the tooltip's parent window, so the point has to be in that window's
  // client coordinates.
  MSG m{::GetParent(m_hWnd), WM_MOUSEMOVE, flags, MAKELPARAM(point.x, point.y), 0, point};
  RelayEvent(&m);
}

YString YToolTipCtrl::GetCurrentToolText() {
  WCHAR buffer[256] = {};
  TOOLINFOW info{};
  info.cbSize = sizeof(TOOLINFOW);
  info.lpszText = buffer;
  // Without a current tool the answer is an empty string.
  if (!GetCurrentTool(&info)) return YString();
  return YString(buffer);
}

// The owner has to be a tool bar: TB_SETTOOLTIPS has a meaning just for that window class. The
// tool bar then uses this control for its buttons.
void YToolTipCtrl::SetToolTips() {
  ::SendMessageW(m_hWndOwner, TB_SETTOOLTIPS, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

bool YToolTipCtrl::IsWindowVisible() { return m_hWnd && ::IsWindowVisible(m_hWnd); }
