/*
 * Lets the user delete browsing data or the online account through two modal dialogs, each handing
 * its object to a static dialog procedure that keeps the pointer in the window's user data. The
 * browsing-data command fills a check list from the settings, shows it, and after OK turns the box
 * states into events and writes them back as settings. The account dialog passes the user name and
 * the typed password to an AccountStore, stays open when the deletion fails and closes with IDOK
 * when it succeeds. Box states, control ids and the command's tables are tied together by item
 * index, so their order has to agree.
 */
#include "RemoveDataDialogs.h"

#include <cerrno>
#include <cstdlib>

#include "ClientSettings.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/MenuFont.h"
#include "core_library/MessageBoxes.h"
#include "core_library/TextTranslation.h"
#include "core_library/WindowTexts.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzIGraphicsService.h"
#include "core_library/YzIXmlWidgetManager.h"
#include "platform/gdi.h"
#include "platform/gdi/icon.h"
#include "platform/kernel/module.h"
#include "platform/user/dialog_template.h"
#include "platform/user/edit_listbox.h"
#include "platform/utf16.h"

namespace client {

namespace {

// __LINE__ expands where TR is used, so the call hands over the line of that use.
#define TR(text) TranslateText(text, "RemoveDataDialogs.cpp", __LINE__)

// Values the platform's headers do not name.
constexpr DWORD kStaticEndEllipsis = 0x4000;
// Sent for the dialog's own background. Handle answers it with the same brush as for statics and
// buttons, so that these surfaces match.
constexpr UINT kControlColourDialog = 0x0136;
// The handle kind of a font in the graphics service's handle objects.
constexpr DWORD kFontHandleType = 65541;

constexpr int kLabel = 1001;
// Item i has the id kFirstCheckBox + i, so seven items take 1002 to 1008. DoModal, OnInitDialog
// and ReadBack rely on this, and the ids after it must stay free in that dialog.
constexpr int kFirstCheckBox = 1002;

constexpr int kAccountQuestion = 1047;
constexpr int kAccountUserLabel = 1048;
constexpr int kAccountUserName = 1046;
constexpr int kAccountPasswordLabel = 1049;
constexpr int kAccountPassword = 1050;

// Goes depth first through children of children. WM_SETFONT only lends the font to a control, so
// the font has to outlive the windows; FALSE leaves out the immediate redraw.
void SetFontOnDescendants(HWND window, HFONT font) {
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    SendMessageW(child, WM_SETFONT, WPARAM(font), FALSE);
    SetFontOnDescendants(child, font);
  }
}


std::u16string WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // One character more than the length, for the terminator that GetWindowTextW writes. The
  // reported length may exceed the real one, so the text is then cut to the count actually copied.
  std::u16string text(std::size_t(length) + 1, u'\0');
  text.resize(std::size_t(GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

// A style colour as hexadecimal RRGGBB text in the Windows order; 0 for a missing or unreadable
// value, the fall-back for one too large to convert.
COLORREF StyleColour(YzIStringDictionary* style, const char16_t* key, COLORREF tooLarge) {
  const std::string text = tw::Utf16ToUtf8(DictionaryText(style, key));
  if (text.empty()) return 0;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 16);
  // No hexadecimal digit was read at all.
  if (end == text.c_str()) return 0;
  // ERANGE catches values beyond 64 bits, the comparison those beyond 32. Eight digits still pass,
  // and their top byte is dropped below.
  if (errno == ERANGE || value > 0xFFFFFFFFull) return tooLarge;
  // "FF8000" gives red 0xFF, green 0x80 and blue 0, which as a COLORREF is 0x000080FF because
  // Windows keeps red in the lowest byte.
  return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

// The user's message for an error of the account service, from the table the account plug-in
// shows its errors with.
std::u16string AccountErrorMessage(const std::u16string& code) { return BookmarkFacadeV3::GetAccountErrorMessage(code); }

}  // namespace

void CentreOverParent(HWND window) {
  RECT area{}, own{};
  const HWND parent = GetParent(window);
  // The work area of the primary monitor stands in when there is no parent or its rectangle cannot
  // be read.
  if (!parent || !GetWindowRect(parent, &area)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  GetWindowRect(window, &own);
  const int width = own.right - own.left, height = own.bottom - own.top;
  // A window 300 wide over a parent from 100 to 900 goes to 100 + (800 - 300) / 2 = 350. The zero
  // size is ignored because of SWP_NOSIZE.
  SetWindowPos(window, nullptr, area.left + (area.right - area.left - width) / 2, area.top + (area.bottom - area.top - height) / 2,
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- RemoveBrowsingHistoryDialog ---

RemoveBrowsingHistoryDialog::RemoveBrowsingHistoryDialog()
    : title_(CStringToStdString(ExpandAppPlaceholders(TR(u"{app}")))),
      okText_(TR(u"OK")),
      cancelText_(TR(u"キャンセル")),
      style_(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS) {}

// Both vectors grow together, so one index names an item's text, its state and its control. Items
// must be added before the first DoModal, since a later one would have no box in the finished
// template.
void RemoveBrowsingHistoryDialog::AddCheckItem(std::u16string text, bool checked) {
  items_.push_back(std::move(text));
  checks_.push_back(checked);
}

void RemoveBrowsingHistoryDialog::SetFont(std::u16string face, WORD size, WORD weight, BYTE italic, BYTE charset) {
  fontFace_ = std::move(face);
  fontSize_ = size, fontWeight_ = weight, italic_ = italic, charset_ = charset;
}

INT_PTR RemoveBrowsingHistoryDialog::DoModal(HWND owner) {
  // Built once and reused by later showings. Title, label and box texts are left empty here and
  // filled in by OnInitDialog, while the button texts become part of the template and stay as they
  // were at the first showing.
  if (!template_.IsValid()) {
    template_.Create(false, u"", rect_.x, rect_.y, rect_.cx, rect_.cy, style_, exStyle_, fontFace_.c_str(), fontSize_,
                     fontWeight_, italic_, charset_);
    const DWORD child = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    template_.AddStdControl(WTL::CMemDlgTemplate::CTRL_STATIC, kLabel, 7, 7, 173, 10, child | WS_GROUP, 0, u"");
    // Rows are 10 dialog units apart, starting at 20: the seventh box lies at 80 and ends at 90,
    // above the buttons at 97. An eighth would end at 100 and run into their row.
    for (std::size_t i = 0; i < items_.size(); ++i)
      template_.AddControl(u"Button", WORD(kFirstCheckBox + i), 15, short(20 + 10 * i), 173, 10,
                           child | WS_TABSTOP | BS_AUTOCHECKBOX, 0, u"");
    template_.AddStdControl(WTL::CMemDlgTemplate::CTRL_BUTTON, IDOK, 58, 97, 59, 17, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
                            okText_.c_str());
    template_.AddStdControl(WTL::CMemDlgTemplate::CTRL_BUTTON, IDCANCEL, 122, 97, 59, 17, child | WS_TABSTOP, 0,
                            cancelText_.c_str());
  }
  // The object travels as the init parameter and must live until the call returns, which it does
  // only when the dialog has closed.
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), template_.GetTemplatePtr(), owner, &DialogProc,
                                 reinterpret_cast<LPARAM>(this));
}

INT_PTR RemoveBrowsingHistoryDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    auto* self = reinterpret_cast<RemoveBrowsingHistoryDialog*>(lParam);
    self->window_ = window;
    self->OnInitDialog();
    return TRUE;
  }
  // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no pointer is stored yet; they
  // get the default handling.
  auto* self = reinterpret_cast<RemoveBrowsingHistoryDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self || message != WM_COMMAND) return FALSE;
  const int command = LOWORD(wParam);
  // Escape and the caption's close button also arrive as IDCANCEL, so they take the same way out
  // as the Cancel button.
  if (command != IDOK && command != IDCANCEL) return FALSE;
  // The boxes can be read only while the window exists, so this comes before the dialog ends.
  self->ReadBack();
  EndDialog(window, command);
  return TRUE;
}

void RemoveBrowsingHistoryDialog::OnInitDialog() {
  if (!title_.empty()) SetWindowTextW(window_, title_.c_str());
  if (!label_.empty()) SetDlgItemTextW(window_, kLabel, label_.c_str());
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const HWND box = GetDlgItem(window_, int(kFirstCheckBox + i));
    SetWindowTextW(box, items_[i].c_str());
    SendMessageW(box, BM_SETCHECK, checks_[i] ? BST_CHECKED : BST_UNCHECKED, 0);
    ShowWindow(box, SW_SHOW);
    EnableWindow(box, TRUE);
  }
  // If any step fails, the controls keep the template's font. Positions were already computed from
  // that font, and setting another one does not move or resize the controls.
  if (auto graphics = ServiceByName<YzIGraphicsService>("GraphicsService")) {
    ComPtr<YzIHandle> font;
    HANDLE handle = nullptr;
    DWORD type = 0;
    if (SUCCEEDED(graphics->GetUIFont(font.Put())) && font && SUCCEEDED(font->GetType(&type)) && type == kFontHandleType &&
        SUCCEEDED(font->GetValue(&handle)) && handle)
      SetFontOnDescendants(window_, HFONT(handle));
  }
  // Both coordinates must be -1 to mean centring; (-1, 5) is an ordinary position in screen
  // pixels.
  if (placement_.x == -1 && placement_.y == -1) {
    CentreOverParent(window_);
  } else {
    SetWindowPos(window_, nullptr, placement_.x, placement_.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Runs for OK and Cancel alike, so a caller has to look at DoModal's result before acting on the
// states.
void RemoveBrowsingHistoryDialog::ReadBack() {
  for (std::size_t i = 0; i < checks_.size(); ++i)
    checks_[i] = SendDlgItemMessageW(window_, int(kFirstCheckBox + i), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// --- RemoveOnlineAccountDialog ---

namespace {

// The bookmark plug-in's own interface as the account dialog and the about report ask it.
class PluginAccountStore final : public AccountStore {
 public:
  explicit PluginAccountStore(ComPtr<YzIBookmarkManagerV3> store) : store_(std::move(store)) {}

  HRESULT RemoveAccount(const std::u16string& user, const std::u16string& password) override {
    return store_->RemoveAccount(user.c_str(), password.c_str());
  }
  HRESULT GetStatus(const char16_t* key, std::u16string& text) override {
    ComPtr<YzIString> value;
    const HRESULT result = store_->GetStatus(key, value.Put());
    // On failure the caller's text stays unchanged; OnDelete counts on this when it passes in an
    // empty string.
    if (SUCCEEDED(result)) text = GetStdStringFromInterface(value.Get(), u"");
    return result;
  }
  // The store's item count stands as its revision counter.
  HRESULT GetRevision(unsigned long long& revision) override {
    // Read into a local first, so that a failed call leaves the caller's revision untouched.
    ULONGLONG count = 0;
    const HRESULT result = store_->GetItemCount(&count);
    if (SUCCEEDED(result)) revision = count;
    return result;
  }

 private:
  ComPtr<YzIBookmarkManagerV3> store_;
};

}  // namespace

// The default argument of the account dialog's constructor. With an empty result the dialog still
// opens, but OnDelete returns at once.
std::unique_ptr<AccountStore> FindAccountStore() {
  auto store = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3");
  if (!store) return nullptr;
  return std::make_unique<PluginAccountStore>(std::move(store));
}

RemoveOnlineAccountDialog::RemoveOnlineAccountDialog(std::unique_ptr<AccountStore> store) : store_(std::move(store)) {}

// By now DoModal has returned and no control uses the font or the brush any more. The wait cursor
// is a shared system cursor and must not be destroyed.
RemoveOnlineAccountDialog::~RemoveOnlineAccountDialog() {
  if (font_) DeleteObject(font_);
  if (brush_) DeleteObject(brush_);
}

INT_PTR RemoveOnlineAccountDialog::DoModal(HWND owner) {
  const bool vista = IsWindowsVistaOrLater();
  // A local template is enough, because the modal call below returns only after the dialog has
  // closed.
  WTL::CMemDlgTemplate t;
  t.Create(false, u"Ombrix Pass - アカウントの削除（退会）", 0, 0, 258, 119, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
           0, vista ? u"Segoe UI" : u"Tahoma", vista ? 9 : 8, FW_NORMAL, FALSE, DEFAULT_CHARSET);
  const DWORD child = WS_CHILD | WS_VISIBLE;
  using C = WTL::CMemDlgTemplate;
  t.AddStdControl(C::CTRL_STATIC, kAccountQuestion, 7, 7, 244, 30, child | WS_GROUP, 0,
                  u"Ombrix Pass のアカウントを削除して退会しますか？\nアカウントを削除すると、すべてのデータがサーバーから削除されます。");
  t.AddStdControl(C::CTRL_STATIC, kAccountUserLabel, 8, 46, 85, 12, child | WS_GROUP, 0, u"ユーザー名(&U):");
  t.AddStdControl(C::CTRL_STATIC, kAccountUserName, 97, 46, 154, 13, child | WS_GROUP | kStaticEndEllipsis, 0, u"test_account");
  // The label stands directly before the edit field in the template, so its Alt+P mnemonic moves
  // the focus to the field. A control inserted between the two would break that.
  t.AddStdControl(C::CTRL_STATIC, kAccountPasswordLabel, 8, 69, 85, 10, child | WS_GROUP, 0, u"現在のパスワード(&P):");
  t.AddStdControl(C::CTRL_EDIT, kAccountPassword, 97, 66, 154, 16, child | WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, 0,
                  u"");
  t.AddStdControl(C::CTRL_BUTTON, IDOK, 127, 98, 60, 16, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"削除(&D)");
  t.AddStdControl(C::CTRL_BUTTON, IDCANCEL, 191, 98, 60, 16, child | WS_TABSTOP, 0, u"キャンセル");
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.GetTemplatePtr(), owner, &DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR RemoveOnlineAccountDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    auto* self = reinterpret_cast<RemoveOnlineAccountDialog*>(lParam);
    self->window_ = window;
    // The result is the answer to WM_INITDIALOG: true lets the system give the focus to the first
    // control that can take it.
    return self->OnInitDialog();
  }
  auto* self = reinterpret_cast<RemoveOnlineAccountDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return self ? self->Handle(message, wParam, lParam) : FALSE;
}

bool RemoveOnlineAccountDialog::OnInitDialog() {
  // Runs before the user name is filled in, so the translation sees the template's texts and not
  // the name.
  TranslateWindowTexts(nullptr, window_, false);
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return false;
  CentreOverParent(window_);
  // The dialog owns this font until its destructor. The two buttons are not in the list below and
  // keep the template's font.
  font_ = CreateMenuFont(false, false, false);
  for (int id : {kAccountQuestion, kAccountUserLabel, kAccountPasswordLabel, kAccountUserName, kAccountPassword})
    SendDlgItemMessageW(window_, id, WM_SETFONT, WPARAM(font_), TRUE);
  SetDlgItemTextW(
      window_, kAccountUserName,
      ReadSettingText(properties.Get(), u"client.BookmarkV3-Pass3UserName", {}, SettingLayer::User).c_str());
  // Nothing is typed yet. Handle switches the button with every change of the password, according
  // to whether the field holds text.
  EnableWindow(GetDlgItem(window_, IDOK), FALSE);
  // Visual styles are absent here: the "TASKDIALOG" theme never opens, and the dialog takes the
  // colours of the skin's ".Window" style instead.
  return true;
}

// Locks the two buttons and the password field while a deletion runs, so that it can neither be
// started twice nor cancelled through them.
void RemoveOnlineAccountDialog::EnableControls(bool enable) {
  for (int id : {IDOK, IDCANCEL, kAccountPassword}) EnableWindow(GetDlgItem(window_, id), enable);
}

void RemoveOnlineAccountDialog::OnDelete() {
  if (!store_) return;
  // The name is read back from the static control, so the account deleted is the one the user sees
  // in the dialog.
  const std::u16string user = WindowText(GetDlgItem(window_, kAccountUserName));
  const std::u16string password = WindowText(GetDlgItem(window_, kAccountPassword));
  // Should messages be dispatched during RemoveAccount, Handle finds busy_ set and shows the wait
  // cursor. It is cleared before the message box, over which the normal cursor is wanted.
  busy_ = true;
  EnableControls(false);
  const HRESULT removed = store_->RemoveAccount(user, password);
  busy_ = false;
  // The message box that follows belongs to this dialog.
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
    properties->SetValue(u"app.temp.messagebox-owner", tw::WideFormat(u"%I64u", (unsigned long long)(UINT_PTR)window_).c_str());
  const CStringW caption = TR(u"Ombrix Pass - アカウントの削除（退会）");
  if (SUCCEEDED(removed)) {
    ShowMessageBox(TR(u"Ombrix Pass のアカウントを削除しました。\n\n再度 Ombrix Pass をご利用いただく場合は新規アカウントを作成してください。ご利用ありがとうございました。"),
                   MB_OK, 0, caption, 0, nullptr);
    EnableControls(true);
    // Reached only after success. After a failure the dialog stays open with the password still in
    // its field, so the user can correct it and try again.
    EndDialog(window_, IDOK);
    return;
  }
  std::u16string error;
  // Asked right after the failed removal, as the key stands for the last error. If the status
  // cannot be read, error stays empty and the message is looked up with that.
  store_->GetStatus(u"lasterror", error);
  std::u16string text = TR(u"Ombrix Pass のアカウントの削除に失敗しました。");
  text += u"\n\n";
  text += AccountErrorMessage(error);
  ShowMessageBox(text.c_str(), MB_OK, 0, caption, 0, nullptr);
  EnableControls(true);
}

INT_PTR RemoveOnlineAccountDialog::ControlColour(HDC dc) {
  ComPtr<YzIStringDictionary> style;
  if (auto manager = PluginByName<YzIXmlWidgetManager>("XmlWidgetManager")) {
    // A failed call must not leave a partly filled style behind, so the colours are then looked up
    // without one.
    if (FAILED(manager->GetStyle(u".Window", style.Put()))) style.Reset();
  }
  const COLORREF text = StyleColour(style.Get(), u"text-color", RGB(0, 0, 0));
  const COLORREF background = StyleColour(style.Get(), u"background-color", RGB(255, 255, 255));
  // The text's own background is painted in the colour set below, so it blends with the brush that
  // fills the rest of the control.
  SetBkMode(dc, OPAQUE);
  SetTextColor(dc, text);
  SetBkColor(dc, background);
  // The system uses the returned brush but does not free it. One brush is made on the first
  // request and kept for the dialog's lifetime, since a new one for each message would leak.
  if (!brush_) brush_ = CreateSolidBrush(background);
  return INT_PTR(brush_);
}

INT_PTR RemoveOnlineAccountDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // EN_CHANGE also comes when the text is deleted, so emptying the field disables the button
      // again.
      if (LOWORD(wParam) == kAccountPassword && HIWORD(wParam) == EN_CHANGE) {
        EnableWindow(GetDlgItem(window_, IDOK), GetWindowTextLengthW(GetDlgItem(window_, kAccountPassword)) > 0);
        return TRUE;
      }
      if (LOWORD(wParam) == IDOK) {
        OnDelete();
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(window_, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_SETCURSOR:
      // Outside a deletion the default handling picks the cursor.
      if (!busy_) return FALSE;
      if (!wait_) wait_ = LoadCursorW(nullptr, IDC_WAIT);
      SetCursor(wait_);
      // A dialog procedure gives the result of this message through DWLP_MSGRESULT; TRUE there
      // keeps the default handling from setting the cursor back.
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
      return TRUE;
    // For the colour messages the procedure's return value is itself the brush, without
    // DWLP_MSGRESULT. WM_CTLCOLOREDIT is not among them, so the enabled password field keeps the
    // system colours; a disabled edit field sends WM_CTLCOLORSTATIC and takes the skin's.
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case kControlColourDialog: return ControlColour(HDC(wParam));
    default: (void)lParam; return FALSE;
  }
}

// --- the remove-browsing-data command ---

HRESULT RunRemoveBrowsingDataCommand() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  auto events = ServiceByName<YzIEventService>("EventService");
  // Still S_OK: the caller cannot tell this from a cancelled dialog.
  if (!properties || !events) return S_OK;
  // The key serves twice, to preset the box and to store its state after OK.
  struct Item {
    const char16_t* key;
    LPCWSTR text;
  };
  // The position in this table is the item's number everywhere below: in the calls of on() and in
  // the deletions table. Moving or inserting a row means changing those numbers too, or a box
  // would delete another kind of data.
  const Item items[] = {
      {u"client.RemoveBrowsingDataDialog-Cookie", TranslateText(u"クッキー(&C)", "ClientWidgetFactory", 621)},
      {u"client.RemoveBrowsingDataDialog-History", TranslateText(u"閲覧履歴(&H)", "ClientWidgetFactory", 622)},
      {u"client.RemoveBrowsingDataDialog-Cache", TranslateText(u"キャッシュ(&E)", "ClientWidgetFactory", 623)},
      {u"client.RemoveBrowsingDataDialog-AddressBar", TranslateText(u"アドレスバーの履歴(&A)", "ClientWidgetFactory", 624)},
      {u"client.RemoveBrowsingDataDialog-SearchBar", TranslateText(u"検索バーの履歴(&S)", "ClientWidgetFactory", 625)},
      {u"client.RemoveBrowsingDataDialog-ClosedPage", TranslateText(u"最近閉じたページの履歴(&R)", "ClientWidgetFactory", 626)},
      {u"client.RemoveBrowsingDataDialog-Favicon", TranslateText(u"Favicon キャッシュ(&F)", "ClientWidgetFactory", 627)},
  };
  RemoveBrowsingHistoryDialog dialog;
  dialog.SetTitle(TranslateText(u"閲覧履歴データの削除", "ClientWidgetFactory", 618));
  dialog.SetLabel(TranslateText(u"削除するデータ:", "ClientWidgetFactory", 619));
  // Only the user's own choice presets a box, never a default.
  for (const Item& item : items)
    dialog.AddCheckItem(item.text, ReadSettingFlag(properties.Get(), item.key, false, SettingLayer::User));
  // The active window becomes the owner and the dialog is centred over it; without one it is
  // centred on the work area. Any result but IDOK leaves data and settings untouched.
  if (dialog.DoModal(GetActiveWindow()) != IDOK) return S_OK;
  const std::vector<bool> checked = dialog.GetCheckStates();
  // An index beyond the states counts as not checked.
  auto on = [&](std::size_t i) { return i < checked.size() && checked[i]; };

  // Both engines get the same dictionary with all four keys, and they get it even when every box
  // is clear; the values alone say what to remove.
  ComPtr<YzIStringDictionary> engines = YziStringDictionary::Create();
  engines->SetValue(u"cookie", BoolText(on(0)));
  engines->SetValue(u"history", BoolText(on(1)));
  engines->SetValue(u"cache", BoolText(on(2)));
  engines->SetValue(u"closed-page", BoolText(on(5)));
  events->FireEventNow(u"ChromiumEngine.RemoveBrowsingData", engines.Get(), nullptr);
  events->FireEventNow(u"TridentEngine.RemoveBrowsingData", engines.Get(), nullptr);
  // History (1) and closed pages (5) are kept in several places and so appear both here and in the
  // engines' dictionary; cookies (0) and cache (2) are left to the engines. With only boxes 1 and
  // 3 checked, the engines are asked for the history, then HistoryManager.RemoveHistory and
  // AddressBar.ClearHistory are fired.
  const std::pair<std::size_t, const char16_t*> deletions[] = {{1, u"HistoryManager.RemoveHistory"},
                                                               {3, u"AddressBar.ClearHistory"},
                                                               {4, u"SearchBar.ClearHistory"},
                                                               {5, u"TabManager.Action.ClearRecentlyTab"},
                                                               {6, u"FaviconManagerV3.Clear"}};
  for (const auto& [index, event] : deletions) {
    if (!on(index)) continue;
    // Each event gets an empty dictionary of its own, so nothing a handler puts in reaches the
    // next event.
    ComPtr<YzIStringDictionary> none = YziStringDictionary::Create();
    events->FireEventNow(event, none.Get(), nullptr);
  }
  // All seven states are written, the cleared ones too, so that the next showing starts from
  // exactly this choice.
  for (std::size_t i = 0; i < std::size(items); ++i) properties->SetValue(items[i].key, BoolText(on(i)));
  return S_OK;
}

}  // namespace client
