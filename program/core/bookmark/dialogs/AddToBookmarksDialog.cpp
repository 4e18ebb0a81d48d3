#include "AddToBookmarksDialog.h"

#include <algorithm>

#include "DialogButtons.h"
#include "DialogFrame.h"
#include "DialogHost.h"
#include "StoreAccess.h"
#include "core_library/TimedMessageBox.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/MenuFont.h"
#include "core_library/MessageBoxes.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueFunctions.h"
#include "core_library/WindowTexts.h"
#include "core_library/YzITabModel.h"
#include "platform/atl/dialog.h"
#include "platform/gdi.h"
#include "platform/user/edit_listbox.h"
#include "platform/utf16.h"

namespace bookmark_dialogs {

namespace {

#define TR(text) TranslateText(text, "AddToBookmarksDialog", __LINE__)

constexpr char16_t kLastFolder[] = u"client.BookmarkDialog-LastFolder";
// Style bits and messages of the system's controls that the platform's headers do not name.
constexpr DWORD kMultipleSelection = 0x0008;  // LBS_MULTIPLESEL
constexpr DWORD kOwnerDrawVariable = 0x0020;  // LBS_OWNERDRAWVARIABLE
constexpr DWORD kHasStrings = 0x0040;         // LBS_HASSTRINGS
constexpr DWORD kCenterImage = 0x0200;        // SS_CENTERIMAGE
constexpr UINT kSetSelection = 0x0185;        // LB_SETSEL
constexpr UINT kGetSelected = 0x0187;         // LB_GETSEL
// The folder pictures come first in the small list; the label colours follow them.
constexpr int kFirstLabelColour = 3;

HTREEITEM Caret(HWND tree) { return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)); }

std::u16string TabText(YzITab* tab, const char16_t* key) {
  ComPtr<YzIVariant> value;
  if (FAILED(tab->GetProperty(key, value.Put())) || !value) return {};
  return CStringToStdString(VariantToStringOrDefault(value.Get(), CStringW()));
}

// The message box's buttons carry the given texts.
void RelabelNextBox(std::initializer_list<std::pair<const char16_t*, const char16_t*>> buttons) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  properties->SetValue(u"app.msgbox.change", u"true");
  for (const auto& [key, text] : buttons) properties->SetValue(key, text);
}

}  // namespace

std::u16string FreeBookmarkName(const std::u16string& title, const std::vector<std::u16string>& taken) {
  auto isTaken = [&](const std::u16string& name) { return std::find(taken.begin(), taken.end(), name) != taken.end(); };
  if (!isTaken(title)) return title;
  for (unsigned long long n = 2;; ++n) {
    std::u16string candidate = title + tw::WideFormat(u" (%I64u)", n);
    if (!isTaken(candidate)) return candidate;
  }
}

AddToBookmarksDialog::~AddToBookmarksDialog() {
  if (font_) DeleteObject(font_);
  if (icon_) DestroyIcon(icon_);
}

void AddToBookmarksDialog::SetGroup(std::u16string groupId, std::u16string title, long long colorIndex) {
  groupId_ = std::move(groupId);
  title_ = std::move(title);
  colorIndex_ = colorIndex;
}

INT_PTR AddToBookmarksDialog::DoModal(HWND owner) {
  WTL::CMemDlgTemplate t;
  StartFrameTemplate(t, u"タブグループ内のタブをブックマークに追加", 185, 235, kFramedModalStyle | WS_THICKFRAME | DS_FIXEDSYS);
  using C = WTL::CMemDlgTemplate;
  const DWORD child = WS_CHILD | WS_VISIBLE;
  t.AddStdControl(C::CTRL_STATIC, kIcon, 5, 6, 24, 24, child | SS_ICON, 0, u"");
  t.AddStdControl(C::CTRL_STATIC, kHeading, 22, 9, 143, 12, child | WS_GROUP, 0, u"タブグループ内のタブをブックマークに追加");
  t.AddStdControl(C::CTRL_STATIC, kCaption, 6, 28, 50, 12, child | WS_GROUP | kCenterImage, 0, u"ラベル(&L):");
  t.AddStdControl(C::CTRL_EDIT, kNames, 61, 27, 118, 14, child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, u"");
  // The list and the tree share their place and start hidden: start-up shows the one of the
  // mode, and the other never paints over it.
  t.AddStdControl(C::CTRL_LISTBOX, kLabelList, 6, 47, 173, 158,
                  WS_CHILD | WS_BORDER | WS_VSCROLL | WS_TABSTOP | kOwnerDrawVariable | kMultipleSelection | kHasStrings |
                      LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                  0, u"");
  t.AddControl(u"SysTreeView32", kFolderTree, 6, 47, 173, 158,
               WS_CHILD | WS_BORDER | WS_HSCROLL | WS_TABSTOP | TVS_FULLROWSELECT | TVS_SHOWSELALWAYS, 0, u"");
  t.AddStdControl(C::CTRL_BUTTON, IDOK, 6, 211, 84, 18, child | WS_TABSTOP, 0, u"OK");
  t.AddStdControl(C::CTRL_BUTTON, IDCANCEL, 95, 211, 84, 18, child | WS_TABSTOP, 0, u"キャンセル");
  return DialogHost::RunModal(t, owner, this);
}

INT_PTR AddToBookmarksDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      const WORD id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK && code == BN_CLICKED) {
        if (labelMode_) AddAsLabels();
        else AddToFolder();
        EndDialog(window_, IDOK);
      } else if (id == IDCANCEL) {
        EndDialog(window_, IDCANCEL);
      } else if (id == kNames && code == EN_CHANGE && GetFocus() == GetDlgItem(window_, kNames)) {
        OnNamesChanged();
      } else if (id == kLabelList && code == LBN_SELCHANGE) {
        OnListSelectionChange();
      }
      return TRUE;
    }
    case WM_GETMINMAXINFO:
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{initial_.cx, initial_.cy};
      return TRUE;
    case WM_SIZE: OnResize(LOWORD(lParam), HIWORD(lParam)); return TRUE;
    case WM_MEASUREITEM:
      if (wParam == kLabelList) MeasureLabelListRow(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_DRAWITEM: {
      const auto& draw = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (draw.CtlID == kLabelList && draw.itemID < rows_.size())
        DrawLabelListRow(draw, rows_[draw.itemID], images_.get(), kFirstLabelColour);
      return TRUE;
    }
    default: return FALSE;
  }
}

INT_PTR AddToBookmarksDialog::OnInitDialog(HWND window) {
  window_ = window;
  RECT own{};
  GetWindowRect(window_, &own);
  initial_ = SIZE{own.right - own.left, own.bottom - own.top};
  RECT client{};
  GetClientRect(window_, &client);
  last_ = SIZE{client.right, client.bottom};
  CentreWindowOver(window_, GetParent(window_));
  font_ = CreateMenuFont(false, false, false);
  TranslateWindowTexts(font_, window_, true);
  SetGraphicsServiceFontOnChildren(window_);
  BuildImages();
  if (labelMode_) FillLabelList();
  else FillFolderTree();
  SetDlgItemTextW(window_, kCaption, labelMode_ ? TR(u"ラベル(&L):") : TR(u"フォルダ名(&F):"));
  ShowWindow(GetDlgItem(window_, kLabelList), labelMode_ ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(window_, kFolderTree), labelMode_ ? SW_HIDE : SW_SHOW);
  SetDlgItemTextW(window_, kNames, title_.c_str());
  // The corner's grip, which sizes the dialog as its frame's corner does.
  const int grip = GetSystemMetrics(SM_CXVSCROLL);
  CreateWindowExW(0, u"ScrollBar", u"", WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN,
                  client.right - grip, client.bottom - grip, grip, grip, window_,
                  reinterpret_cast<HMENU>(INT_PTR(kSizeGrip)), nullptr, nullptr);
  SetFocus(GetDlgItem(window_, kNames));
  return FALSE;
}

void AddToBookmarksDialog::BuildImages() {
  iconImages_ = MakeSkinImageList(24, 24, {u"skin://widget/dialog/AddBookmark/Favorite.png"});
  if (iconImages_ && (icon_ = ImageList_GetIcon(iconImages_.get(), 0, ILD_TRANSPARENT)))
    SendDlgItemMessageW(window_, kIcon, STM_SETICON, reinterpret_cast<WPARAM>(icon_), 0);
  std::vector<std::u16string> addresses = {u"skin://widget/common/Folder.png", u"skin://widget/common/ExpandedFolder.png",
                                           u"skin://widget/dialog/AddBookmark/AddFolder.png"};
  for (std::u16string& address : LabelTagAddresses()) addresses.push_back(std::move(address));
  images_ = MakeSkinImageList(16, 16, addresses);
  SendDlgItemMessageW(window_, kFolderTree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_.get()));
}

void AddToBookmarksDialog::OnResize(int width, int height) {
  const int dx = width - last_.cx, dy = height - last_.cy;
  last_ = SIZE{width, height};
  auto adjust = [&](int id, int moveX, int moveY, int growX, int growY) {
    const HWND control = GetDlgItem(window_, id);
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
    MoveWindow(control, rect.left + moveX, rect.top + moveY, rect.right - rect.left + growX, rect.bottom - rect.top + growY, TRUE);
  };
  adjust(kHeading, 0, 0, dx, 0);
  adjust(kNames, 0, 0, dx, 0);
  adjust(kLabelList, 0, 0, dx, dy);
  adjust(kFolderTree, 0, 0, dx, dy);
  adjust(IDOK, dx, dy, 0, 0);
  adjust(IDCANCEL, dx, dy, 0, 0);
  adjust(kSizeGrip, dx, dy, 0, 0);
}

void AddToBookmarksDialog::FillFolderTree() {
  auto store = Store();
  if (!store || !ServiceByName<YzIPropertyService>("PropertyService")) return;
  const std::u16string remembered = ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), kLastFolder);
  const HWND tree = GetDlgItem(window_, kFolderTree);
  const HTREEITEM bar = InsertRow(TVI_ROOT, StringProperty(store.Get(), kBookmarkBarId, u"_displayname"), kBookmarkBarId);
  AddSubFolders(bar, kBookmarkBarId, remembered);
  const HTREEITEM root = InsertRow(TVI_ROOT, StringProperty(store.Get(), kFolderRootId, u"_displayname"), kFolderRootId);
  AddSubFolders(root, kFolderMenuId, remembered);
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(bar));
  if (const HTREEITEM selected = Caret(tree)) SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(selected));
  else SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
}

HTREEITEM AddToBookmarksDialog::InsertRow(HTREEITEM parent, const std::u16string& text, const std::u16string& id) {
  TVINSERTSTRUCTW item{};
  item.hParent = parent;
  item.hInsertAfter = TVI_LAST;
  item.item.mask = TVIF_TEXT;
  item.item.pszText = const_cast<LPWSTR>(text.c_str());
  const auto row = reinterpret_cast<HTREEITEM>(
      SendDlgItemMessageW(window_, kFolderTree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (row) folders_[row] = id;
  return row;
}

void AddToBookmarksDialog::AddSubFolders(HTREEITEM row, const std::u16string& id, const std::u16string& remembered) {
  auto store = Store();
  const HWND tree = GetDlgItem(window_, kFolderTree);
  for (const std::u16string& child : ChildIds(store.Get(), id)) {
    if (IntProperty(store.Get(), child, u"type") != 2) continue;
    if (child == kUnclassifiedId && ChildIds(store.Get(), child).empty()) continue;
    const HTREEITEM made = InsertRow(row, StringProperty(store.Get(), child, u"_displayname"), child);
    if (!made) continue;
    if (child == remembered) SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(made));
    AddSubFolders(made, child, remembered);
  }
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(row));
}

void AddToBookmarksDialog::FillLabelList() {
  auto store = Store();
  if (!store) return;
  const HWND list = GetDlgItem(window_, kLabelList);
  auto add = [&](LabelRow row) {
    const int index = int(SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.text.c_str())));
    if (!row.header && !title_.empty() && row.text == title_) SendMessageW(list, kSetSelection, TRUE, index);
    rows_.push_back(std::move(row));
  };
  auto label = [&](const std::u16string& id) {
    add(LabelRow{false, StringProperty(store.Get(), id, u"name"), IntProperty(store.Get(), id, u"color")});
  };
  std::vector<std::u16string> groups;
  add(LabelRow{true, TR(u"グループなし"), 0});
  for (const std::u16string& id : ChildIds(store.Get(), kLabelRootId)) {
    const long long type = IntProperty(store.Get(), id, u"type");
    if (type == 4) groups.push_back(id);
    else if (type == 3 && id != kRibbonId && id != kWorkTrayId)
      label(id);
  }
  for (const std::u16string& group : groups) {
    add(LabelRow{true, StringProperty(store.Get(), group, u"name"), 0});
    for (const std::u16string& id : ChildIds(store.Get(), group)) label(id);
  }
}

std::vector<int> AddToBookmarksDialog::ListSelection() const {
  std::vector<int> selected;
  for (int i = 0; i < int(rows_.size()); ++i)
    if (SendDlgItemMessageW(window_, kLabelList, kGetSelected, WPARAM(i), 0) > 0) selected.push_back(i);
  return selected;
}

// Each name once, in the order typed. An empty piece names no label: a stray comma must not
// create a label without a name.
std::vector<std::u16string> AddToBookmarksDialog::Names() const {
  return LabelsToAttach(ParseLabelText(GetWindowTextString(GetDlgItem(window_, kNames)), u""), {}, {});
}

void AddToBookmarksDialog::OnNamesChanged() {
  if (!labelMode_) {
    EnableWindow(GetDlgItem(window_, IDOK), !GetWindowTextString(GetDlgItem(window_, kNames)).empty());
    return;
  }
  const std::vector<std::u16string> names = Names();
  for (int i = 0; i < int(rows_.size()); ++i) {
    const bool named = !rows_[std::size_t(i)].header &&
                       std::find(names.begin(), names.end(), rows_[std::size_t(i)].text) != names.end();
    SendDlgItemMessageW(window_, kLabelList, kSetSelection, named, i);
  }
}

void AddToBookmarksDialog::OnListSelectionChange() {
  std::vector<std::u16string> names = Names();
  for (const LabelRow& row : rows_)
    if (!row.header) std::erase(names, row.text);
  names = LabelsToAttach(names, rows_, ListSelection());
  const HWND box = GetDlgItem(window_, kNames);
  SetWindowTextW(box, JoinLabelNames(names).c_str());
  const int end = GetWindowTextLengthW(box);
  SendMessageW(box, EM_SETSEL, WPARAM(end), end);
}

bool AddToBookmarksDialog::CollectTabs(Tabs& tabs) const {
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabGroup> group;
  if (!manager || FAILED(manager->FindGroup(groupId_.c_str(), group.Put())) || !group) return false;
  INT count = 0;
  group->GetTabCount(&count);
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITab> tab;
    if (FAILED(group->GetTab(i, tab.Put())) || !tab) continue;
    const std::u16string uri = TabText(tab.Get(), u"uri");
    if (std::none_of(tabs.begin(), tabs.end(), [&](const auto& seen) { return seen.first == uri; }))
      tabs.emplace_back(uri, TabText(tab.Get(), u"title"));
  }
  return true;
}

void AddToBookmarksDialog::AddToFolder() {
  auto store = Store();
  const std::u16string folderName = GetWindowTextString(GetDlgItem(window_, kNames));
  Tabs tabs;
  if (!store || folderName.empty() || !CollectTabs(tabs)) return;
  const auto selected = folders_.find(Caret(GetDlgItem(window_, kFolderTree)));
  const std::u16string parent = selected == folders_.end() ? kFolderRootId : selected->second;
  std::u16string target;
  for (const std::u16string& child : ChildIds(store.Get(), parent))
    if (IntProperty(store.Get(), child, u"type") == 2 && StringProperty(store.Get(), child, u"name") == folderName) {
      target = child;
      break;
    }
  std::vector<std::u16string> uris, names;
  bool skip = false;
  if (!target.empty()) {
    for (const std::u16string& child : ChildIds(store.Get(), target))
      if (IntProperty(store.Get(), child, u"type") == 1) {
        uris.push_back(StringProperty(store.Get(), child, u"uri"));
        names.push_back(StringProperty(store.Get(), child, u"name"));
      }
    const bool duplicate = std::any_of(tabs.begin(), tabs.end(), [&](const auto& tab) {
      return std::find(uris.begin(), uris.end(), tab.first) != uris.end();
    });
    if (duplicate) {
      RelabelNextBox({{u"app.msgbox.yes", TR(u"スキップして追加(&S)")}, {u"app.msgbox.no", TR(u"重複して追加(&R)")},
                      {u"app.msgbox.cancel", TR(u"キャンセル")}});
      const int answer = ShowMessageBox(TR(u"この作成先には既に同じ名前のフォルダが存在します。\n重複するお気に入りをスキップして既存のフォルダ内にブックマークを追加しますか？"),
                                        MB_YESNOCANCEL, 0, TR(u"ブックマーク追加"), 0, nullptr);
      if (answer != IDYES && answer != IDNO) return;
      skip = answer == IDYES;
    } else {
      RelabelNextBox({{u"app.msgbox.ok", TR(u"はい(&Y)")}, {u"app.msgbox.cancel", TR(u"キャンセル")}});
      if (ShowMessageBox(TR(u"この作成先には既に同じ名前のフォルダが存在します。\n既存のフォルダ内にブックマークを追加しますか？"), MB_OKCANCEL, 0,
                         TR(u"ブックマーク追加"), 0, nullptr) != IDOK)
        return;
    }
  } else {
    target = BookmarkFacadeV3::AddFolder(parent.c_str(), 1.0, folderName.c_str());
    if (target.empty()) return;
  }
  for (const auto& [uri, title] : tabs) {
    if (skip && std::find(uris.begin(), uris.end(), uri) != uris.end()) continue;
    const std::u16string name = FreeBookmarkName(title, names);
    BookmarkFacadeV3::AddBookmark(target.c_str(), name.c_str(), uri.c_str(), nullptr);
    uris.push_back(uri);
    names.push_back(name);
  }
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) properties->SetValue(kLastFolder, parent.c_str());
}

void AddToBookmarksDialog::AddAsLabels() {
  auto store = Store();
  if (!store) return;
  const std::vector<std::u16string> names = Names();
  for (const std::u16string& name : names) {
    BookmarkFacadeV3::GetOrCreateLabel(name.c_str(), name == title_ ? colorIndex_ : -1);
    store->Commit();
  }
  Tabs tabs;
  if (!CollectTabs(tabs)) return;
  for (const auto& [uri, title] : tabs) {
    ComPtr<YzIStringArray> found;
    std::vector<std::u16string> items;
    if (SUCCEEDED(store->FindItemsByProperty(u"uri", uri.c_str(), found.Put())) && found) {
      UINT count = 0;
      found->GetCount(&count);
      for (UINT i = 0; i < count; ++i) {
        ComPtr<YzIString> id;
        if (SUCCEEDED(found->GetAt(i, id.Put()))) items.push_back(GetStdStringFromInterface(id.Get(), u""));
      }
    }
    if (items.empty()) items.push_back(BookmarkFacadeV3::AddBookmark(kUnclassifiedId, title.c_str(), uri.c_str(), nullptr));
    for (const std::u16string& item : items)
      for (const std::u16string& name : names) BookmarkFacadeV3::AddLabelToItem(item.c_str(), name.c_str());
  }
}

}  // namespace bookmark_dialogs
