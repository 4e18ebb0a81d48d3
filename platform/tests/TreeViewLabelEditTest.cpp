// A tree item's label edited in place, as an editor renames a folder: the parent may refuse the
// start, Enter and the loss of the keyboard end it with the typed text, Escape without, and the
// item takes the text only when the parent keeps it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/testing/TestWindow.h"
#include "platform/user/edit_listbox.h"

namespace {

class TreeViewLabelEditTest : public ::testing::Test {
 protected:
  LRESULT Parent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
      const auto* info = reinterpret_cast<const NMTVDISPINFOW*>(lParam);
      if (info->hdr.code == TVN_BEGINLABELEDITW) {
        begun.push_back(info->item.pszText ? info->item.pszText : u"");
        return refuse;
      }
      if (info->hdr.code == TVN_ENDLABELEDITW) {
        ended.push_back(info->item.pszText ? std::u16string(info->item.pszText) : u"<cancelled>");
        return keep;
      }
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  HTREEITEM Add(const char16_t* text) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<LPWSTR>(text);
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  }
  std::u16string Text(HTREEITEM item) {
    char16_t buffer[64] = {};
    TVITEMW read{};
    read.mask = TVIF_TEXT | TVIF_HANDLE;
    read.hItem = item;
    read.pszText = buffer;
    read.cchTextMax = 64;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read));
    return buffer;
  }
  HWND Edit(HTREEITEM item) { return reinterpret_cast<HWND>(SendMessageW(tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item))); }

  tw::testing::TestWindow window_{[this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return Parent(w, m, wp, lp); },
                                  tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 320, 240}};
  HWND tree = CreateWindowExW(0, WC_TREEVIEWW, nullptr, WS_CHILD | WS_VISIBLE | TVS_EDITLABELS, 0, 0, 300, 200, window_, nullptr,
                              nullptr, nullptr);
  LRESULT refuse = FALSE, keep = TRUE;
  std::vector<std::u16string> begun, ended;
};

TEST_F(TreeViewLabelEditTest, EnterKeepsTheTypedTextWhenTheParentTakesItAndEscapeDropsIt) {
  HTREEITEM work = Add(u"Work");
  HWND editor = Edit(work);
  ASSERT_TRUE(editor);
  EXPECT_EQ(SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0), reinterpret_cast<LRESULT>(editor));
  EXPECT_EQ(GetFocus(), editor);
  char16_t shown[32] = {};
  GetWindowTextW(editor, shown, 32);
  EXPECT_EQ(std::u16string(shown), u"Work");
  SetWindowTextW(editor, u"Jobs");
  SendMessageW(editor, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_FALSE(IsWindow(editor));
  EXPECT_EQ(SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0), 0);
  EXPECT_EQ(Text(work), u"Jobs");

  editor = Edit(work);
  SetWindowTextW(editor, u"Dropped");
  SendMessageW(editor, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(Text(work), u"Jobs");
  // A parent that does not keep the text leaves the label as it was.
  keep = FALSE;
  editor = Edit(work);
  SetWindowTextW(editor, u"Refused");
  SetFocus(tree);  // the keyboard leaves the editor, which ends it with its text
  EXPECT_FALSE(IsWindow(editor));
  EXPECT_EQ(Text(work), u"Jobs");
  EXPECT_EQ(begun, (std::vector<std::u16string>{u"Work", u"Jobs", u"Jobs"}));
  EXPECT_EQ(ended, (std::vector<std::u16string>{u"Jobs", u"<cancelled>", u"Refused"}));
}

TEST_F(TreeViewLabelEditTest, AParentThatRefusesTheStartGetsNoEditor) {
  HTREEITEM root = Add(u"Root");
  refuse = TRUE;
  EXPECT_FALSE(Edit(root));
  EXPECT_TRUE(ended.empty());
  EXPECT_FALSE(Edit(reinterpret_cast<HTREEITEM>(0x7777)));  // no such item
  EXPECT_EQ(begun.size(), 1u);
}

}  // namespace
