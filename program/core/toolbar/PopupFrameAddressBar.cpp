// The address bar of a popup frame and the rule that tells typed addresses from search words
// (see PopupFrame.h).
#include "PopupFrame.h"
#include "TabModelSupport.h"
#include "core_library/MenuFont.h"
#include "core_library/PublicSuffixList.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIPlugin.h"
#include "platform/net/wininet.h"
#include "platform/utf16.h"

namespace toolbar {
namespace {

// Shows and edits a frame's address and decides whether typed text is an address or search words.
// CreateBar makes the bar's window and an EDIT control inside it, whose messages then pass through
// EditProc. Enter and Escape go from there to OnEditChar, which posts messages to the frame; other
// changes of the text reach the bar as EN_UPDATE and go on to the suggestion plug-in, unless
// SetAddressText made them. IsAddressLike works on the text alone and tries its rules from exact
// names down to a scan of the characters.
bool IsUrlPunctuation(char16_t c) { return std::u16string_view(u"$,;:&=?!*~@#_()/-").find(c) != std::u16string_view::npos; }

std::u16string Trimmed(const std::u16string& text) { return std::u16string(tw::WideTrim(text)); }

// The bar's edit keeps its own handling of every key but Enter, Escape and the arrows that
// would move through a list it does not have.
LRESULT EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* bar = reinterpret_cast<PopupFrameAddressBar*>(GetWindowLongPtrW(edit, GWLP_USERDATA));
  // The control's former window procedure is kept as a window property, since the user data slot
  // already holds the bar.
  auto previous = reinterpret_cast<WNDPROC>(GetPropW(edit, u"PopupFrameAddressEdit.Proc"));
  if (bar && message == WM_CHAR && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
    bar->OnEditChar(wParam);
    // The character is not passed on: a single-line edit has no use for Enter or Escape and would
    // answer with a beep.
    return 0;
  }
  if (message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN)) return 0;
  // The parent is the bar, whose ground colour depends on whether the edit has the focus.
  if (message == WM_SETFOCUS || message == WM_KILLFOCUS) InvalidateRect(GetParent(edit), nullptr, FALSE);
  if (message == WM_ERASEBKGND) return 1;
  if (message == WM_MOUSEMOVE && GetFocus() != edit) return 0;
  if (message == WM_PAINT && GetFocus() != edit) {
    // Without the focus the address shows in grey on the bar's ground.
    PAINTSTRUCT paint;
    // BeginPaint and EndPaint also validate the area; without them Windows would go on sending
    // WM_PAINT.
    HDC dc = BeginPaint(edit, &paint);
    RECT area{};
    GetClientRect(edit, &area);
    area.left += ScaleByDpi(1);
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(edit, WM_GETFONT, 0, 0)));
    SetTextColor(dc, RGB(100, 100, 100));
    std::u16string text(std::size_t(GetWindowTextLengthW(edit)) + 1, u'\0');
    text.resize(std::size_t(GetWindowTextW(edit, text.data(), int(text.size()))));
    DrawTextW(dc, text.c_str(), -1, &area, DT_NOPREFIX | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
    EndPaint(edit, &paint);
    return 0;
  }
  // The click that brings the focus selects the whole address. It is not passed on, as the edit
  // would then set the caret and lose the selection; later clicks are handled by the edit itself.
  if (message == WM_LBUTTONDOWN && GetFocus() != edit) {
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    return 0;
  }
  // The fallback covers messages that come between the installing of this procedure and the
  // storing of the property.
  return previous ? CallWindowProcW(previous, edit, message, wParam, lParam) : DefWindowProcW(edit, message, wParam, lParam);
}

}  // namespace

bool HasKnownScheme(const std::u16string& text) {
  // A UNC path such as \\server\share is known by its two leading backslashes and needs no
  // successful parse.
  const bool unc = text.size() >= 2 && text[0] == u'\\' && text[1] == u'\\';
  WCHAR scheme[32] = {};
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  parts.lpszScheme = scheme;
  // Goes in as the buffer's size in characters and comes back as the length of the scheme found.
  parts.dwSchemeLength = 32;
  const bool cracked = InternetCrackUrlW(text.c_str(), DWORD(text.size()), 0, &parts) != FALSE;
  const std::u16string name(scheme, parts.dwSchemeLength);
  // A scheme of one lower-case letter is taken for a drive, as in c:\temp.
  const bool drive = name.size() == 1 && name[0] >= u'a' && name[0] <= u'z';
  bool known = false;
  // The cut forms "ttp" and "tp" count as well, so an address that lost its first letters is still
  // loaded instead of searched.
  for (const char16_t* k : {u"ftp", u"https", u"http", u"file", u"chrome", u"javascript", u"ttp", u"tp"}) known |= name == k;
  return unc || drive || (cracked && known);
}

// The order of the rules matters: the early ones accept or refuse a text before the character scan
// at the end could judge it differently.
bool IsAddressLike(const std::u16string& typed) {
  const std::u16string text = Trimmed(typed);
  if (text == u"about:blank" || text == u"localhost") return true;
  // "localhost" has nine letters, so text[9] is the character after it: "localhost:8080" is an
  // address, "localhosts" is refused here without trying the later rules.
  if (text.rfind(u"localhost", 0) == 0) return text.size() >= 10 && (text[9] == u':' || text[9] == u'/');
  if (text.rfind(u"javascript", 0) == 0 && text.size() > 10) return true;
  if (HasKnownScheme(text)) return true;
  // The test for empty text must come first, as text[0] is read right after it.
  if (text.empty() || text[0] == u'.') return false;
  // Just the part before the first slash is looked up, so a path with a space can still pass,
  // which the scan below would refuse.
  if (const std::size_t slash = text.find(u'/'); slash != std::u16string::npos)
    if (PublicSuffixLookup(text.substr(0, slash).c_str())) return true;
  if (PublicSuffixLookup(text.c_str())) return true;
  int dots = 0;
  for (char16_t c : text) {
    if (c == u'.') {
      ++dots;
    } else if (!tw::WideIsAlnum(c) && !IsUrlPunctuation(c)) {
      return false;
    }
  }
  return dots > 0;
}

ComPtr<PopupFrameAddressBar> PopupFrameAddressBar::Make() {
  return ComPtr<PopupFrameAddressBar>::Adopt(new PopupFrameAddressBar());
}

PopupFrameAddressBar::~PopupFrameAddressBar() {
  // WM_SETFONT does not hand the font over to the edit, so the bar deletes it.
  if (font_) DeleteObject(font_);
}

// Registers the handlers, then makes the bar, the edit and the font, in that order. False means
// that one of the two windows could not be made.
bool PopupFrameAddressBar::CreateBar(HWND frame, const RECT& rect) {
  AddMessageHandler(WM_SIZE, [this](HWND, UINT, WPARAM, LPARAM) {
    Layout();
    return LRESULT(0);
  });
  AddMessageHandler(WM_PAINT, [this](HWND window, UINT, WPARAM, LPARAM) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT r{};
    GetClientRect(window, &r);
    auto line = [dc, &r](int y, COLORREF colour) {
      HPEN pen = CreatePen(PS_SOLID, 0, colour);
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, r.left, y, nullptr);
      LineTo(dc, r.right, y);
      SelectObject(dc, old);
      DeleteObject(pen);
    };
    line(r.top, RGB(127, 127, 127));
    line(r.bottom - ScaleByDpi(1), RGB(127, 127, 127));
    line(r.top + ScaleByDpi(1), RGB(209, 209, 209));
    // The ground is the window colour while the address is being edited.
    SetBkColor(dc, GetFocus() == edit_ ? GetSysColor(COLOR_WINDOW) : RGB(245, 245, 245));
    // Fills what the three lines leave free. With a bar 24 high and a scale of 1, the lines lie at
    // 0, 1 and 23 and the ground runs from 2 up to, but not including, 23.
    const RECT ground{r.left, r.top + ScaleByDpi(2), r.right, r.top + ScaleByDpi(2) + (r.bottom - r.top - ScaleByDpi(3))};
    // An empty text with ETO_OPAQUE draws no letters and simply fills the rectangle with the
    // background colour.
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &ground, u"", 0, nullptr);
    EndPaint(window, &paint);
    return LRESULT(0);
  });
  AddMessageHandler(WM_COMMAND, [this](HWND window, UINT, WPARAM wParam, LPARAM) {
    if (HIWORD(wParam) != EN_UPDATE) return LRESULT(0);
    InvalidateRect(window, nullptr, FALSE);
    // Set while SetAddressText writes, so an address put in by the program does not ask for
    // suggestions.
    if (suppressSuggestions_) return LRESULT(0);
    auto suggest = PluginByName<YzIRunnablePlugin>("SuggestPlugin");
    RECT bar{};
    GetWindowRect(window, &bar);
    // The edit's handle travels as hexadecimal text; the manager compares the handle in the
    // suggestion events with it to find the right bar. The position is the bar's lower left corner
    // in screen coordinates.
    auto parameters = tab::MakeParameters(
        {{u"mode", u"all"},
         {u"event", u"Update"},
         {u"edit", tw::WideFormat(u"0x%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(edit_)))},
         {u"text", EditText()},
         {u"x", tw::WideFormat(u"%d", int(bar.left))},
         {u"y", tw::WideFormat(u"%d", int(bar.bottom))},
         {u"width", tw::WideFormat(u"%d", int(bar.right - bar.left))}});
    UnknownPtr result;
    if (suggest && parameters) suggest->Run(parameters.Get(), result.Put());
    return LRESULT(0);
  });
  if (!CreateWithClass(0, u"PopupFrameAddressBar", u"", WS_CHILD | WS_VISIBLE, frame)) return false;
  MoveWindow(Window(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
  edit_ = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, rect.right - rect.left,
                          rect.bottom - rect.top, Window(), nullptr, nullptr, nullptr);
  if (!edit_) return false;
  // Stored before the procedure is replaced, so EditProc finds its bar from the first message on.
  SetWindowLongPtrW(edit_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetPropW(edit_, u"PopupFrameAddressEdit.Proc",
           reinterpret_cast<HANDLE>(SetWindowLongPtrW(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditProc))));
  font_ = CreateMenuFont(false, false, false);
  SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  if (HDC dc = GetDC(edit_)) {
    // A fresh device context carries the system font, so the menu font has to be selected before
    // measuring.
    HGDIOBJ old = SelectObject(dc, font_);
    RECT measured{};
    DrawTextW(dc, u"A", 1, &measured, DT_CALCRECT);
    lineHeight_ = int(measured.bottom - measured.top);
    SelectObject(dc, old);
    ReleaseDC(edit_, dc);
  }
  // The WM_SIZE caused by the move above came before the edit existed and did nothing, hence this
  // call.
  Layout();
  return true;
}

void PopupFrameAddressBar::Layout() {
  if (!edit_ || !Window()) return;
  RECT r{};
  GetClientRect(Window(), &r);
  int top = r.top + ScaleByDpi(2);
  const int bottom = r.bottom - ScaleByDpi(1);
  // Centres one line of text between the border lines. With a bar of 24, a scale of 1 and a line
  // height of 16, top is 1 + (2 + 23) / 2 - 8 = 5, and the edit is 18 high.
  top = ScaleByDpi(1) + (top + bottom) / 2 - lineHeight_ / 2;
  const int left = r.left + ScaleByDpi(4);
  MoveWindow(edit_, left, top, r.right - left, bottom - top, FALSE);
}

std::u16string PopupFrameAddressBar::EditText() const {
  if (!edit_) return {};
  // One character more than the length leaves room for the terminating zero, and the resize cuts
  // it off again: for "abc" the buffer has 4 characters and the result 3.
  std::u16string text(std::size_t(GetWindowTextLengthW(edit_)) + 1, u'\0');
  text.resize(std::size_t(GetWindowTextW(edit_, text.data(), int(text.size()))));
  return text;
}

void PopupFrameAddressBar::SetAddressText(const std::u16string& text, bool remember) {
  // The edit sends EN_UPDATE from within SetWindowTextW, so the flag has to cover just that call.
  suppressSuggestions_ = true;
  if (edit_) SetWindowTextW(edit_, text.c_str());
  if (remember) remembered_ = text;
  suppressSuggestions_ = false;
}

// Enter is handed to the frame. Escape works in steps, one for each press: it first drops a
// selection, then restores the remembered address, and when the text already equals that address
// it gives the focus back to the page.
void PopupFrameAddressBar::OnEditChar(WPARAM character) {
  HWND frame = ::GetParent(Window());
  if (character == VK_RETURN) {
    PostMessageW(frame, kEnterAddressMessage, 0, 0);
    return;
  }
  DWORD start = 0, end = 0;
  SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  if (start != end) {
    SendMessageW(edit_, EM_SETSEL, start, start);
  } else if (EditText() == remembered_) {
    PostMessageW(frame, kFocusPageMessage, 0, 0);
    return;
  } else {
    // Passes false because the remembered address is itself the source of the text.
    SetAddressText(remembered_, false);
    SendMessageW(edit_, EM_SETSEL, remembered_.size(), remembered_.size());
  }
  SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
}

}  // namespace toolbar
