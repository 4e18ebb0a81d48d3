// The shell's folder browser: a modal dialog from an in-memory template with the description,
// a tree view of folders, a button that makes a new folder, OK and Cancel. Folders are listed
// when their item is first opened, so that a deep file system costs nothing until walked.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/atl/dialog.h"
#include "platform/commctrl.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "platform/user/window_extras.h"
#include "platform/utf16.h"
#include "shell/ShellPaths.h"

namespace {

constexpr WORD kDescriptionId = 0x3742;
constexpr WORD kTreeId = 0x3741;
constexpr WORD kNewFolderId = 0x3746;
constexpr std::size_t kMaxPath = 260;

struct FolderNode {
  std::u16string path;
  bool listed = false;  // its sub-folders are in the tree
};

struct BrowserState {
  const BROWSEINFOW* info = nullptr;
  std::u16string rootPath;  // from pidlRoot; empty for the usual roots
  std::vector<std::unique_ptr<FolderNode>> nodes;
  std::u16string chosenPath;
  std::u16string chosenName;
};

BrowserState* StateOf(HWND dialog) { return reinterpret_cast<BrowserState*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

HWND TreeOf(HWND dialog) { return GetDlgItem(dialog, kTreeId); }

std::u16string LeafName(const std::u16string& path) {
  if (path == u"/") return path;
  std::u16string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == u'/') trimmed.pop_back();
  const std::size_t slash = trimmed.rfind(u'/');
  return slash == std::u16string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::u16string JoinFolder(const std::u16string& folder, const std::u16string& name) {
  return folder.empty() || folder.back() == u'/' ? folder + name : folder + u"/" + name;
}

HTREEITEM InsertFolder(HWND tree, BrowserState& state, HTREEITEM parent, const std::u16string& label,
                       const std::u16string& path) {
  state.nodes.push_back(std::make_unique<FolderNode>(FolderNode{path, false}));
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  insert.item.pszText = const_cast<LPWSTR>(label.c_str());
  // Whether it holds folders is learnt when it is opened.
  insert.item.cChildren = 1;
  insert.item.lParam = reinterpret_cast<LPARAM>(state.nodes.back().get());
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

FolderNode* NodeOf(HWND tree, HTREEITEM item) {
  TVITEMW query{};
  query.mask = TVIF_PARAM | TVIF_HANDLE;
  query.hItem = item;
  if (!item || !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query))) return nullptr;
  return reinterpret_cast<FolderNode*>(query.lParam);
}

// The folders directly inside, by name; hidden ones (a leading dot) are left out as a file
// manager leaves them out. Unreadable folders simply have none.
std::vector<std::u16string> SubFolderNames(const std::u16string& folder) {
  std::vector<std::u16string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(tw::shell::ToNativePath(folder), error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code typeError;
    if (it->is_directory(typeError)) names.push_back(tw::Utf8ToUtf16(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

void ListSubFolders(HWND tree, BrowserState& state, HTREEITEM item) {
  FolderNode* node = NodeOf(tree, item);
  if (!node || node->listed) return;
  node->listed = true;
  const std::u16string folder = node->path;
  const std::vector<std::u16string> names = SubFolderNames(folder);
  for (const std::u16string& name : names) InsertFolder(tree, state, item, name, JoinFolder(folder, name));
  if (names.empty()) {
    TVITEMW none{};
    none.mask = TVIF_HANDLE | TVIF_CHILDREN;
    none.hItem = item;
    none.cChildren = 0;
    SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&none));
  }
}

void FillRoots(HWND tree, BrowserState& state) {
  if (!state.rootPath.empty()) {
    InsertFolder(tree, state, TVI_ROOT, LeafName(state.rootPath), state.rootPath);
    return;
  }
  struct Root {
    int csidl;
    const char16_t* label;  // null: the folder's own name
  };
  static const Root roots[] = {
      {CSIDL_DESKTOPDIRECTORY, u"デスクトップ"}, {CSIDL_PERSONAL, u"ドキュメント"}, {CSIDL_PROFILE, nullptr}};
  for (const Root& root : roots) {
    const std::u16string path = tw::SpecialFolderPath(root.csidl);
    // The special folders are made on first use, as the system makes them for a new user.
    tw::shell::MakeFolders(tw::shell::ToNativePath(path));
    InsertFolder(tree, state, TVI_ROOT, root.label ? std::u16string(root.label) : LeafName(path), path);
  }
  InsertFolder(tree, state, TVI_ROOT, u"/", u"/");
}

HTREEITEM SelectedItem(HWND tree) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
}

std::u16string ItemText(HWND tree, HTREEITEM item) {
  WCHAR text[kMaxPath] = {};
  TVITEMW query{};
  query.mask = TVIF_TEXT | TVIF_HANDLE;
  query.hItem = item;
  query.pszText = text;
  query.cchTextMax = static_cast<int>(kMaxPath);
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
  return text;
}

// "新しいフォルダー", or with the first free number after it, inside the selected folder; the
// new folder is then shown and selected. A folder that cannot be made gets the error sound.
void MakeNewFolder(HWND dialog, BrowserState& state) {
  HWND tree = TreeOf(dialog);
  const HTREEITEM parent = SelectedItem(tree);
  FolderNode* node = NodeOf(tree, parent);
  if (!node) return;
  const std::u16string base = u"新しいフォルダー";
  std::u16string name = base;
  for (int n = 2; tw::shell::Exists(tw::shell::ToNativePath(JoinFolder(node->path, name))); ++n)
    name = base + u" (" + tw::Utf8ToUtf16(std::to_string(n)) + u")";
  const std::u16string path = JoinFolder(node->path, name);
  std::error_code error;
  if (!std::filesystem::create_directory(tw::shell::ToNativePath(path), error) || error) {
    MessageBeep(MB_ICONHAND);
    return;
  }
  const bool wasListed = node->listed;
  ListSubFolders(tree, state, parent);
  if (wasListed) InsertFolder(tree, state, parent, name, path);
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
  for (auto child = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
       child; child = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)))) {
    FolderNode* made = NodeOf(tree, child);
    if (made && made->path == path) {
      SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(child));
      break;
    }
  }
  SetFocus(tree);
}

void Choose(HWND dialog, BrowserState& state) {
  HWND tree = TreeOf(dialog);
  const HTREEITEM item = SelectedItem(tree);
  FolderNode* node = NodeOf(tree, item);
  if (!node) {
    MessageBeep(MB_OK);  // nothing chosen yet: the dialog stays
    return;
  }
  state.chosenPath = node->path;
  state.chosenName = ItemText(tree, item);
  EndDialog(dialog, IDOK);
}

INT_PTR OnNotify(HWND dialog, const NMHDR* header) {
  BrowserState* state = StateOf(dialog);
  if (!state || header->idFrom != kTreeId) return FALSE;
  if (header->code == TVN_ITEMEXPANDINGW) {
    const auto* change = reinterpret_cast<const NMTREEVIEWW*>(header);
    if (change->action & TVE_EXPAND) ListSubFolders(header->hwndFrom, *state, change->itemNew.hItem);
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, FALSE);
    return TRUE;
  }
  return FALSE;
}

// Over the middle of the window that asked, as the shell places its dialog; a dialog without an
// owner keeps the place the template gives it.
void CentreOverOwner(HWND dialog) {
  HWND owner = GetWindow(dialog, GW_OWNER);
  RECT outer{}, mine{};
  if (!owner || !GetWindowRect(owner, &outer) || !GetWindowRect(dialog, &mine)) return;
  const int width = mine.right - mine.left, height = mine.bottom - mine.top;
  const int left = std::max(0, static_cast<int>(outer.left + (outer.right - outer.left - width) / 2));
  const int top = std::max(0, static_cast<int>(outer.top + (outer.bottom - outer.top - height) / 2));
  SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR FolderBrowserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      auto* state = reinterpret_cast<BrowserState*>(lParam);
      CentreOverOwner(dialog);
      HWND tree = TreeOf(dialog);
      FillRoots(tree, *state);
      // No initial selection was asked for: the first root is where the walk starts.
      const auto first = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
      if (first) SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
      return TRUE;
    }
    case WM_NOTIFY: return OnNotify(dialog, reinterpret_cast<const NMHDR*>(lParam));
    case WM_COMMAND: {
      BrowserState* state = StateOf(dialog);
      switch (LOWORD(wParam)) {
        case IDOK:
          if (state) Choose(dialog, *state);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case kNewFolderId:
          if (state) MakeNewFolder(dialog, *state);
          return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

void BuildTemplate(WTL::CMemDlgTemplate& dialogTemplate, const BROWSEINFOW& info) {
  const DWORD child = WS_CHILD | WS_VISIBLE;
  dialogTemplate.Create(false, u"フォルダーの参照", 0, 0, 250, 218,
                        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, u"MS Shell Dlg", 9);
  dialogTemplate.AddStdControl(WTL::CMemDlgTemplate::CTRL_STATIC, kDescriptionId, 7, 7, 236, 24, child, 0,
                               info.lpszTitle ? info.lpszTitle : u"");
  // The tree is the first stop of the Tab key, so that the arrow keys walk it at once.
  dialogTemplate.AddControl(WC_TREEVIEWW, kTreeId, 7, 34, 236, 152,
                            child | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                TVS_SHOWSELALWAYS,
                            0, u"");
  if ((info.ulFlags & BIF_NEWDIALOGSTYLE) && !(info.ulFlags & BIF_NONEWFOLDERBUTTON))
    dialogTemplate.AddStdControl(WTL::CMemDlgTemplate::CTRL_BUTTON, kNewFolderId, 7, 196, 100, 14,
                                 child | WS_TABSTOP | BS_PUSHBUTTON, 0, u"新しいフォルダーの作成(&M)");
  dialogTemplate.AddStdControl(WTL::CMemDlgTemplate::CTRL_BUTTON, IDOK, 139, 196, 50, 14,
                               child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK");
  dialogTemplate.AddStdControl(WTL::CMemDlgTemplate::CTRL_BUTTON, IDCANCEL, 193, 196, 50, 14,
                               child | WS_TABSTOP | BS_PUSHBUTTON, 0, u"キャンセル");
}

}  // namespace

PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW info) {
  if (!info) return nullptr;
  BrowserState state;
  state.info = info;
  if (info->pidlRoot) {
    WCHAR root[kMaxPath] = {};
    if (!SHGetPathFromIDListW(info->pidlRoot, root)) return nullptr;
    state.rootPath = root;
  }
  WTL::CMemDlgTemplate dialogTemplate;
  BuildTemplate(dialogTemplate, *info);
  const INT_PTR answer = DialogBoxIndirectParamW(nullptr, dialogTemplate.GetTemplatePtr(), info->hwndOwner,
                                                 &FolderBrowserProc, reinterpret_cast<LPARAM>(&state));
  if (answer != IDOK || state.chosenPath.empty()) return nullptr;
  if (info->pszDisplayName) {
    const std::u16string name = state.chosenName.substr(0, kMaxPath - 1);
    tw::shell::CopyOut(name, info->pszDisplayName, kMaxPath);
  }
  return tw::shell::MakeIdList(state.chosenPath);
}
