/*
 * Builds a combo box from three windows: a frame that paints the background, icon and drop button,
 * a child edit, and a top-level list box that pops up over the screen. Mouse and key input reaches
 * the frame through its window procedure, pre-translation and the two child classes, which call
 * back into the combo. One static pair records the combo and list now dropped, so opening one list
 * hides the last. When the user picks or cancels, the list is closed with Drop first and the
 * result is reported through SendListMessage. Owners hear of events through message numbers they
 * register per slot, and of list results also through WM_COMMAND.
 */
#include "ombrixlib/YComboBox.h"

#include <algorithm>
#include <string>
#include <vector>

#include "drawing/LibraryDpi.h"
#include "window/HostModules.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIGraphicResourceService.h"
#include "ombrixlib/YIResourceManager.h"
#include "ombrixlib/YISkinManager.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YStringIdManager.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YToolTipCtrl.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/gdi.h"
#include "platform/user/edit_listbox.h"

using ombrixlib::ScaleByLibraryDpi;

namespace {

// The hover timer polls the cursor while the mouse is over the frame; OnMouseMove starts it and
// OnHoverTimer stops it.
constexpr UINT_PTR kHoverTimerId = 50;
constexpr UINT kHoverTimerInterval = 10;
constexpr UINT kEditId = 1;
constexpr UINT kListId = 1000;
// Carries the text slot in wParam and a string id in lParam, both passed on to SetToolTipText.
constexpr UINT kSetToolTipTextMessage = WM_APP + 1;
// In click mode a press on the icon notifies at once. Any other mode captures the mouse, and in
// drag mode a later movement sends the drag notice.
constexpr UINT kIconClickMode = 1;
constexpr UINT kIconDragMode = 16;

// The font stays the property of the resource manager, so callers must not delete it. A missing
// manager or font gives null, and callers then keep the font already in use.
HFONT ResourceFont(bool defaultFont, int index) {
  ComPtr<YIResourceManager> resources = ResourceModule();
  if (!resources) return nullptr;
  HFONT* font = defaultFont ? resources->GetDefaultFont() : resources->GetSymbolFont(index);
  return font ? *font : nullptr;
}


// The point of the last button press, shared by every combo box.
POINT g_pressPoint{};
// The icon tool's rectangle, fixed by the first combo that shows an icon tool tip, and the tool
// shown last (1 over the icon, -1 elsewhere).
RECT g_iconToolRect{};
bool g_iconToolRectSet = false;
int g_lastToolId = -1;
constexpr UINT_PTR kIconTool = 1;

}  // namespace

// These two are set together and cleared together. They are static, so at most one combo in the
// process is recorded as dropped.
YComboBox* YComboBox::m_pActiveComboBox = nullptr;
YComboListBox* YComboBox::m_pActiveDropDown = nullptr;
WNDPROC YComboBox::m_fnParentWndProc = nullptr;
// True from the press that gave the edit its focus until the button goes up. Meanwhile mouse moves
// are swallowed, because the system edit would turn them into a drag that shrinks the full
// selection.
bool YComboEdit::s_bSelectAllCapture = false;

// --- YComboBox ---

YComboBox::YComboBox()
    : m_bTimer(false),
      m_bHot(false),
      m_bDropButtonHot(false),
      m_nDropButtonWidth(ScaleByLibraryDpi(16)),
      m_bPressed(false),
      m_nDropDownHeight(ScaleByLibraryDpi(350)),
      m_pListBox(nullptr),
      m_pEdit(new YComboEdit),
      m_hEditWnd(nullptr),
      m_hIcon(nullptr),
      m_uNotifyMessages{},
      m_nIconWidth(ScaleByLibraryDpi(16)),
      m_nIconHeight(ScaleByLibraryDpi(16)),
      m_uIconClickMode(kIconClickMode),
      m_bIconCapture(false),
      m_nMoveCount(0),
      m_bEditMode(true),
      m_hNotifyWnd(nullptr),
      m_pToolTip(nullptr) {
  m_fnParentWndProc = nullptr;
  // The edit object lives from construction but has no window until Create, which is why other
  // methods test GetHwnd as well as the pointer.
  m_pEdit->SetParentCombo(this);
  EnablePreTranslateMessage();
}

YComboBox::~YComboBox() {
  // A combo destroyed while its list is dropped must not stay the active pair.
  if (m_pActiveComboBox == this) {
    m_pActiveComboBox = nullptr;
    m_pActiveDropDown = nullptr;
  }
  // The frame's destruction deletes the edit and list objects; a frame that outlived its
  // object would leave them, and a dropped list, behind.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  // After a normal window destruction OnDestroy has already set these to null and the deletes do
  // nothing. They matter for a combo whose window was never created, as the constructor allocates
  // the edit.
  delete m_pListBox;
  delete m_pEdit;
  delete m_pToolTip;
}

bool YComboBox::Install(HWND) { return false; }
bool YComboBox::Uninstall() { return false; }

bool YComboBox::Create(DWORD editStyle, const RECT* rect, HWND parent, UINT id) {
  // CS_DBLCLKS is required: without it Windows sends a second plain press and WM_LBUTTONDBLCLK
  // never arrives.
  RegisterCustomClass(u"OmbrixComboBoxCtrl", CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS);
  if (!YWnd::Create(u"OmbrixComboBoxCtrl", u"", WS_CHILD | WS_VISIBLE, rect, parent, id)) return false;
  const RECT place = rect ? *rect : RECT{};
  // A provisional size, replaced by OnSize at the end. A 200 by 24 frame with a 16 wide button
  // gives an edit of 179 by 21.
  const RECT editRect{0, 0, (place.right - place.left) - m_nDropButtonWidth - 5, (place.bottom - place.top) - 3};
  if (!m_pEdit->Create(u"EDIT", u"", editStyle, &editRect, m_hWnd, kEditId)) {
    YWnd::DestroyWindow();
    return false;
  }
  OpenThemeData(u"ComboBox");
  // The theme is opened for the edit's handle, and OnEraseBkgnd must use the same handle to find
  // it.
  if (YThemeManager* themes = YyxGetThemeManager()) themes->OpenThemeData(m_pEdit->GetHwnd(), u"Edit");
  // A failure here does not fail Create. The list pointer stays null, and SetItem and ShowDropWnd
  // try again through the same call.
  CreateListBox();
  // The edit's place depends on the icon and the theme; the frame's first WM_SIZE came before
  // the edit existed.
  RECT client{};
  GetClientRect(&client);
  OnSize(SIZE_RESTORED, client.right - client.left, client.bottom - client.top);
  return true;
}

// Can be called repeatedly: an existing list is kept, and the pointer is stored only once the
// window exists, so a non-null list normally has a window.
bool YComboBox::CreateListBox() {
  if (m_pListBox) return true;
  auto* list = new YComboListBox;
  const RECT place{0, 0, 300, 300};
  // A pop-up owned by no window: the list floats above every window, as the system's own
  // drop-down lists do, and is placed in screen coordinates.
  const DWORD style = WS_POPUP | WS_CLIPSIBLINGS | WS_BORDER | WS_VSCROLL | LBS_DISABLENOSCROLL |
                      LBS_WANTKEYBOARDINPUT | LBS_NOINTEGRALHEIGHT;
  if (!list->Create(style, &place, ::GetDesktopWindow(), kListId)) {
    delete list;
    return false;
  }
  m_pListBox = list;
  list->SendMessageW(LB_SETCURSEL, 0, 0);
  // The tool window style keeps this unowned pop-up out of the taskbar and the Alt+Tab list.
  list->SetWindowLongW(GWL_EXSTYLE, list->GetWindowLongW(GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
  if (HFONT font = ResourceFont(true, 0)) list->SetFont(font, false);
  // Makes the list topmost without activating it, so creating a list does not take the focus from
  // the user's current window.
  list->SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Messages sent during creation arrive before this link is set, so the list's handlers must
  // accept a null combo.
  list->SetParentCombo(this);
  return true;
}

// The edit's window goes first. OnDestroy repeats that step because WM_DESTROY can also come from
// the parent's destruction, which does not pass through this method.
bool YComboBox::DestroyWindow() {
  if (m_pEdit) m_pEdit->DestroyWindow();
  return YWnd::DestroyWindow();
}

void YComboBox::OnDestroy() {
  // Must come before the children are torn down, since closing hides the list and hands the focus
  // to the edit.
  if (IsDropped()) Drop(false);
  if (m_pEdit) m_pEdit->DestroyWindow();
  delete m_pToolTip;
  m_pToolTip = nullptr;
  if (m_pListBox) {
    m_pListBox->ShowWindow(SW_HIDE);
    m_pListBox->DestroyWindow();
    // The comparison and the hide have to happen while the list object still exists, because
    // HideActiveDropDown calls into it.
    if (m_pActiveDropDown == m_pListBox) HideActiveDropDown();
  }
  delete m_pListBox;
  // The pointers are cleared because the combo object can outlive its window; its other methods
  // test them for null.
  m_pListBox = nullptr;
  delete m_pEdit;
  m_pEdit = nullptr;
  m_hEditWnd = nullptr;
}

// --- texts, items and settings ---

bool YComboBox::SetIcon(HICON icon) {
  // The handle is only stored and is not destroyed by this class, so the caller must keep the icon
  // alive while the combo may paint it.
  m_hIcon = icon;
  Invalidate(true);
  return true;
}

void YComboBox::SetIconPath(const WCHAR* name) {
  m_strIconPath = u"";
  std::u16string url = u"skin://widget/";
  if (name) url += name;
  std::replace(url.begin(), url.end(), u'\\', u'/');
  auto service = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  if (!service) return;
  StringPtr path;
  if (FAILED(service->GetResourcePath(url.c_str(), path.Put(), 0)) || !path) return;
  m_strIconPath = GetStringFromInterface(path.Get(), CStringW()).GetString();
}

int YComboBox::GetEditText(WCHAR* buffer, int count) { return m_pEdit ? m_pEdit->GetWindowTextW(buffer, count) : 0; }
YString YComboBox::GetEditText() { return m_pEdit ? m_pEdit->GetWindowTextW() : YString(); }
bool YComboBox::SetEditText(const WCHAR* text) { return m_pEdit && m_pEdit->SetWindowTextW(text); }
void YComboBox::SetIdleText(const WCHAR* text) {
  if (m_pEdit) m_pEdit->SetIdleText(text);
}
HWND YComboBox::GetEditHwnd() { return m_pEdit ? m_pEdit->GetHwnd() : nullptr; }
HWND YComboBox::GetListBoxHwnd() { return m_pListBox ? m_pListBox->GetHwnd() : nullptr; }

int YComboBox::GetCount() {
  return m_pListBox ? static_cast<int>(m_pListBox->SendMessageW(LB_GETCOUNT, 0, 0)) : 0;
}

bool YComboBox::SetItem(int index, const WCHAR* text) {
  if (!CreateListBox()) return false;
  // LB_INSERTSTRING puts the text at the given position without sorting; an index of -1 appends
  // it.
  const LRESULT at =
      m_pListBox->SendMessageW(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  if (at == LB_ERR || at == LB_ERRSPACE) return false;
  // A pick-only list always shows a choice: its first item.
  if (!m_bEditMode && GetCount() == 1) SetCurSel(0);
  return true;
}

// Only the list changes. The edit keeps its text even when the deleted item was the one shown
// there.
bool YComboBox::DeleteItem(int index) {
  return m_pListBox && m_pListBox->SendMessageW(LB_DELETESTRING, static_cast<WPARAM>(index), 0) != LB_ERR;
}

int YComboBox::GetCurSel() {
  return m_pListBox ? static_cast<int>(m_pListBox->SendMessageW(LB_GETCURSEL, 0, 0)) : LB_ERR;
}

// Selects an item and copies its text to the edit. The item-set notices are not sent here; they
// belong to a choice made by the user. An index of -1 clears the selection and leaves the edit's
// text, and the list box returns LB_ERR for it although nothing failed.
int YComboBox::SetCurSel(int index) {
  if (!m_pListBox) return LB_ERR;
  const LRESULT length = m_pListBox->SendMessageW(LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  // An index that names no item copies nothing; the list answers the error.
  if (length >= 0) {
    // LB_GETTEXTLEN leaves out the terminating null, hence the extra element.
    std::vector<WCHAR> text(static_cast<size_t>(length) + 1, 0);
    m_pListBox->SendMessageW(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    SetEditText(text.data());
  }
  return static_cast<int>(m_pListBox->SendMessageW(LB_SETCURSEL, static_cast<WPARAM>(index), 0));
}

// A message number of zero switches the slot off, and a slot out of range is ignored.
void YComboBox::SetNotifyMessage(UINT slot, UINT message) {
  if (slot < kNotifySlotCount) m_uNotifyMessages[slot] = message;
}

// The height is taken in pixels as given, without DPI scaling, and takes effect the next time the
// list is placed.
int YComboBox::SetComboHeight(int height) {
  const int previous = m_nDropDownHeight;
  m_nDropDownHeight = height;
  return previous;
}

// Off makes the combo pick-only. The disabled edit receives no mouse input, so presses fall to the
// frame, and InDropArea reads the same style bit to treat the whole frame as the button. Without
// an edit window only the flag is stored.
void YComboBox::SetEditMode(bool on) {
  m_bEditMode = on;
  if (!m_pEdit || !m_pEdit->GetHwnd()) return;
  const LONG style = m_pEdit->GetWindowLongW(GWL_STYLE);
  m_pEdit->SetWindowLongW(GWL_STYLE, on ? (style & ~WS_DISABLED) : (style | WS_DISABLED));
}

HWND YComboBox::NotifyTarget() { return m_hNotifyWnd ? m_hNotifyWnd : GetParent(); }

// Returns the owner's answer. A slot that is switched off gives 0, which the key handling reads as
// "not consumed".
LRESULT YComboBox::SendNotify(UINT slot, WPARAM wParam, LPARAM lParam) {
  if (slot >= kNotifySlotCount || !m_uNotifyMessages[slot]) return 0;
  return ::SendMessageW(NotifyTarget(), m_uNotifyMessages[slot], wParam, lParam);
}

void YComboBox::PostNotify(UINT slot) {
  if (slot < kNotifySlotCount && m_uNotifyMessages[slot])
    ::PostMessageW(NotifyTarget(), m_uNotifyMessages[slot], 0, 0);
}

// --- dropping the list ---

void YComboBox::PlaceDropWnd() {
  if (!m_pListBox) return;
  RECT frame{};
  GetWindowRect(&frame);
  // Opens upwards when the frame starts below the middle of the primary screen. With a height of
  // 1080 and a list of 350, a frame at top 600 puts the list at 250, ending where the frame
  // begins; a frame from 500 to 524 puts it at 524.
  const int top = frame.top > ::GetSystemMetrics(SM_CYSCREEN) / 2 ? frame.top - m_nDropDownHeight : frame.bottom;
  m_pListBox->MoveWindow(frame.left, top, frame.right - frame.left, m_nDropDownHeight, true);
}

void YComboBox::ShowDropWnd() {
  if (!CreateListBox()) return;
  PlaceDropWnd();
  // Toggles, so calling this for a list already open closes it.
  Drop(!IsDropped());
}

void YComboBox::Drop(bool show) {
  if (!m_pListBox) return;
  // Closes whichever list is open, perhaps another combo's, before this one takes over the active
  // pair.
  HideActiveDropDown();
  if (show) {
    // The pair is recorded before the list is shown and focused, because those calls deliver
    // messages at once and handlers may look at the pair.
    m_pActiveComboBox = this;
    m_pActiveDropDown = m_pListBox;
    m_pListBox->ShowWindow(SW_SHOW);
    m_pListBox->SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // If the frame had the focus it now gets WM_KILLFOCUS, which OnKillFocus ignores because the
    // list is the window gaining it.
    m_pListBox->SetFocus();
  } else {
    m_pListBox->ShowWindow(SW_HIDE);
    m_pActiveComboBox = nullptr;
    m_pActiveDropDown = nullptr;
    if (m_pEdit) m_pEdit->SetFocus();
  }
}

// Just hides the list and clears the pair. Unlike Drop(false) it does not move the focus, so it
// suits a press that is about to focus something else.
void YComboBox::HideActiveDropDown() {
  if (m_pActiveDropDown) m_pActiveDropDown->ShowWindow(SW_HIDE);
  m_pActiveComboBox = nullptr;
  m_pActiveDropDown = nullptr;
}

bool YComboBox::IsDropped() { return m_pListBox && m_pListBox->GetHwnd() && m_pListBox->IsWindowVisible(); }

// Tells whether the mouse is over the open list or its combo. The test uses the cursor's present
// position, not the one in the message, and answers false when no list is showing.
bool YComboBox::IsMsgOK(HWND window, UINT, LPARAM) {
  if (!window || !m_pActiveDropDown || !m_pActiveComboBox || !m_pActiveDropDown->IsWindowVisible()) return false;
  POINT cursor{};
  ::GetCursorPos(&cursor);
  RECT list{}, combo{};
  m_pActiveDropDown->GetWindowRect(&list);
  m_pActiveComboBox->GetWindowRect(&combo);
  return ::PtInRect(&list, cursor) || ::PtInRect(&combo, cursor);
}

// Reports how the list was closed. For a choice the order is: focus to the edit, notice before the
// change, new text, notice after it, then WM_COMMAND. A cancel skips the text steps.
void YComboBox::SendListMessage(UINT code) {
  const bool closing = code == kListChosen || code == kListCancelled;
  if (closing && m_pEdit) m_pEdit->SetFocus();
  if (code == kListChosen && m_pListBox) {
    const int selected = GetCurSel();
    // With nothing selected the edit is left alone, yet the WM_COMMAND below still goes out.
    if (selected >= 0) {
      // The owner can still read the old text from the edit while handling this notice.
      SendNotify(kNotifyBeforeItemSet);
      const LRESULT length = m_pListBox->SendMessageW(LB_GETTEXTLEN, static_cast<WPARAM>(selected), 0);
      // The owner may have changed the list while handling the notice above, so the length can be
      // LB_ERR. Then max(-1, 0) + 1 leaves one null character, and the edit is emptied.
      std::vector<WCHAR> text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, 0);
      m_pListBox->SendMessageW(LB_GETTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text.data()));
      SetEditText(text.data());
      SendNotify(kNotifyItemSet);
    }
  }
  // The control id goes in the high word and the code in the low word: the owners read it so.
  ::SendMessageW(NotifyTarget(), WM_COMMAND, MAKEWPARAM(code, m_nID), reinterpret_cast<LPARAM>(m_hWnd));
  // The edit is tested again because the owner's handler has run in between, and destroying the
  // frame there sets the pointer to null.
  if (closing && m_pEdit) m_pEdit->SendMessageW(EM_SETSEL, 0, static_cast<LPARAM>(-1));
}

void YComboBox::OnDropDown() { ShowDropWnd(); }

// --- pre-translation ---

bool YComboBox::PreTranslateMessage(MSG* message) {
  if (!message) return false;
  // The pair is static, so this branch applies to every combo while any list is open; combos other
  // than the active one let the message pass.
  if (m_pActiveDropDown && m_pActiveDropDown->IsWindowVisible()) {
    if (m_pActiveComboBox != this) return false;
    switch (message->message) {
      case WM_WINDOWPOSCHANGING:
      case WM_WINDOWPOSCHANGED:
      case WM_NCLBUTTONDOWN:
      case WM_NCRBUTTONDOWN:
      case WM_NCMBUTTONDOWN:
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
        // A press outside closes the list and still goes on to the window that was hit. A press on
        // the combo must not close it here, or OnLButtonDown would find the list closed and open
        // it again.
        if (!IsMsgOK(message->hwnd, message->message, message->lParam)) HideActiveDropDown();
        return false;
      default: break;
    }
    // The range covers key, character and system key messages. They go to the list whichever
    // window has the focus, and returning true marks them as dealt with so they are not handled
    // twice.
    if ((message->message >= WM_KEYDOWN && message->message <= WM_UNICHAR) || message->message == WM_MOUSEWHEEL) {
      m_pActiveDropDown->SendMessageW(message->message, message->wParam, message->lParam);
      return true;
    }
    return false;
  }

  // The handle is cached on first use. OnDestroy clears both it and the edit pointer, so a late
  // message ends at the next test.
  if (!m_hEditWnd && m_pEdit) m_hEditWnd = m_pEdit->GetHwnd();
  if (message->message != WM_KEYDOWN || !m_hEditWnd || message->hwnd != m_hEditWnd) return false;
  const UINT key = static_cast<UINT>(message->wParam);
  const bool ctrl = YMisc::IsCtrlDown(), alt = YMisc::IsAltDown(), shift = YMisc::IsShiftDown();
  // Ctrl together with Alt is excluded because AltGr reports both, and characters typed with it
  // must not act as shortcuts.
  const bool ctrlAlone = ctrl && !alt && !shift;
  if (key == VK_RETURN) {
    // Posted, so the owner acts after this key message is finished. Enter is consumed even when
    // the slot is off.
    PostNotify(kNotifyReturn);
    return true;
  }
  if (ctrlAlone) {
    switch (key) {
      case 'Z': m_pEdit->SendMessageW(WM_UNDO, 0, 0); return true;
      case 'C': m_pEdit->SendMessageW(WM_COPY, 0, 0); return true;
      case 'X': m_pEdit->SendMessageW(WM_CUT, 0, 0); return true;
      case 'V': m_pEdit->SendMessageW(WM_PASTE, 0, 0); return true;
      case 'A': m_pEdit->PostMessageW(EM_SETSEL, 0, static_cast<LPARAM>(-1)); return true;
      default: break;
    }
  }
  if (key == VK_F4 && !ctrl && !alt && !shift) {
    SetFocus();
    ShowDropWnd();
    return true;
  }
  // The key is swallowed only when the owner answers the notice with a nonzero value; otherwise
  // the edit gets it.
  if (key == VK_DOWN && !alt) return m_uNotifyMessages[kNotifyKeyDown] && SendNotify(kNotifyKeyDown) != 0;
  if (key == VK_UP && !alt) return m_uNotifyMessages[kNotifyKeyUp] && SendNotify(kNotifyKeyUp) != 0;
  return m_uNotifyMessages[kNotifyOtherKey] && SendNotify(kNotifyOtherKey, key, message->lParam) != 0;
}

// --- frame messages ---

LRESULT YComboBox::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The casts through short keep the sign: under mouse capture a point left of the frame arrives
  // as 0xFFFE and must become -2, not 65534.
  const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case WM_DESTROY: OnDestroy(); break;
    case WM_SIZE: OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_SETFOCUS: OnSetFocus(reinterpret_cast<HWND>(wParam)); return 0;
    case WM_KILLFOCUS: OnKillFocus(reinterpret_cast<HWND>(wParam)); return 0;
    case WM_CANCELMODE: OnCancelMode(); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(static_cast<UINT>(wParam), point); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblclk(static_cast<UINT>(wParam), point); return 0;
    case WM_LBUTTONUP: OnLButtonUp(static_cast<UINT>(wParam), point); return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(static_cast<UINT>(wParam), point);
      UpdateIconToolTip(point);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = ::BeginPaint(window, &paint);
      if (dc) OnPaint(dc);
      ::EndPaint(window, &paint);
      return 1;
    }
    case WM_ERASEBKGND: return OnEraseBkgnd(reinterpret_cast<HDC>(wParam)) ? 1 : 0;
    // Tells a dialog to leave arrow keys and characters to this control instead of using them for
    // navigation.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_COMMAND: return OnCommand(wParam, lParam) ? 1 : 0;
    case WM_TIMER:
      if (wParam == kHoverTimerId) {
        OnHoverTimer();
        return 0;
      }
      break;
    case kSetToolTipTextMessage: SetToolTipText(static_cast<UINT>(wParam), static_cast<int>(lParam)); return 0;
    default: break;
  }
  return YWnd::WndProc(window, message, wParam, lParam);
}

// Works out the hot states from the cursor's screen position, so the mouse over the child edit
// still counts as over the frame. Each state repaints only on a change, otherwise every tick would
// redraw.
void YComboBox::OnHoverTimer() {
  POINT cursor{};
  ::GetCursorPos(&cursor);
  RECT frame{};
  GetWindowRect(&frame);
  if (!::PtInRect(&frame, cursor)) {
    // While the frame holds the capture the timer keeps running. Once it is stopped, clearing the
    // flag lets the next mouse move start it again.
    if (::GetCapture() != m_hWnd) {
      KillTimer(kHoverTimerId);
      m_bTimer = false;
    }
    if (m_bHot) {
      m_bHot = false;
      Invalidate(true);
    }
  } else if (!m_bHot) {
    m_bHot = true;
    Invalidate(true);
  }
  RECT drop{};
  GetDropRect(&drop);
  POINT client = cursor;
  ScreenToClient(&client);
  const bool overDrop = m_bHot && ::PtInRect(&drop, client);
  if (overDrop != m_bDropButtonHot) {
    m_bDropButtonHot = overDrop;
    Invalidate(true);
  }
}

// For a 16 by 16 icon this accepts x from 3 to 19 and y from 4 to 19. The size alone decides;
// whether an icon is set is not checked.
bool YComboBox::InIconArea(POINT point) const {
  return (m_nIconWidth != 0 || m_nIconHeight != 0) && point.x > 2 && point.y > 3 && point.x <= m_nIconWidth + 3 &&
         point.y <= m_nIconHeight + 3;
}

bool YComboBox::InDropArea(POINT point) {
  RECT area{};
  const bool editDisabled = !m_pEdit || !m_pEdit->GetHwnd() || (m_pEdit->GetWindowLongW(GWL_STYLE) & WS_DISABLED);
  if (editDisabled)
    GetClientRect(&area);
  else
    GetDropRect(&area);
  return ::PtInRect(&area, point) != 0;
}

// Starts the hover timer and, in drag mode, detects a drag from the icon. The edit forwards its
// moves here too, so the point may be in the edit's coordinates; it is used only under icon
// capture, when moves come straight to the frame.
void YComboBox::OnMouseMove(UINT, POINT point) {
  if (!m_bTimer) {
    SetTimer(kHoverTimerId, kHoverTimerInterval, nullptr);
    m_bTimer = true;
  }
  if (m_uIconClickMode != kIconDragMode || !m_bIconCapture) return;
  if (m_nMoveCount == 0) {
    // The first move beyond two pixels only arms the drag, and the following move reports it.
    // After a press at (10, 10), a move to (12, 12) does nothing, one to (13, 10) arms, and the
    // next one notifies.
    const bool far = std::abs(point.x - g_pressPoint.x) > 2 || std::abs(point.y - g_pressPoint.y) > 2;
    m_nMoveCount = far ? 1 : 0;
    return;
  }
  if (m_uNotifyMessages[kNotifyIconDrag]) {
    // The capture is given up before the owner is told, so its handler can take the mouse for its
    // own drag and further moves do not repeat the notice.
    m_bIconCapture = false;
    ReleaseCapture();
    SendNotify(kNotifyIconDrag);
  }
}

void YComboBox::OnLButtonDown(UINT, POINT point) {
  // The drop area is tested first. In a pick-only combo it covers the whole frame, so a press on
  // the icon toggles the list and sends no icon click.
  if (InDropArea(point)) {
    // Must be set before SetFocus below. OnSetFocus opens the list of a pick-only combo when no
    // press is under way, and OnDropDown would then toggle it shut again.
    m_bPressed = true;
    SetCapture();
    Invalidate(true);
    if (IsDropped()) {
      Drop(false);
    } else {
      SetFocus();
      OnDropDown();
    }
  } else if (InIconArea(point)) {
    if (m_uIconClickMode == kIconClickMode) {
      SendNotify(kNotifyIconClick);
    } else {
      m_bIconCapture = true;
      SetCapture();
      m_nMoveCount = 0;
    }
  }
  g_pressPoint = point;
}

void YComboBox::OnLButtonDblclk(UINT flags, POINT point) {
  // A pick-only combo's drop area takes in the icon: the second press still toggles the list
  // and the icon still hears of the double click.
  if (InDropArea(point)) OnLButtonDown(flags, point);
  // Needs an icon handle; a picture set by path does not bring this notice.
  if (m_hIcon && InIconArea(point) && m_uNotifyMessages[kNotifyIconDblClk]) {
    if (m_bIconCapture) {
      m_bIconCapture = false;
      ReleaseCapture();
    }
    SendNotify(kNotifyIconDblClk);
  }
}

void YComboBox::OnLButtonUp(UINT, POINT) { OnCancelMode(); }

// Also ends a normal press, through OnLButtonUp. The capture is released only if the frame still
// owns it, as another window may have taken it since.
void YComboBox::OnCancelMode() {
  if (m_bPressed) {
    m_bPressed = false;
    if (::GetCapture() == m_hWnd) ReleaseCapture();
    Invalidate(true);
  }
  if (m_bIconCapture) {
    m_bIconCapture = false;
    if (::GetCapture() == m_hWnd) ReleaseCapture();
  }
}

void YComboBox::OnSetFocus(HWND) {
  // Reaching a pick-only combo by keyboard opens its list; during a mouse press OnLButtonDown does
  // that itself.
  if (!m_bEditMode && !m_bPressed) ShowDropWnd();
}

void YComboBox::OnKillFocus(HWND gainedFocus) {
  // Dropping hands the focus to the list; that is no cancel.
  if (m_pListBox && gainedFocus && gainedFocus == m_pListBox->GetHwnd()) return;
  HideActiveDropDown();
  SendListMessage(kListCancelled);
}

bool YComboBox::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Matching the handle keeps out commands from other sources. The edit sends EN_UPDATE when its
  // text has changed but is not yet redrawn.
  if (HIWORD(wParam) == EN_UPDATE && m_pEdit && reinterpret_cast<HWND>(lParam) == m_pEdit->GetHwnd()) {
    SendNotify(kNotifyEditUpdate);
    return true;
  }
  return false;
}

// --- tool tip over the icon ---

void YComboBox::UpdateIconToolTip(POINT point) {
  if (!m_pToolTip || m_pToolTip->IsNull()) return;
  if (!g_iconToolRectSet) {
    // For a 16 by 16 icon this is (3, 4) to (19, 20), with the right and bottom edges outside, as
    // PtInRect counts them.
    g_iconToolRect = RECT{3, 4, m_nIconWidth + 3, m_nIconHeight + 4};
    g_iconToolRectSet = true;
  }
  if (::PtInRect(&g_iconToolRect, point)) {
    const WCHAR* current = m_pToolTip->GetText(kIconTool);
    // The tool is replaced only when its text differs, so ordinary mouse moves do not keep
    // resetting the tip.
    if (!current || !(m_strToolTipTexts[1] == current)) {
      m_pToolTip->DelTool(kIconTool);
      m_pToolTip->AddTool(kIconTool, m_strToolTipTexts[1].c_str());
    }
    m_pToolTip->SetToolRect(kIconTool, &g_iconToolRect);
    m_pToolTip->Activate(true);
    g_lastToolId = static_cast<int>(kIconTool);
  } else {
    m_pToolTip->Pop();
    m_pToolTip->Activate(false);
    g_lastToolId = -1;
  }
  // Relayed last, so that the tip control handles the move with the activation chosen above.
  m_pToolTip->RelayEventMouseMove(0, point);
}

// Slots 0 to 2 are accepted, and the slot number is also the tool id; slot 1 is the text shown
// over the icon. The tip control is created on the first call. If that fails the text is still
// stored and the next call tries again.
void YComboBox::SetToolTipText(UINT index, int stringId) {
  if (index >= 3) return;
  YStringIdManager* strings = YyxGetStringIdManager();
  const WCHAR* text = strings ? strings->IdToString(stringId) : nullptr;
  m_strToolTipTexts[index] = text ? text : u"";
  if (!m_pToolTip) {
    auto* tip = new YToolTipCtrl;
    if (!tip->Create(m_hWnd, m_hWnd, 0, TTS_ALWAYSTIP)) {
      delete tip;
      return;
    }
    m_pToolTip = tip;
    m_pToolTip->AddTool(index, m_strToolTipTexts[index].c_str());
    m_pToolTip->SetToolTips();
    return;
  }
  m_pToolTip->DelTool(index);
  m_pToolTip->AddTool(index, m_strToolTipTexts[index].c_str());
}

// --- painting ---

void YComboBox::OnSize(UINT, int width, int height) {
  // The frame gets its first WM_SIZE while it is being created, before the edit has a window.
  if (!m_pEdit || !m_pEdit->GetHwnd()) return;
  int top = ScaleByLibraryDpi(5);
  int editHeight = height - ScaleByLibraryDpi(8);
  // Versions before 6.2 need the text nudged. On 6.1 with a frame 24 high and no scaling, top 5
  // and height 16 become 3 and 18 with themes loaded, or 3 and 16 without.
  if (YMisc::IsWinVerLower(6, 2)) {
    YThemeManager* themes = YyxGetThemeManager();
    const bool themeLibrary = themes && themes->IsLoaded();
    if (YMisc::IsWinVerLower(6, 0)) {
      top += ScaleByLibraryDpi(2);
      editHeight -= ScaleByLibraryDpi(2);
    } else if (themeLibrary) {
      editHeight += 2;
      top -= height < 25 ? 2 : 1;
    } else if (height < 25) {
      top -= 2;
    }
  }
  // At a width of 200, with 16 for both icon and button and no scaling, the edit starts at 22 and
  // is 157 wide. It ends at 179, short of the button at 184.
  const int left = ScaleByLibraryDpi(3) + m_nIconWidth + 3;
  const int editWidth = width - m_nDropButtonWidth - m_nIconWidth - ScaleByLibraryDpi(8) - 3;
  m_pEdit->MoveWindow(left, top, editWidth, editHeight, false);
}

void YComboBox::GetDropRect(RECT* rect) {
  if (!rect) return;
  GetClientRect(rect);
  // The left edge is taken from the full client width before the right edge is inset. A 200 by 24
  // client with a 16 wide button gives 184 to 198 across and 2 to 22 down.
  rect->left = rect->right - m_nDropButtonWidth;
  rect->right -= 2;
  rect->top += 2;
  rect->bottom -= 2;
}

bool YComboBox::OnEraseBkgnd(HDC dc) {
  RECT client{};
  GetClientRect(&client);
  ComPtr<YISkinManager> skin = SkinModule();
  if (skin && skin->HasComboBoxSkin()) {
    HWND parent = GetParent();
    // Lets the parent paint what lies behind the combo. With the frame at (30, 40) in its parent,
    // the origin moves by that much, so the parent's point (30, 40) lands on the frame's corner.
    // The old origin is restored before the skin draws on top.
    POINT offset{0, 0};
    ::MapWindowPoints(m_hWnd, parent, &offset, 1);
    POINT previous{};
    ::OffsetWindowOrgEx(dc, offset.x, offset.y, &previous);
    ::SendMessageW(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ::SetWindowOrgEx(dc, previous.x, previous.y, nullptr);
    const bool focused = m_pEdit && ::GetFocus() == m_pEdit->GetHwnd();
    // Focus in the edit outranks hover when the state is chosen.
    skin->DrawComboBox(dc, &client, focused ? 4096 : (m_bHot ? 16 : 0));
    return true;
  }
  YThemeManager* themes = YyxGetThemeManager();
  if (themes && m_pEdit && themes->GetThemeCount(m_pEdit->GetHwnd()) != 0) {
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    themes->DrawThemeBackground(m_pEdit->GetHwnd(), dc, 1, m_bHot ? 2 : 1, &client, nullptr, 0);
    return true;
  }
  ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_WINDOW));
  ::DrawEdge(dc, &client, EDGE_SUNKEN, BF_RECT);
  return true;
}

void YComboBox::OnPaint(HDC dc) {
  const int x = ScaleByLibraryDpi(3), y = ScaleByLibraryDpi(4);
  if (m_hIcon) {
    ::DrawIconEx(dc, x, y, m_hIcon, m_nIconWidth, m_nIconHeight, 0, nullptr, DI_NORMAL);
  } else if (!m_strIconPath.IsEmpty()) {
    // The file is loaded again at each paint, and one that cannot be read simply leaves the icon
    // space empty.
    Gdiplus::Bitmap picture(m_strIconPath.c_str());
    if (picture.GetLastStatus() == Gdiplus::Ok) {
      Gdiplus::Graphics graphics(dc);
      graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
      graphics.DrawImage(&picture, x, y, m_nIconWidth, m_nIconHeight);
    }
  }
  RECT drop{};
  GetDropRect(&drop);
  DrawDropDown(dc, &drop, m_bPressed, false);
}

// Draws the button by the first means available: skin, theme, then plain system colours.
void YComboBox::DrawDropDown(HDC dc, const RECT* rect, bool pressed, bool) {
  if (!rect) return;
  ComPtr<YISkinManager> skin = SkinModule();
  if (skin && skin->HasComboBoxSkin()) {
    RECT client{};
    GetClientRect(&client);
    // The skin ignores the rectangle passed in and gets a strip of its own at the right edge, at
    // full client height.
    client.left = client.right - ScaleByLibraryDpi(25);
    DWORD state = 0;
    if (pressed)
      state = 256;
    else if (m_bDropButtonHot || (skin->GetComboBoxHoverBoth() && m_bHot))
      state = 16;
    skin->DrawComboBoxDropDown(dc, &client, state);
    return;
  }
  YThemeManager* themes = YyxGetThemeManager();
  // Depends on the theme that Create opened for the frame itself, not the one opened for the edit.
  if (themes && themes->IsLoaded() && IsThemeOpened()) {
    RECT grown = *rect;
    ::InflateRect(&grown, 1, 1);
    themes->DrawThemeBackground(m_hWnd, dc, 1, pressed ? 3 : (m_bDropButtonHot ? 2 : 1), &grown, nullptr, 0);
    return;
  }
  RECT face = *rect;
  if (pressed) {
    ::FillRect(dc, &face, ::GetSysColorBrush(COLOR_BTNSHADOW));
    ::InflateRect(&face, -1, -1);
    ::FillRect(dc, &face, ::GetSysColorBrush(COLOR_BTNFACE));
  } else {
    ::FillRect(dc, &face, ::GetSysColorBrush(COLOR_BTNFACE));
    ::DrawEdge(dc, &face, EDGE_RAISED, BF_RECT);
  }
  RECT glyph = *rect;
  // Shifting the glyph by one pixel makes the button look pushed in.
  if (pressed) ::OffsetRect(&glyph, 1, 1);
  // The glyph is the character 6 in the symbol font. Without that font the text call would show a
  // plain digit in the current font.
  HFONT font = ResourceFont(false, 1);
  HGDIOBJ previous = font ? ::SelectObject(dc, font) : nullptr;
  const int mode = ::SetBkMode(dc, TRANSPARENT);
  const COLORREF color = ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
  ::DrawTextW(dc, u"6", 1, &glyph, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ::SetTextColor(dc, color);
  ::SetBkMode(dc, mode);
  if (previous) ::SelectObject(dc, previous);
}

// --- YComboEdit ---

YComboEdit::YComboEdit() : m_pComboBox(nullptr) {}
YComboEdit::~YComboEdit() = default;

LRESULT YComboEdit::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool focused = ::GetFocus() == window;
  switch (message) {
    case WM_PAINT:
      // Without the focus the edit draws only its text, transparently, and the erase case below
      // paints nothing. The frame is created without WS_CLIPCHILDREN, so its own background shows
      // behind the text. With the focus the system edit does all the drawing.
      if (!focused) {
        PAINTSTRUCT paint{};
        HDC dc = ::BeginPaint(window, &paint);
        if (dc) {
          HFONT font = GetFont();
          HGDIOBJ previous = font ? ::SelectObject(dc, font) : nullptr;
          const int mode = ::SetBkMode(dc, TRANSPARENT);
          ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
          RECT client{};
          GetClientRect(&client);
          client.left += 1;
          client.bottom -= 1;
          const YString text = GetWindowTextW();
          ::DrawTextW(dc, text.c_str(), static_cast<int>(text.GetLength()), &client,
                      DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
          ::SetBkMode(dc, mode);
          if (previous) ::SelectObject(dc, previous);
        }
        ::EndPaint(window, &paint);
        return 1;
      }
      break;
    case WM_ERASEBKGND:
      if (!focused) return 1;
      break;
    // Selects the whole text, replacing the system's choice of a single word.
    case WM_LBUTTONDBLCLK: SendMessageW(EM_SETSEL, 0, static_cast<LPARAM>(-1)); return 1;
    case WM_RBUTTONDOWN: {
      DWORD from = 0, to = 0;
      SendMessageW(EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
      // With the caret at the start and nothing selected, a right press selects everything before
      // the default handling goes on.
      if (from == 0 && to == 0) SendMessageW(EM_SETSEL, 0, static_cast<LPARAM>(-1));
      break;
    }
    case WM_PASTE: {
      DWORD from = 0, to = 0;
      SendMessageW(EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
      // Without a selection the default paste is enough. Otherwise, pasting XY over bcd in abcdef
      // gives aXYef, and the code below leaves the caret at 3 with nothing selected.
      if (from == to) break;
      YWnd::WndProc(window, message, wParam, lParam);
      // The pasted text may replace a selection ending anywhere: the caret goes after it.
      DWORD end = 0;
      SendMessageW(EM_GETSEL, 0, reinterpret_cast<LPARAM>(&end));
      SendMessageW(EM_SETSEL, 0, 0);
      SendMessageW(EM_SETSEL, end, static_cast<LPARAM>(end));
      return 1;
    }
    case WM_MOUSEMOVE:
      if (s_bSelectAllCapture) return 1;
      if (m_pComboBox) {
        // These are the edit's coordinates moved by two pixels, not the frame's. That is enough,
        // as the call serves to start the hover timer.
        POINT moved{static_cast<short>(LOWORD(lParam)) + 2, static_cast<short>(HIWORD(lParam)) + 2};
        m_pComboBox->OnMouseMove(static_cast<UINT>(wParam), moved);
      }
      break;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      s_bSelectAllCapture = false;
      break;
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_SETFOCUS: {
      // The system edit takes the focus first; OnSetFocus then sets the selection, so the default
      // handling cannot undo it.
      const LRESULT result = YWnd::WndProc(window, message, wParam, lParam);
      OnSetFocus(reinterpret_cast<HWND>(wParam));
      return result;
    }
    case WM_KILLFOCUS: {
      const LRESULT result = YWnd::WndProc(window, message, wParam, lParam);
      OnKillFocus(reinterpret_cast<HWND>(wParam));
      return result;
    }
    default: break;
  }
  return YWnd::WndProc(window, message, wParam, lParam);
}

// Plain F4 is normally taken by PreTranslateMessage. This catches F4 with Ctrl or Shift, or in a
// message loop that does not pre-translate.
void YComboEdit::OnKeyDown(UINT key, UINT, UINT) {
  if (key != VK_F4 || !m_pComboBox) return;
  m_pComboBox->ShowDropWnd();
  m_pComboBox->SetFocus();
}

// Selects all the text when focus comes by keyboard or from code, or by a left press on the edit
// itself. With the right button down, or the left one pressed elsewhere, the selection is kept.
// The owner is notified in each case.
void YComboEdit::OnSetFocus(HWND) {
  if (!YMisc::IsRightButtonDown(true)) {
    if (YMisc::IsLeftButtonDown(true)) {
      POINT cursor{};
      ::GetCursorPos(&cursor);
      RECT own{};
      GetWindowRect(&own);
      if (::PtInRect(&own, cursor)) {
        SendMessageW(EM_SETSEL, 0, static_cast<LPARAM>(-1));
        s_bSelectAllCapture = true;
        SetCapture();
      }
    } else {
      SendMessageW(EM_SETSEL, 0, static_cast<LPARAM>(-1));
    }
  }
  if (m_pComboBox) m_pComboBox->SendNotify(YComboBox::kNotifyEditFocus);
}

void YComboEdit::OnKillFocus(HWND) {
  if (m_pComboBox) m_pComboBox->SendNotify(YComboBox::kNotifyEditBlur);
}

// --- YComboListBox ---

YComboListBox::YComboListBox() : m_pComboBox(nullptr) {}
YComboListBox::~YComboListBox() = default;

bool YComboListBox::Create(DWORD style, const RECT* rect, HWND parent, UINT id) {
  return YWnd::Create(u"LISTBOX", u"", style, rect, parent, id);
}

LRESULT YComboListBox::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case WM_ERASEBKGND: return OnEraseBkgnd(reinterpret_cast<HDC>(wParam)) ? 1 : 0;
    case WM_SIZE: OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_MOUSEMOVE: OnMouseMove(static_cast<UINT>(wParam), point); break;
    case WM_LBUTTONDOWN: OnLButtonDown(static_cast<UINT>(wParam), point); break;
    case WM_LBUTTONUP: {
      // The list's own release first, so that the capture is gone before the list hides.
      const LRESULT result = YWnd::WndProc(window, message, wParam, lParam);
      OnLButtonUp(static_cast<UINT>(wParam), point);
      return result;
    }
    case WM_KEYDOWN:
      // A key that closed the list stops here; all others reach the system list box, which moves
      // the selection.
      if (OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam))) return 0;
      break;
    case WM_CANCELMODE: OnCancelMode(); break;
    case WM_SETFOCUS: OnSetFocus(reinterpret_cast<HWND>(wParam)); break;
    case WM_KILLFOCUS: OnKillFocus(reinterpret_cast<HWND>(wParam)); break;
    default: break;
  }
  return YWnd::WndProc(window, message, wParam, lParam);
}

// Reports the background as erased without painting, so the system list box does not clear it
// before drawing its items.
bool YComboListBox::OnEraseBkgnd(HDC) { return true; }
void YComboListBox::OnSize(UINT, int, int) {}
void YComboListBox::OnPaint(HDC) {}
void YComboListBox::OnLButtonDown(UINT, POINT) {}
void YComboListBox::OnCancelMode() {}
void YComboListBox::OnSetFocus(HWND) {}
void YComboListBox::OnKillFocus(HWND) {}

void YComboListBox::OnMouseMove(UINT, POINT point) {
  const LRESULT hit = SendMessageW(LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
  // The high word is nonzero when the point is outside the client area; the low word then names
  // just the nearest item, which must not be selected by hovering.
  if (HIWORD(hit)) return;
  const int index = LOWORD(hit);
  // The selection follows the mouse. Setting it only when the item changes avoids needless
  // redrawing.
  if (index != static_cast<int>(SendMessageW(LB_GETCURSEL, 0, 0))) SendMessageW(LB_SETCURSEL, index, 0);
}

void YComboListBox::OnLButtonUp(UINT, POINT point) {
  const LRESULT hit = SendMessageW(LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
  // A release outside the client area keeps the current selection, and the list still closes and
  // reports that item as chosen.
  if (!HIWORD(hit)) SendMessageW(LB_SETCURSEL, LOWORD(hit), 0);
  if (!m_pComboBox) return;
  // The list closes before the report, so it is already hidden when the owner is told. A hidden
  // list keeps its selection, which SendListMessage then reads.
  m_pComboBox->Drop(false);
  m_pComboBox->SendListMessage(YComboBox::kListChosen);
}

bool YComboListBox::OnKeyDown(UINT key, UINT, UINT) {
  if (!m_pComboBox) return false;
  if (key == VK_RETURN) {
    m_pComboBox->Drop(false);
    m_pComboBox->SendListMessage(YComboBox::kListChosen);
    return true;
  }
  // Cancelling leaves the edit's text as it was; the owner is told through WM_COMMAND alone.
  if (key == VK_ESCAPE || key == VK_F4) {
    m_pComboBox->Drop(false);
    m_pComboBox->SendListMessage(YComboBox::kListCancelled);
    return true;
  }
  return false;
}
