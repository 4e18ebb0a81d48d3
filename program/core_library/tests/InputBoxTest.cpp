#include <gtest/gtest.h>

#include "core_library/InputBox.h"
#include "core_library/TimedMessageBox.h"
#include "platform/testing/ScriptedBoxes.h"

namespace {

class InputBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = CreateWindowExW(0, u"STATIC", u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 600, 400, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
  }
  void TearDown() override { DestroyWindow(owner_); }

  tw::testing::ScriptedBoxes boxes_;
  HWND owner_ = nullptr;
};

// The dialog and control rectangles, read back from the built template.
struct Rect {
  short x, y, cx, cy;
  bool operator==(const Rect& o) const { return x == o.x && y == o.y && cx == o.cx && cy == o.cy; }
};

std::vector<std::pair<DWORD, Rect>> ControlsOf(const WTL::CMemDlgTemplate& built, Rect* dialog, DWORD* style) {
  auto* base = reinterpret_cast<const BYTE*>(const_cast<WTL::CMemDlgTemplate&>(built).GetTemplatePtr());
  auto* head = reinterpret_cast<const DLGTEMPLATE*>(base);
  *dialog = {head->x, head->y, head->cx, head->cy};
  *style = head->style;
  std::vector<std::pair<DWORD, Rect>> controls;
  // Skip menu, class, caption, then the font fields, to reach the first item.
  const BYTE* p = base + sizeof(DLGTEMPLATE);
  auto skipStringOrId = [&p] {
    const WORD first = *reinterpret_cast<const WORD*>(p);
    if (first == 0xFFFF) {
      p += 4;
      return;
    }
    while (*reinterpret_cast<const WORD*>(p)) p += 2;
    p += 2;
  };
  auto align = [&p, base] { p = base + ((p - base + 3) & ~std::ptrdiff_t(3)); };
  skipStringOrId();
  skipStringOrId();
  skipStringOrId();
  p += 2;  // point size
  skipStringOrId();
  for (WORD i = 0; i < head->cdit; ++i) {
    align();
    auto* item = reinterpret_cast<const DLGITEMTEMPLATE*>(p);
    controls.push_back({item->id, {item->x, item->y, item->cx, item->cy}});
    p += sizeof(DLGITEMTEMPLATE);
    skipStringOrId();
    skipStringOrId();
    const WORD extra = *reinterpret_cast<const WORD*>(p);
    p += 2 + extra;
  }
  return controls;
}

TEST(InputBoxTemplateTest, LayoutModesPlaceTheDialogAndItsFiveControls) {
  struct Case {
    int mode;
    Rect dialog;
    Rect message, edit, check, ok, cancel;
  };
  const Case cases[] = {
      {0, {0, 0, 187, 89}, {7, 7, 173, 27}, {7, 36, 173, 14}, {7, 54, 173, 10}, {58, 67, 59, 17}, {122, 67, 59, 17}},
      {1, {0, 0, 143, 59}, {5, 8, 62, 12}, {72, 7, 66, 13}, {7, 54, 173, 10}, {17, 37, 59, 17}, {80, 37, 59, 17}},
      {3, {0, 0, 143, 59}, {5, 8, 62, 12}, {72, 7, 66, 13}, {7, 54, 173, 10}, {17, 37, 59, 17}, {80, 37, 59, 17}},
      {2, {0, 0, 187, 101}, {7, 7, 173, 53}, {7, 60, 173, 14}, {7, 66, 173, 10}, {58, 79, 59, 17}, {122, 79, 59, 17}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    InputBox box;
    box.SetInputMode(c.mode);
    Rect dialog{};
    DWORD style = 0;
    auto controls = ControlsOf(box.BuildTemplate(), &dialog, &style);
    EXPECT_EQ(style, 0x80C800C8u);
    EXPECT_TRUE(dialog == c.dialog);
    ASSERT_EQ(controls.size(), 5u);
    const std::pair<DWORD, Rect> expected[] = {
        {1001, c.message}, {1002, c.edit}, {1003, c.check}, {1, c.ok}, {2, c.cancel}};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(controls[i].first, expected[i].first);
      EXPECT_TRUE(controls[i].second == expected[i].second) << "control " << expected[i].first;
    }
  }
}

TEST_F(InputBoxTest, OkReturnsTheTypedTextAndTheCheckState) {
  InputBox box;
  box.SetCaption(u"Folder");
  box.SetMessage(u"Name:");
  box.SetInput(true, u"old", false, false);
  box.SetCheckBox(true, u"Don't ask again", false);
  box.SetButtonTexts(u"Create", nullptr);
  std::u16string okText, cancelText;
  boxes_.Do([&](const tw::ModalBoxInfo& info) {
    okText = GetWindowTextString(GetDlgItem(info.box, IDOK));
    cancelText = GetWindowTextString(GetDlgItem(info.box, IDCANCEL));
    SetDlgItemTextW(info.box, InputBox::kEditId, u"new");
    SendMessageW(GetDlgItem(info.box, InputBox::kCheckBoxId), BM_SETCHECK, BST_CHECKED, 0);
    PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(box.DoModal(owner_), IDOK);
  EXPECT_EQ(box.GetInputText(), u"new");
  EXPECT_TRUE(box.IsChecked());
  EXPECT_EQ(okText, u"Create");
  EXPECT_EQ(cancelText, u"");
  // The first service lookup of the process may have shown its own box before this one.
  ASSERT_FALSE(boxes_.shown().empty());
  EXPECT_EQ(boxes_.shown().back().caption, u"Folder");
}

TEST_F(InputBoxTest, CancelKeepsTheDefaultTextAndCheckState) {
  InputBox box;
  box.SetInput(true, u"default", false, false);
  box.SetCheckBox(true, u"remember", true);
  boxes_.Do([](const tw::ModalBoxInfo& info) {
    SetDlgItemTextW(info.box, InputBox::kEditId, u"typed");
    SendMessageW(GetDlgItem(info.box, InputBox::kCheckBoxId), BM_SETCHECK, BST_UNCHECKED, 0);
    PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  EXPECT_EQ(box.DoModal(owner_), IDCANCEL);
  EXPECT_EQ(box.GetInputText(), u"default");
  EXPECT_TRUE(box.IsChecked());
}

TEST_F(InputBoxTest, DisallowingEmptyInputEnablesOkOnlyWhileTheFieldHoldsText) {
  InputBox box;
  box.SetInput(true, u"", false, false);
  box.SetAllowEmpty(false);
  bool atStart = true, afterTyping = false, afterClearing = true;
  boxes_.Do([&](const tw::ModalBoxInfo& info) {
    const HWND ok = GetDlgItem(info.box, IDOK);
    atStart = IsWindowEnabled(ok);
    SetDlgItemTextW(info.box, InputBox::kEditId, u"a");
    afterTyping = IsWindowEnabled(ok);
    SetDlgItemTextW(info.box, InputBox::kEditId, u"");
    afterClearing = IsWindowEnabled(ok);
    // Enter in the empty field cannot confirm it either.
    PostMessageW(GetDlgItem(info.box, InputBox::kEditId), WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  EXPECT_EQ(box.DoModal(owner_), IDCANCEL);
  EXPECT_FALSE(atStart);
  EXPECT_TRUE(afterTyping);
  EXPECT_FALSE(afterClearing);
}

TEST_F(InputBoxTest, HiddenFieldAndCheckBoxAndAnExplicitPosition) {
  InputBox box;
  box.SetCheckBox(false, nullptr, true);
  box.SetPosition(100, 200);
  bool editVisible = true, editEnabled = true, checkVisible = true;
  RECT placed{};
  boxes_.Do([&](const tw::ModalBoxInfo& info) {
    editVisible = IsWindowVisible(GetDlgItem(info.box, InputBox::kEditId));
    editEnabled = IsWindowEnabled(GetDlgItem(info.box, InputBox::kEditId));
    checkVisible = IsWindowVisible(GetDlgItem(info.box, InputBox::kCheckBoxId));
    GetWindowRect(info.box, &placed);
    PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(box.DoModal(owner_), IDOK);
  EXPECT_FALSE(editVisible);
  EXPECT_FALSE(editEnabled);
  EXPECT_FALSE(checkVisible);
  EXPECT_EQ(placed.left, 100);
  EXPECT_EQ(placed.top, 200);
  EXPECT_TRUE(box.IsChecked());
}

}  // namespace

namespace {

TEST_F(InputBoxTest, NumbersOnlyAndPasswordFieldsTakeTheirStyles) {
  struct Case {
    bool numbersOnly, password;
    const char16_t* typed;
    const char16_t* result;
  };
  const Case cases[] = {{false, false, u"3a", u"123a"}, {true, false, u"3a", u"123"}, {true, true, u"x4", u"124"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.numbersOnly << c.password);
    InputBox box;
    box.SetInput(true, u"12", c.numbersOnly, c.password);
    LONG style = 0;
    LRESULT passwordChar = -1;
    boxes_.Do([&](const tw::ModalBoxInfo& info) {
      const HWND edit = GetDlgItem(info.box, InputBox::kEditId);
      style = GetWindowLongW(edit, GWL_STYLE);
      passwordChar = SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0);
      SendMessageW(edit, EM_SETSEL, 2, 2);
      for (const char16_t* t = c.typed; *t; ++t) SendMessageW(edit, WM_CHAR, *t, 0);
      PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(box.DoModal(owner_), IDOK);
    EXPECT_EQ((style & ES_NUMBER) != 0, c.numbersOnly);
    EXPECT_EQ(passwordChar, c.password ? u'*' : 0);
    EXPECT_EQ(box.GetInputText(), c.result);
  }
}

}  // namespace
