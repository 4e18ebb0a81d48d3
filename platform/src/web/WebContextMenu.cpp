// The control's context menu: a right click in the page asks the host's UI handler first (with
// what the click lies on, a command target for the control's commands and the element there);
// when the host leaves it to the control, the control shows its own menu of that kind and
// carries the chosen command out as a WM_COMMAND to its page window.
#include <strings.h>

#include "platform/kernel.h"
#include "platform/web_host.h"
#include "web/WebBrowserControl.h"
#include "web/WebDocument.h"
#include "web/WebElement.h"

namespace tw::web {

namespace {

// The encoding menu's items come after every command a host may number for itself.
constexpr UINT kEncodingCommandBase = 0xA000;

bool JapaneseInterface() { return (GetUserDefaultUILanguage() & 0x3FF) == 0x11; }

struct MenuEntry {
  UINT id;  // 0: a separator
  const char16_t* japanese;
  const char16_t* english;
};

// The item list of one kind; an entry whose id is IDM_LANGUAGE opens the (empty) encoding popup,
// which the host fills from the command target.
void AppendEntries(HMENU menu, std::initializer_list<MenuEntry> entries, bool japanese) {
  for (const MenuEntry& entry : entries) {
    if (entry.id == 0) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else if (entry.id == IDM_LANGUAGE) {
      HMENU popup = CreatePopupMenu();
      AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), japanese ? entry.japanese : entry.english);
      MENUITEMINFOW info{};
      info.cbSize = sizeof(info);
      info.fMask = MIIM_ID;
      info.wID = IDM_LANGUAGE;
      SetMenuItemInfoW(menu, UINT(GetMenuItemCount(menu) - 1), TRUE, &info);
    } else {
      AppendMenuW(menu, MF_STRING, entry.id, japanese ? entry.japanese : entry.english);
    }
  }
}

constexpr MenuEntry kSeparator{0, nullptr, nullptr};
constexpr MenuEntry kOpenLink{IDM_FOLLOWLINKC, u"開く(&O)", u"&Open"};
constexpr MenuEntry kOpenLinkInNewWindow{IDM_FOLLOWLINKN, u"新しいウィンドウで開く(&N)", u"Open in &new window"};
constexpr MenuEntry kSaveTarget{IDM_SAVETARGET, u"対象をファイルに保存(&A)...", u"S&ave target as..."};
constexpr MenuEntry kPrintTarget{IDM_PRINTTARGET, u"対象を印刷(&P)", u"&Print target"};
constexpr MenuEntry kCut{IDM_CUT, u"切り取り(&T)", u"Cu&t"};
constexpr MenuEntry kCopy{IDM_COPY, u"コピー(&C)", u"&Copy"};
constexpr MenuEntry kCopyShortcut{IDM_COPYSHORTCUT, u"ショートカットのコピー(&T)", u"Copy shor&tcut"};
constexpr MenuEntry kPaste{IDM_PASTE, u"貼り付け(&P)", u"&Paste"};
constexpr MenuEntry kDelete{IDM_DELETE, u"削除(&D)", u"&Delete"};
constexpr MenuEntry kUndo{IDM_UNDO, u"元に戻す(&U)", u"&Undo"};
constexpr MenuEntry kSelectAll{IDM_SELECTALL, u"すべて選択(&A)", u"Select &all"};
constexpr MenuEntry kAddFavorites{IDM_ADDFAVORITES, u"お気に入りに追加(&F)...", u"Add to &favorites..."};
constexpr MenuEntry kProperties{IDM_PROPERTIES, u"プロパティ(&R)", u"P&roperties"};
constexpr MenuEntry kPrint{IDM_PRINT, u"印刷(&I)...", u"Pr&int..."};

void AppendKindMenu(HMENU menus, int kind, bool japanese) {
  HMENU menu = CreatePopupMenu();
  switch (kind) {
    case CONTEXT_MENU_DEFAULT:
      AppendEntries(menu,
                    {{IDM_GOBACKWARD, u"戻る(&B)", u"&Back"},
                     {IDM_GOFORWARD, u"進む(&O)", u"F&orward"},
                     kSeparator,
                     {IDM_SAVEBACKGROUND, u"背景を名前を付けて保存(&S)...", u"&Save background as..."},
                     {IDM_SETWALLPAPER, u"背景に設定(&G)", u"Set as back&ground"},
                     {IDM_COPYBACKGROUND, u"背景のコピー(&C)", u"&Copy background"},
                     {IDM_SETDESKTOPITEM, u"デスクトップ項目に設定(&D)...", u"Set as &desktop item..."},
                     kSeparator, kSelectAll, kPaste, kSeparator,
                     {IDM_CREATESHORTCUT, u"ショートカットの作成(&T)", u"Create shor&tcut"},
                     kAddFavorites,
                     {IDM_VIEWSOURCE, u"ソースの表示(&V)", u"&View source"},
                     kSeparator,
                     {IDM_LANGUAGE, u"エンコード(&E)", u"&Encoding"},
                     kSeparator, kPrint, kSeparator, kProperties},
                    japanese);
      break;
    case CONTEXT_MENU_IMAGE:
      AppendEntries(menu,
                    {kOpenLink, kOpenLinkInNewWindow, kSaveTarget, kPrintTarget, kSeparator,
                     {IDM_SHOWPICTURE, u"画像の表示(&H)", u"Show &picture"},
                     {IDM_SAVEPICTURE, u"名前を付けて画像を保存(&S)...", u"&Save picture as..."},
                     {IDM_EMAILPICTURE, u"画像を電子メールで送信(&E)...", u"&E-mail picture..."},
                     {IDM_PRINTPICTURE, u"画像の印刷(&I)...", u"Pr&int picture..."},
                     kSeparator,
                     {IDM_SETWALLPAPER, u"背景に設定(&G)", u"Set as back&ground"},
                     kSeparator, kCut, kCopy, kCopyShortcut, kPaste, kSeparator, kAddFavorites, kSeparator,
                     kProperties},
                    japanese);
      break;
    case CONTEXT_MENU_CONTROL:
      AppendEntries(menu, {kUndo, kSeparator, kCut, kCopy, kPaste, kDelete, kSeparator, kSelectAll}, japanese);
      break;
    case CONTEXT_MENU_TABLE:
    case CONTEXT_MENU_UNKNOWN:
      AppendEntries(menu, {kSelectAll, kSeparator, kProperties}, japanese);
      break;
    case CONTEXT_MENU_TEXTSELECT:
      AppendEntries(menu, {kCopy, kSelectAll, kSeparator, kPrint}, japanese);
      break;
    case CONTEXT_MENU_ANCHOR:
      AppendEntries(menu,
                    {kOpenLink, kOpenLinkInNewWindow, kSaveTarget, kPrintTarget, kSeparator, kCut, kCopy,
                     kCopyShortcut, kPaste, kSeparator, kAddFavorites, kSeparator, kProperties},
                    japanese);
      break;
    default: break;  // kinds the control never shows keep their place, empty
  }
  AppendMenuW(menus, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), u"");
}

// The control's commands as its host sees them: their states, the menu extensions (none are
// registered here) and the encoding menu.
class WebCommandTarget final : public tw::ComObject<WebCommandTarget, IOleCommandTarget, IOleWindow> {
 public:
  explicit WebCommandTarget(WebBrowserControl* control) : control_(control) { control_->AddRef(); }
  ~WebCommandTarget() override { control_->Release(); }

  STDMETHOD(QueryStatus)(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT*) override {
    TW_WEB_ON_OWNER_THREAD(control_->OwnerThread(), QueryStatus(group, count, commands, nullptr));
    if (group && *group != GUID{}) return OLECMDERR_E_UNKNOWNGROUP;
    if (!commands) return E_POINTER;
    for (ULONG i = 0; i < count; ++i) commands[i].cmdf = control_->CommandState(commands[i].cmdID);
    return S_OK;
  }
  STDMETHOD(Exec)(const GUID* group, DWORD command, DWORD, VARIANT*, VARIANT* out) override {
    TW_WEB_ON_OWNER_THREAD(control_->OwnerThread(), Exec(group, command, 0, nullptr, out));
    if (!group || *group != CGID_ShellDocView) return OLECMDERR_E_UNKNOWNGROUP;
    if (command == SHDVID_ADDMENUEXTENSIONS) return S_OK;
    if (command != SHDVID_GETMIMECSETMENU) return OLECMDERR_E_NOTSUPPORTED;
    if (!out) return E_POINTER;
    const bool japanese = JapaneseInterface();
    HMENU menu = CreatePopupMenu();
    UINT id = kEncodingCommandBase;
    AppendMenuW(menu, MF_STRING, id++, japanese ? u"自動選択" : u"Auto-select");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, id++, japanese ? u"日本語 (シフト JIS)" : u"Japanese (Shift-JIS)");
    AppendMenuW(menu, MF_STRING, id++, japanese ? u"日本語 (EUC)" : u"Japanese (EUC)");
    AppendMenuW(menu, MF_STRING, id++, u"Unicode (UTF-8)");
    VariantInit(out);
    out->vt = VT_INT_PTR;
    out->llVal = static_cast<LONGLONG>(reinterpret_cast<INT_PTR>(menu));
    return S_OK;
  }
  STDMETHOD(GetWindow)(HWND* window) override {
    if (!window) return E_POINTER;
    *window = control_->server();
    return *window ? S_OK : E_FAIL;
  }
  STDMETHOD(ContextSensitiveHelp)(BOOL) override { return E_NOTIMPL; }

 private:
  WebBrowserControl* control_;  // held: one reference
};

bool IsTag(const litehtml::element::ptr& element, const char* tag) {
  const char* name = element->get_tagName();
  return name && strcasecmp(name, tag) == 0;
}

}  // namespace

HMENU LoadWebBrowserContextMenus() {
  const bool japanese = JapaneseInterface();
  HMENU menus = CreateMenu();
  for (int kind = 0; kind <= int(CONTEXT_MENU_HSCROLL); ++kind) AppendKindMenu(menus, kind, japanese);
  return menus;
}

DWORD WebBrowserControl::CommandState(ULONG command) const {
  switch (command) {
    case OLECMDID_COPY: return OLECMDF_SUPPORTED | (selection_.Empty() ? 0 : OLECMDF_ENABLED);
    case OLECMDID_SELECTALL: return document_ ? OLECMDF_SUPPORTED | OLECMDF_ENABLED : OLECMDF_SUPPORTED;
    // A page shown here is never edited, and has no printer or property sheet.
    case OLECMDID_CUT:
    case OLECMDID_PASTE:
    case 33:  // OLECMDID_DELETE
    case 15:  // OLECMDID_UNDO
    case OLECMDID_PRINT:
    case OLECMDID_PROPERTIES: return OLECMDF_SUPPORTED;
    default: return 0;
  }
}

// What the click at (x, y) of the page (page coordinates) lies on: a picture (inside a link or
// not), a link, a form control, the selection, or the page.
int WebBrowserControl::ContextKindAt(int x, int y, int clientX, int clientY) {
  contextLink_.clear();
  contextImage_.clear();
  int kind = -1;
  for (litehtml::element::ptr element = document_->root()->get_element_by_point(x, y, clientX, clientY); element;
       element = element->parent()) {
    if (IsTag(element, "img") && kind < 0) {
      if (const char* source = element->get_attr("src")) contextImage_ = container_->ResolveLink(source);
      kind = CONTEXT_MENU_IMAGE;
    } else if (IsTag(element, "a") && element->get_attr("href")) {
      if (contextLink_.empty()) contextLink_ = container_->ResolveLink(element->get_attr("href"));
      if (kind < 0) kind = CONTEXT_MENU_ANCHOR;
    } else if ((IsTag(element, "input") || IsTag(element, "textarea") || IsTag(element, "select") ||
                IsTag(element, "button")) &&
               kind < 0) {
      kind = CONTEXT_MENU_CONTROL;
    }
  }
  if (kind >= 0) return kind;
  return selection_.Contains(x, y) ? CONTEXT_MENU_TEXTSELECT : CONTEXT_MENU_DEFAULT;
}

// The host's UI handler, found through the site, decides first; its S_OK means it showed (or
// suppressed) the menu itself.
bool WebBrowserControl::HostShowsContextMenu(DWORD kind, POINT screen, IHTMLElement* element) {
  if (!ambient_) return false;
  void* found = nullptr;
  if (FAILED(ambient_->QueryInterface(__uuidof(IDocHostUIHandlerDispatch), &found)) || !found) return false;
  auto handler = ComRef<IDocHostUIHandlerDispatch>::Adopt(static_cast<IDocHostUIHandlerDispatch*>(found));
  auto target = WebCommandTarget::Make(this);
  if (!target) return false;
  HRESULT result = S_FALSE;
  const HRESULT answer =
      handler->ShowContextMenu(kind, DWORD(screen.x), DWORD(screen.y), static_cast<IOleCommandTarget*>(target.Get()),
                               element, &result);
  return SUCCEEDED(answer) && result == S_OK;
}

void WebBrowserControl::ContextMenu(int clientX, int clientY) {
  if (!document_ || !container_) return;
  // The document may be replaced by what the menu starts: hold this one to the end.
  litehtml::document::ptr document = document_;
  const DWORD kind = DWORD(ContextKindAt(clientX + scrollX_, clientY + scrollY_, clientX, clientY));
  POINT screen{clientX, clientY};
  ClientToScreen(server_, &screen);
  IHTMLElement* found = nullptr;
  if (htmlDocument_) htmlDocument_->elementFromPoint(clientX, clientY, &found);
  auto element = ComRef<IHTMLElement>::Adopt(found);
  if (HostShowsContextMenu(kind, screen, element.Get())) return;
  HMENU menus = LoadWebBrowserContextMenus();
  HMENU menu = GetSubMenu(menus, int(kind));
  for (int position = 0; menu && position < GetMenuItemCount(menu); ++position) {
    const UINT id = GetMenuItemID(menu, position);
    bool enabled = true;
    if (id == IDM_GOBACKWARD) enabled = historyIndex_ > 0;
    if (id == IDM_GOFORWARD) enabled = historyIndex_ + 1 < int(history_.size());
    if (id == IDM_COPY) enabled = !selection_.Empty();
    if (id == IDM_CUT || id == IDM_PASTE || id == IDM_DELETE || id == IDM_UNDO) enabled = false;
    if (!enabled) EnableMenuItem(menu, UINT(position), MF_BYPOSITION | MF_GRAYED);
  }
  const UINT chosen =
      menu ? UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, server_, nullptr)) : 0;
  DestroyMenu(menus);
  if (chosen) PostMessageW(server_, WM_COMMAND, chosen, 0);
}

// The control's own commands, from its menu or from a host that showed a menu of its own.
void WebBrowserControl::Command(UINT id) {
  switch (id) {
    case IDM_FOLLOWLINKC:
      if (!contextLink_.empty()) NavigateTo(contextLink_, -1);
      break;
    case IDM_FOLLOWLINKN:
      if (!contextLink_.empty()) FireNewWindow(contextLink_);
      break;
    case IDM_COPY: CopySelection(); break;
    case IDM_SELECTALL: SelectAll(); break;
    case IDM_GOBACKWARD: GoBack(); break;
    case IDM_GOFORWARD: GoForward(); break;
    default: break;  // saving, printing and the dialogs are not offered by this control
  }
}

}  // namespace tw::web
