/*
 * Builds the address field's popup with its edit box, service strip, drop-down panel and backdrop,
 * and keeps the text and the selected row in step as the user types. The windows come into being
 * at the first Show and are then shown and hidden again. Key, focus and mouse events arrive
 * through thread hooks, the children's news as window messages, and the suggestions through a
 * message that makes the window take them from the fetcher. `text_` is what gets opened or
 * searched, while `typedText_` and `savedText_` keep what Hide must put back. `mode` and `cursor_`
 * decide which part of the field reacts.
 */
#include "PortalFieldWindow.h"

#include "ClientPainting.h"
#include "TabModelSupport.h"
#include "core_library/DibImage.h"
#include "core_library/MenuFont.h"
#include "core_library/Painting.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/ThreadHooks.h"
#include "core_library/UrlHelpers.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzISearchHistoryManager.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzIWindowOrderManager.h"
#include "platform/utf16.h"

namespace portal_field {
namespace {

// A hook is removed by the name it was added under, so adding and removing must go through these
// constants.
constexpr char16_t kKeyHook[] = u"YzPortalFieldWindow.RegisterGetMsgHook";
constexpr char16_t kFocusHook[] = u"YzPortalFieldWindow.RegisterCallWndHook";
constexpr char16_t kMouseHook[] = u"YzPortalFieldWindow.RegisterMouseHook";
constexpr char16_t kMouseHookNc[] = u"YzPortalFieldWindow.RegisterMouseHookNc";
// Serves only as the child's id at creation; the WM_COMMAND handler tells the edit box by its
// window handle.
constexpr int kEditId = 1;

// The edit box's class: the system's edit that also hears double clicks, whose word selection
// the field makes itself. The field's two classes are named as the other windows of the process
// look for them (the tab strip's title pop-up stays below the field's window).
LPCWSTR EditBoxClass() {
  // Registers the class once and finds it again on later calls. If the lookup or the registration
  // fails, the plain system class is used, so the field still gets an edit box.
  WNDCLASSEXW edit{};
  edit.cbSize = sizeof(edit);
  if (GetClassInfoExW(GetModuleHandleW(nullptr), u"PortalFieldEdit", &edit)) return u"PortalFieldEdit";
  if (!GetClassInfoExW(nullptr, u"EDIT", &edit)) return u"EDIT";
  // A copy of a system class would otherwise stay global; without that flag it belongs to this
  // module alone.
  edit.style = (edit.style | CS_DBLCLKS) & ~UINT(CS_GLOBALCLASS);
  edit.hInstance = GetModuleHandleW(nullptr);
  edit.lpszClassName = u"PortalFieldEdit";
  return RegisterClassExW(&edit) ? u"PortalFieldEdit" : u"EDIT";
}

}  // namespace

// Asks the tab manager anew at each call, so the answer follows a switch of groups.
bool CurrentGroupIsPrivate() {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabGroup> group;
  if (!tabs || FAILED(tabs->GetCurrentGroupOrFirst(group.Put())) || !group) return false;
  return tab::ParseBoolText(tab::GroupText(group.Get(), u"private"), false);
}

ComPtr<PortalFieldWindow> PortalFieldWindow::Make() { return ComPtr<PortalFieldWindow>::Adopt(new PortalFieldWindow()); }

// The three helpers exist from the start, though without windows, so the message handlers use them
// without testing for null.
PortalFieldWindow::PortalFieldWindow()
    : panel_(PortalFieldLocalPanel::Make()), services_(SearchServicesList::Make()), backdrop_(PortalFieldBackdrop::Make(this)) {}

// The hooks go first because their callbacks hold `this`. The fetcher goes before the window whose
// handle it was given, and the fonts last, after the windows that use them.
PortalFieldWindow::~PortalFieldWindow() {
  RemoveGetMessageHook(kKeyHook);
  RemoveCallWndProcHook(kFocusHook);
  RemoveMouseHooks();
  fetcher_.reset();  // stops the worker without waiting for a fetch it may be blocked in
  DestroyWindows();
  if (normalFont_) DeleteObject(normalFont_);
  if (secondFont_) DeleteObject(secondFont_);
}

// Destroying the field's window runs its WM_DESTROY handler, which leaves the window order and
// drops the mouse hooks. The edit box dies as its child, so it is released from its subclass
// beforehand and its handle is merely cleared; with a null `edit_`, SetEditText, EditText and
// GetText do nothing or return an empty text.
void PortalFieldWindow::DestroyWindows() {
  if (panel_ && panel_->Window()) panel_->Destroy();
  if (backdrop_ && backdrop_->Window()) backdrop_->Destroy();
  if (editBox_) editBox_->Unsubclass();
  editBox_.Reset();
  if (Window()) Destroy();
  edit_ = nullptr;
}

// True when the windows already exist, false when the popup can't be created. The handlers are
// added before the window is made, so that its first messages already find them.
bool PortalFieldWindow::CreateWindows() {
  if (Window()) return true;
  HWND main = GetWidgetHwnd(u"MainWindow");
  AddHandlers();
  if (!CreateWithClass(WS_EX_NOACTIVATE, u"PortalFieldWindow", u"", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                       main))
    return false;
  if (!normalFont_) normalFont_ = CreateMenuFont(false, false, false);
  if (LOGFONTW larger{}; !secondFont_ && GetObjectW(normalFont_, sizeof(larger), &larger)) {
    // A font height may be negative (character height) or positive (cell height), so the step goes
    // away from zero either way: with ScaleByDpi(1) at 1, -12 becomes -13 and 16 becomes 17.
    larger.lfHeight += larger.lfHeight < 0 ? -ScaleByDpi(1) : ScaleByDpi(1);
    secondFont_ = CreateFontIndirectW(&larger);
  }
  edit_ = CreateWindowExW(0, EditBoxClass(), u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 0, 0, Window(),
                          reinterpret_cast<HMENU>(INT_PTR(kEditId)), nullptr, nullptr);
  SendMessageW(edit_, WM_SETFONT, WPARAM(normalFont_), TRUE);
  editBox_ = PortalFieldEdit::Make();
  editBox_->Attach(edit_);
  editBox_->SetCueText(TranslateText(u"ウェブ検索", "PortalFieldWindow", 89));
  services_->CreateStrip(Window(), normalFont_);
  panel_->CreatePanel(Window(), normalFont_);
  backdrop_->CreateBackdrop(main);
  fetcher_ = std::make_unique<SuggestionFetcher>(Window());
  HDC dc = GetDC(Window());
  HGDIOBJ old = SelectObject(dc, normalFont_);
  // DT_CALCRECT measures without drawing. The old font goes back before the device context is
  // released, and the result is at least 1, even if measuring fails.
  RECT measured{0, 0, 0, 0};
  DrawTextW(dc, u"A", 1, &measured, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old);
  ReleaseDC(Window(), dc);
  textHeight_ = std::max<int>(measured.bottom - measured.top, 1);
  // The WM_DESTROY handler takes the window out of this order again.
  if (auto order = PluginByName<YzIWindowOrderManager>("WindowOrderManager")) {
    ComPtr<YzIHandle> handle;
    if (SUCCEEDED(GetHandle(handle.Put())) && handle) order->AddWindow(handle.Get(), 80);
  }
  // The hook sees the keys of the whole thread, so it must first make sure that the field is
  // visible. An open menu keeps its arrow keys and Enter. Messages of the range other than the two
  // key-down ones only refresh the edit box.
  AddGetMessageHook(0x100, 0x109, kKeyHook, [this](MSG message, bool* swallow) {
    if (!Window() || GetWindowThreadProcessId(Window(), nullptr) != GetCurrentThreadId()) return;
    if (!IsWindowVisible(Window()) || IsPopupMenuOpen()) return;
    editBox_->Refresh();  // painted once the edit box has taken the key
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return;
    if (OnKeyDown(message.wParam)) *swallow = true;
  });
  // wParam names the window that gains the focus. It is null when none does, which closes the
  // field too.
  AddCallWndProcHook(WM_KILLFOCUS, WM_KILLFOCUS, kFocusHook, [this](MSG message, bool*) {
    HWND gaining = reinterpret_cast<HWND>(message.wParam);
    if (Window() && gaining != edit_ && gaining != Window()) Hide();
  });
  return true;
}

void PortalFieldWindow::AddHandlers() {
  // Reports the background as erased, since WM_PAINT draws the whole client area from a buffer;
  // erasing first would flicker.
  AddMessageHandler(WM_ERASEBKGND, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(1); });
  // Alt+F4 in the field closes the browser, as it does anywhere in its window: the key's close
  // comes to this window, the top of the field's edit box, and would only take the field away.
  AddMessageHandler(WM_SYSCOMMAND, [](HWND window, UINT message, WPARAM command, LPARAM lParam) {
    // Windows uses the low four bits of the command itself, so they are masked off: 0xF063 still
    // counts as SC_CLOSE (0xF060).
    if ((command & 0xFFF0) != SC_CLOSE) return DefWindowProcW(window, message, command, lParam);
    // Posted, not sent, so that this handler has returned before the owner starts closing and
    // takes the field with it.
    if (HWND owner = GetWindow(window, GW_OWNER)) PostMessageW(owner, WM_SYSCOMMAND, SC_CLOSE, 0);
    return LRESULT(0);
  });
  // The click still reaches the field, but the main window stays active.
  AddMessageHandler(WM_MOUSEACTIVATE, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(MA_NOACTIVATE); });
  AddMessageHandler(WM_DESTROY, [this](HWND, UINT, WPARAM, LPARAM) {
    if (auto order = PluginByName<YzIWindowOrderManager>("WindowOrderManager")) {
      ComPtr<YzIHandle> handle;
      if (SUCCEEDED(GetHandle(handle.Put())) && handle) order->RemoveWindow(handle.Get());
    }
    RemoveMouseHooks();
    if (fetcher_) fetcher_->Stop();
    return LRESULT(0);
  });
  AddMessageHandler(kSuggestionsReady, [this](HWND, UINT, WPARAM, LPARAM) {
    OnSuggestionsReady();
    return LRESULT(0);
  });
  AddMessageHandler(WM_PAINT, PaintBufferedWith([this](HDC dc, const RECT& client) { Paint(dc, client); }));
  // The panel is only hidden here; showing it is left to Layout. The backdrop follows the window
  // both ways except in the inline mode, and as Hide sets `mode` back to 0 first, it is hidden
  // after that mode too.
  AddMessageHandler(WM_SHOWWINDOW, [this](HWND, UINT, WPARAM shown, LPARAM) {
    if (!shown && panel_->Window()) ShowWindow(panel_->Window(), SW_HIDE);
    if (mode != 2 && backdrop_->Window()) ShowWindow(backdrop_->Window(), shown ? SW_SHOWNA : SW_HIDE);
    return LRESULT(0);
  });
  AddMessageHandler(WM_ACTIVATEAPP, [this](HWND, UINT, WPARAM active, LPARAM) {
    if (LOWORD(active) == 0) Hide();
    return LRESULT(0);
  });
  AddMessageHandler(WM_COMMAND, [this](HWND, UINT, WPARAM wParam, LPARAM lParam) {
    // Windows sends EN_CHANGE while SetWindowTextW is still running, so the flag that SetEditText
    // raises keeps the field's own changes out of OnTextChange.
    if (HIWORD(wParam) == EN_CHANGE && reinterpret_cast<HWND>(lParam) == edit_ && !suppressChange_) OnTextChange();
    return LRESULT(0);
  });
  AddMouseHandlers();
  // Only one row is selected at a time: once the panel has the selection, the field's own rows
  // give it up.
  AddMessageHandler(kPanelSelectionChanged, [this](HWND window, UINT, WPARAM, LPARAM) {
    cursor_ = kNoRow;
    Layout();
    InvalidateRect(window, nullptr, FALSE);
    return LRESULT(0);
  });
  // Opening comes before Hide, which may replace `text_`.
  AddMessageHandler(kPanelRowClicked, [this](HWND, UINT, WPARAM, LPARAM) {
    OpenAsAddress();
    Hide();
    return LRESULT(0);
  });
  AddMessageHandler(kPanelLayoutChanged, [this](HWND, UINT, WPARAM, LPARAM) {
    Layout();
    return LRESULT(0);
  });
  AddMessageHandler(kServicesSelectionChanged, [this](HWND window, UINT, WPARAM, LPARAM) {
    service_ = services_->GetSelectedEntry();
    InvalidateRect(window, nullptr, TRUE);
    return LRESULT(0);
  });
  AddMessageHandler(kServicesClicked, [this](HWND, UINT, WPARAM, LPARAM) {
    service_ = services_->GetSelectedEntry();
    if (cursor_ >= kFirstSuggestionRow) SetEditText(text_);
    Execute();
    Hide();
    return LRESULT(0);
  });
  AddMessageHandler(kPanelLeftAtTop, [this](HWND window, UINT, WPARAM byGroups, LPARAM) {
    // Moving up out of the panel row by row lands on the last suggestion, which shows its text.
    if (byGroups == 1 || suggestions_.empty()) {
      cursor_ = kSearchRow;
    } else {
      // With three suggestions this is 10 + 3 - 1 = 12. `typedText_` is filled only when empty, so
      // that it keeps the user's words and not an earlier suggestion.
      cursor_ = kFirstSuggestionRow + int(suggestions_.size()) - 1;
      if (typedText_.empty()) typedText_ = text_;
      text_ = suggestions_.back();
      SetEditText(text_);
    }
    Layout();
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    return LRESULT(0);
  });
  AddMessageHandler(kPanelLeftAtBottom, [this](HWND window, UINT, WPARAM, LPARAM) {
    cursor_ = kSearchRow;
    Layout();
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    return LRESULT(0);
  });
}

// Takes the first widget that has a rectangle with an area. Failing both, it assumes a box of 100
// by 25 at the client area's top right: with a width of 1000, from 900 to 1000.
void PortalFieldWindow::RefreshAnchor() {
  HWND main = GetWidgetHwnd(u"MainWindow");
  const auto laidOut = [this](const char16_t* widget) {
    return SUCCEEDED(GetMainWindowWidgetRect(widget, &anchorRect_)) && anchorRect_.right > anchorRect_.left &&
           anchorRect_.bottom > anchorRect_.top;
  };
  // Without the address button (a tool bar without it, or one that has not laid it out) the
  // field's own place in the tool bar keeps the field on the tool bar's row, below the caption.
  if (laidOut(u"AddressButtonWidget") || laidOut(u"PortalFieldWidget-layout")) return;
  GetClientRect(main, &anchorRect_);
  anchorRect_.left = anchorRect_.right - 100;
  anchorRect_.bottom = anchorRect_.top + 25;
}

void PortalFieldWindow::Show(std::optional<std::u16string> text, bool force) {
  if (!CreateWindows()) return;
  RefreshAnchor();
  if (!text) {
    SetEditText(text_);
  } else {
    // Saved only while empty, so that a second Show in address editing does not overwrite the text
    // from before it with an address.
    if (mode == 1 && savedText_.empty()) savedText_ = text_;
    text_ = *text;
    SetEditText(text_);
  }
  // In the idle view Enter opens nothing until a recent search is picked, and typing ends the
  // view.
  idleView_ = text_.empty() || mode == 1;
  if (idleView_) {
    FillRecentSearches();
    recentCursor_ = -1;
  }
  // A field already on the screen keeps its selection and hooks and takes only the new text,
  // unless the caller forces a full start.
  if (IsWindowVisible(Window()) && !force) {
    InvalidateRect(Window(), nullptr, FALSE);
    return;
  }
  services_->ResetSelection();
  service_ = services_->GetSelectedEntry();
  panel_->Reload();
  panel_->Filter(text_);
  if (LooksLikeUrl(text_)) {
    cursor_ = kNoRow;
    panel_->SelectAddressRow();
  } else {
    cursor_ = kSearchRow;
  }
  auto mouse = [this](UINT message, MOUSEHOOKSTRUCTEX info, bool* swallow) {
    if (info.hwnd == edit_) editBox_->Refresh();
    if (OnMouseHook(message, info.pt)) *swallow = true;
  };
  AddMouseHook(0x200, 0x20E, kMouseHook, mouse);
  AddMouseHook(0xA0, 0xA8, kMouseHookNc, mouse);
  Layout();
  HWND main = GetWidgetHwnd(u"MainWindow");
  // On a first showing the field is still hidden here, so a focus change caused by this call does
  // not close it: Hide returns at once.
  if (main && GetForegroundWindow() != main) SetForegroundWindow(main);
  ShowWindow(Window(), SW_SHOW);
  Layout();  // the panel shows once its owner does
  ::SetFocus(edit_);
  // Everything is selected, so the first character typed replaces the old text.
  SendMessageW(edit_, EM_SETSEL, 0, -1);
  SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
  FireShowWindow(true);
}

void PortalFieldWindow::Hide() {
  if (!Window() || !IsWindowVisible(Window())) return;
  // Fired before `mode` is reset, because the event's "animation" value depends on it.
  FireShowWindow(false);
  if (mode == 1) {
    mode = 0;
    text_ = savedText_;
    savedText_.clear();
  } else if (mode == 2) {
    mode = 0;
  } else if (!idleView_) {
    // A filled `typedText_` means the user had moved onto a suggestion without confirming it, so
    // the typed words return. Enter clears it beforehand, which lets a confirmed suggestion stay.
    if (!typedText_.empty()) {
      text_ = typedText_;
      typedText_.clear();
      SetEditText(text_);
    } else {
      text_ = EditText();
    }
  } else if (text_.empty()) {
    SetEditText(u"");
  }
  // A private group's words do not stay in the field for the next page.
  if (CurrentGroupIsPrivate()) {
    text_.clear();
    SetEditText(u"");
  }
  // The field holding the keyboard hands the activation back to the main window as it goes, so
  // that the next click on the tool bar is not spent on activating the main window again.
  const bool active = GetActiveWindow() == Window();
  ShowWindow(Window(), SW_HIDE);
  RemoveMouseHooks();
  HWND main = GetWidgetHwnd(u"MainWindow");
  if (active && main && IsWindowVisible(main)) SetActiveWindow(main);
}

std::u16string PortalFieldWindow::GetText() const { return edit_ ? text_ : std::u16string(); }

void PortalFieldWindow::RemoveMouseHooks() {
  RemoveMouseHook(kMouseHook);
  RemoveMouseHook(kMouseHookNc);
}

void PortalFieldWindow::FireShowWindow(bool visible) {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events || !Window()) return;
  // Listeners get the frame in screen coordinates; the rectangle is mapped as its two corner
  // points.
  RECT frame = fieldFrame_;
  MapWindowPoints(Window(), nullptr, reinterpret_cast<POINT*>(&frame), 2);
  auto number = [](LONG value) { return tw::WideFormat(u"%d", int(value)); };
  auto parameters = tab::MakeParameters({{u"animation", mode == 2 ? u"false" : u"true"},
                                         {u"visible", visible ? u"true" : u"false"},
                                         {u"edit-frame-left", number(frame.left)},
                                         {u"edit-frame-top", number(frame.top)},
                                         {u"edit-frame-right", number(frame.right)},
                                         {u"edit-frame-bottom", number(frame.bottom)}});
  events->FireEvent(u"YzPortalFieldWindow.OnShowWindow", u"", parameters.Get(), false, false, nullptr);
}

// Typing makes the box's content the user's own text, so the one kept for a suggestion is dropped.
// While the field is hidden only the text state changes.
void PortalFieldWindow::OnTextChange() {
  text_ = EditText();
  typedText_.clear();
  idleView_ = text_.empty();
  if (!IsWindowVisible(Window())) return;
  // Remembered because `mode` is reset below. The box is hidden while the field grows, which can
  // cost it the focus, so it is shown and focused again at the end.
  const bool wasInline = mode == 2;
  if (wasInline) {  // the inline field grows into the whole field with its backdrop
    mode = 0;
    ShowWindow(edit_, SW_HIDE);
    ShowWindow(backdrop_->Window(), SW_SHOWNA);
  }
  panel_->Filter(text_);
  if (LooksLikeUrl(text_)) {
    cursor_ = kNoRow;
    panel_->SelectAddressRow();
  } else {
    cursor_ = kSearchRow;
  }
  InvalidateRect(Window(), nullptr, TRUE);
  editBox_->Refresh();
  Layout();
  if (fetcher_) fetcher_->Request(text_, services_->Keywords());
  if (wasInline) {
    UpdateWindow(Window());
    ShowWindow(edit_, SW_SHOWNA);
    ::SetFocus(edit_);
  }
}

// Execute opens a text as an address only in `mode` 1, so the mode is chosen from the pasted text
// here; Hide sets it back to 0.
void PortalFieldWindow::OnExecute() {
  text_ = editBox_ ? editBox_->PasteAndGoText() : std::u16string();
  SetEditText(text_);
  mode = LooksLikeUrl(text_) ? 1 : 0;
  Execute();
  Hide();
}

void PortalFieldWindow::OnSuggestionsReady() {
  if (!Window() || !IsWindowVisible(Window())) return;
  suggestions_ = text_.empty() || !fetcher_ ? std::vector<std::u16string>() : fetcher_->Take();
  if (suggestions_.size() > kMaxSuggestions) suggestions_.resize(kMaxSuggestions);
  // A cursor past the new list falls back to the search row: row 13 is index 3, which a list of
  // three no longer has.
  if (cursor_ >= kFirstSuggestionRow && cursor_ - kFirstSuggestionRow >= int(suggestions_.size())) cursor_ = kSearchRow;
  Layout();
  InvalidateRect(Window(), nullptr, TRUE);
}

// Sets the text without it counting as typing, and puts the caret at its end. A visible field also
// takes the focus back. `text_` is left to the caller.
void PortalFieldWindow::SetEditText(const std::u16string& value) {
  if (!edit_) return;
  suppressChange_ = true;
  SetWindowTextW(edit_, value.c_str());
  SendMessageW(edit_, EM_SETSEL, WPARAM(value.size()), LPARAM(value.size()));
  SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
  if (IsWindowVisible(Window())) ::SetFocus(edit_);
  suppressChange_ = false;
  if (editBox_) editBox_->Refresh();
}

std::u16string PortalFieldWindow::EditText() const {
  if (!edit_) return {};
  // GetWindowTextW counts the closing zero in the buffer size: "abc" needs 4 and returns 3, to
  // which the string is then cut.
  std::u16string text(std::size_t(GetWindowTextLengthW(edit_)) + 1, u'\0');
  text.resize(std::size_t(GetWindowTextW(edit_, text.data(), int(text.size()))));
  return text;
}

void PortalFieldWindow::FillRecentSearches() {
  recentSearches_.clear();
  auto searches = PluginByName<YzISearchHistoryManager>("SearchHistoryManager");
  ComPtr<YzIArray> found;
  if (!searches || FAILED(searches->GetSuggestions(u"", found.Put())) || !found) return;
  UINT count = 0;
  found->GetCount(&count);
  // Looks at the first four entries at most; one without a "uri" value is skipped, so the list may
  // be shorter.
  for (UINT i = 0; i < count && i < 4; ++i) {
    UnknownPtr item;
    found->GetAt(i, item.Put());
    auto entry = item.As<YzIStringDictionary>();
    StringPtr uri;
    if (entry && SUCCEEDED(entry->GetValue(u"uri", uri.Put()))) recentSearches_.push_back(tab::TextOf(uri.Get()));
  }
}

}  // namespace portal_field
