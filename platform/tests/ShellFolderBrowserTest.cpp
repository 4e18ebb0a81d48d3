// The folder browser as a user meets it: the arrow keys walk and open the folder tree (hidden
// folders and files stay out), the new-folder button makes numbered folders in the selected
// one, and Escape or a headless run cancels with nothing chosen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/commctrl.h"
#include "platform/shell.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;
using tw::testing::PressKey;
using tw::testing::ScopedPlatformRoot;
using tw::testing::ScriptedBoxes;

constexpr int kTreeId = 0x3741;
constexpr int kDescriptionId = 0x3742;
constexpr int kNewFolderId = 0x3746;

fs::path Native(const std::u16string& path) { return fs::path(tw::Utf16ToUtf8(path)); }

// Hands what the user gave to the dialog, as its modal loop would, so that each step's effect
// can be read before the next.
void Deliver(HWND box) {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (!IsDialogMessageW(box, &m)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
}

HTREEITEM Item(HWND tree, UINT code, HTREEITEM from = nullptr) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(from)));
}

std::u16string TextOf(HWND tree, HTREEITEM item) {
  WCHAR text[MAX_PATH] = {};
  TVITEMW query{};
  query.mask = TVIF_TEXT | TVIF_HANDLE;
  query.hItem = item;
  query.pszText = text;
  query.cchTextMax = MAX_PATH;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
  return text;
}

std::vector<std::u16string> ChildTexts(HWND tree, HTREEITEM parent) {
  std::vector<std::u16string> texts;
  for (HTREEITEM c = Item(tree, TVGN_CHILD, parent); c; c = Item(tree, TVGN_NEXT, c)) texts.push_back(TextOf(tree, c));
  return texts;
}

std::u16string Caret(HWND box) {
  HWND tree = GetDlgItem(box, kTreeId);
  return TextOf(tree, Item(tree, TVGN_CARET));
}

struct Browse {
  explicit Browse(UINT flags) {
    info.hwndOwner = nullptr;
    info.pszDisplayName = name;
    info.lpszTitle = u"Export the bookmarks.\nLabels are not exported.";
    info.ulFlags = flags;
  }
  // The chosen folder, empty for none.
  std::u16string Run() {
    PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
    if (!list) return {};
    WCHAR path[MAX_PATH] = {};
    EXPECT_TRUE(SHGetPathFromIDListW(list, path));
    ILFree(list);
    return path;
  }
  WCHAR name[MAX_PATH] = u"untouched";
  BROWSEINFOW info{};
};

constexpr UINT kExportFlags = BIF_RETURNONLYFSDIRS | BIF_VALIDATE | BIF_NEWDIALOGSTYLE | BIF_UAHINT;

TEST(FolderBrowser, ArrowKeysWalkAndOpenTheTreeAndEnterChoosesTheFolder) {
  ScopedPlatformRoot root;
  const fs::path documents = Native(tw::SpecialFolderPath(CSIDL_PERSONAL));
  fs::create_directories(documents / "alpha" / "beta");
  fs::create_directories(documents / "gamma");
  fs::create_directories(documents / ".cache");
  std::ofstream(documents / "notes.txt") << "not a folder";

  ScriptedBoxes boxes;
  std::u16string description;
  std::vector<std::u16string> roots, inDocuments, inAlpha, caretAfter;
  bool newFolderButton = false;
  boxes.Do([&](const tw::ModalBoxInfo& shown) {
    HWND box = shown.box, tree = GetDlgItem(box, kTreeId);
    WCHAR text[256] = {};
    GetDlgItemTextW(box, kDescriptionId, text, 256);
    description = text;
    newFolderButton = GetDlgItem(box, kNewFolderId) != nullptr;
    roots = ChildTexts(tree, nullptr);
    caretAfter.push_back(Caret(box));
    for (UINT key : {VK_DOWN, VK_RIGHT, VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN, VK_UP, VK_LEFT, VK_DOWN, VK_DOWN}) {
      PressKey(key);
      Deliver(box);
      caretAfter.push_back(Caret(box));
    }
    inDocuments = ChildTexts(tree, Item(tree, TVGN_NEXT, Item(tree, TVGN_ROOT)));
    inAlpha = ChildTexts(tree, Item(tree, TVGN_CHILD, Item(tree, TVGN_NEXT, Item(tree, TVGN_ROOT))));
    PressKey(VK_RETURN);
  });
  Browse browse(kExportFlags);
  EXPECT_EQ(browse.Run(), tw::SpecialFolderPath(CSIDL_PERSONAL) + u"/gamma");
  EXPECT_EQ(std::u16string(browse.name), u"gamma");

  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(description, u"Export the bookmarks.\nLabels are not exported.");
  EXPECT_TRUE(newFolderButton);
  ASSERT_EQ(roots.size(), 4u);
  EXPECT_EQ(roots[0], u"デスクトップ");
  EXPECT_EQ(roots[1], u"ドキュメント");
  EXPECT_EQ(roots[3], u"/");
  EXPECT_EQ(inDocuments, (std::vector<std::u16string>{u"alpha", u"gamma"}));
  EXPECT_EQ(inAlpha, (std::vector<std::u16string>{u"beta"}));
  // Start, Down, Right (opens), Down, Right (opens), Down, Down, Up, Left (to the parent), Down, Down.
  EXPECT_EQ(caretAfter, (std::vector<std::u16string>{u"デスクトップ", u"ドキュメント", u"ドキュメント", u"alpha", u"alpha",
                                                     u"beta", u"gamma", u"beta", u"alpha", u"beta", u"gamma"}));
}

TEST(FolderBrowser, TheNewFolderButtonMakesNumberedFoldersInTheSelectedOne) {
  ScopedPlatformRoot root;
  const fs::path desktop = Native(tw::SpecialFolderPath(CSIDL_DESKTOPDIRECTORY));
  fs::create_directories(desktop / "old");
  ScriptedBoxes boxes;
  std::vector<std::u16string> inDesktop;
  std::u16string caret;
  boxes.Do([&](const tw::ModalBoxInfo& shown) {
    HWND box = shown.box, tree = GetDlgItem(box, kTreeId);
    for (int i = 0; i < 2; ++i) {
      // Back on the desktop, the folder the new ones go into.
      if (i == 1) {
        PressKey(VK_LEFT);
        Deliver(box);
      }
      SendMessageW(GetDlgItem(box, kNewFolderId), BM_CLICK, 0, 0);
      Deliver(box);
    }
    inDesktop = ChildTexts(tree, Item(tree, TVGN_ROOT));
    caret = Caret(box);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
  });
  Browse browse(kExportFlags);
  const std::u16string chosen = browse.Run();
  EXPECT_EQ(chosen, tw::SpecialFolderPath(CSIDL_DESKTOPDIRECTORY) + u"/新しいフォルダー (2)");
  EXPECT_TRUE(fs::is_directory(desktop / "新しいフォルダー"));
  EXPECT_TRUE(fs::is_directory(desktop / "新しいフォルダー (2)"));
  EXPECT_EQ(caret, u"新しいフォルダー (2)");
  EXPECT_EQ(inDesktop, (std::vector<std::u16string>{u"old", u"新しいフォルダー", u"新しいフォルダー (2)"}));
}

TEST(FolderBrowser, EscapeAndAHeadlessRunCancelWithNothingChosen) {
  ScopedPlatformRoot root;
  {
    ScriptedBoxes boxes;
    boxes.Do([](const tw::ModalBoxInfo&) { PressKey(VK_ESCAPE); });
    Browse browse(kExportFlags);
    EXPECT_EQ(browse.Run(), u"");
    EXPECT_EQ(std::u16string(browse.name), u"untouched");
    EXPECT_EQ(boxes.shown().size(), 1u);
  }
  // Nobody at a display and no script: the dialog cannot wait for anyone.
  Browse browse(kExportFlags | BIF_NONEWFOLDERBUTTON);
  EXPECT_EQ(browse.Run(), u"");
}

}  // namespace
