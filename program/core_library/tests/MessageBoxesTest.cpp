#include <gtest/gtest.h>

#include "core_library/MessageBoxes.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/utf16.h"

namespace {

// The build's Core behind the lookups, and a visible owner window for the boxes.
class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first lookup finds Core and says once that it is not beside the program.
    properties_ = ServiceByName<YzIPropertyService>("PropertyService");
    ASSERT_TRUE(properties_);
    properties_->SetValue(u"app.product.name", u"Tarnwick");
    owner_ = CreateWindowExW(0, u"STATIC", u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 600, 400, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
  }
  void TearDown() override { DestroyWindow(owner_); }
  void OwnNextBox() {
    properties_->SetValue(u"app.temp.messagebox-owner", tw::WideFormat(u"%lu", ULONG(ULONG_PTR(owner_))).c_str());
  }
  bool Has(const char16_t* key) {
    StringPtr value;
    return SUCCEEDED(properties_->GetValue(key, value.Put()));
  }

  tw::testing::ScriptedBoxes boxes_;
  ComPtr<YzIPropertyService> properties_;
  HWND owner_ = nullptr;
};

std::u16string ButtonText(HWND box, int id) {
  WCHAR text[128] = {};
  GetWindowTextW(GetDlgItem(box, id), text, 128);
  return text;
}

TEST_F(MessageBoxTest, TheTypesIconBitsBecomeASystemIconUnderTheProductCaption) {
  const std::size_t before = boxes_.shown().size();
  EXPECT_EQ(ShowMessageBox(u"text", MB_OK | MB_ICONWARNING, 0, nullptr, 0, nullptr), IDOK);
  EXPECT_EQ(ShowMessageBox(u"text", MB_OK | MB_ICONERROR, 32516, u"Own caption", 0, nullptr), IDOK);
  auto shown = boxes_.shown();
  ASSERT_EQ(shown.size(), before + 2);
  EXPECT_EQ(shown[before].caption, u"Tarnwick");
  EXPECT_EQ(shown[before].icon, 32515u);
  EXPECT_EQ(shown[before].style & (MB_USERICON | 0xF0), UINT(MB_USERICON));
  EXPECT_EQ(shown[before + 1].caption, u"Own caption");
  EXPECT_EQ(shown[before + 1].icon, 32516u);
}

TEST_F(MessageBoxTest, RequestedCaptionsRelabelTheNextBoxAndAreUsedUp) {
  properties_->SetValue(u"app.msgbox.change", u"true");
  properties_->SetValue(u"app.msgbox.yes", u"Yes, replace every file in the folder");
  properties_->SetValue(u"app.msgbox.no", u"Keep");
  properties_->SetValue(u"app.msgbox.ok", u"not on this box");
  OwnNextBox();
  std::u16string yes, no;
  RECT yesRect{}, noRect{}, boxRect{}, ownerRect{};
  boxes_.Do([&](const tw::ModalBoxInfo& info) {
    yes = ButtonText(info.box, IDYES);
    no = ButtonText(info.box, IDNO);
    GetWindowRect(GetDlgItem(info.box, IDYES), &yesRect);
    GetWindowRect(GetDlgItem(info.box, IDNO), &noRect);
    GetWindowRect(info.box, &boxRect);
    PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
  });
  EXPECT_EQ(ShowMessageBox(u"Replace?", MB_YESNO, 0, nullptr, 0, nullptr), IDNO);
  EXPECT_EQ(yes, u"Yes, replace every file in the folder");
  EXPECT_EQ(no, u"Keep");
  // The long caption's button grew to the left and stays left of its neighbour.
  EXPECT_LE(yesRect.right, noRect.left);
  EXPECT_GT(yesRect.right - yesRect.left, noRect.right - noRect.left);
  EXPECT_GE(yesRect.left, boxRect.left);
  for (const char16_t* key : {u"app.msgbox.change", u"app.msgbox.yes", u"app.msgbox.no", u"app.msgbox.ok",
                              u"app.temp.messagebox-owner"}) {
    EXPECT_FALSE(Has(key)) << tw::Utf16ToUtf8(key);
  }
  // Centred over the owner: the box's middle is the owner's.
  GetWindowRect(owner_, &ownerRect);
  EXPECT_NEAR((boxRect.left + boxRect.right) / 2, (ownerRect.left + ownerRect.right) / 2, 1);
}

TEST_F(MessageBoxTest, UnusedCaptionRequestsAreDiscardedWhenTheBoxReturns) {
  // Captions without the change request relabel nothing, and do not wait for a later box.
  properties_->SetValue(u"app.msgbox.yes", u"Sure");
  OwnNextBox();
  std::u16string yes;
  boxes_.Do([&](const tw::ModalBoxInfo& info) {
    yes = ButtonText(info.box, IDYES);
    PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
  });
  EXPECT_EQ(ShowMessageBox(u"Go?", MB_YESNO, 0, nullptr, 0, nullptr), IDYES);
  EXPECT_NE(yes, u"Sure");
  EXPECT_FALSE(Has(u"app.msgbox.yes"));

  // A request that a minimized owner kept from being applied is used up by that box too.
  properties_->SetValue(u"app.msgbox.change", u"true");
  properties_->SetValue(u"app.msgbox.yes", u"Sure");
  ShowWindow(owner_, SW_MINIMIZE);
  OwnNextBox();
  ShowMessageBox(u"Go?", MB_YESNO, 0, nullptr, 0, nullptr);
  EXPECT_FALSE(Has(u"app.msgbox.change"));
  EXPECT_FALSE(Has(u"app.msgbox.yes"));

  // So the next, unrelated box keeps its own captions.
  ShowWindow(owner_, SW_RESTORE);
  OwnNextBox();
  boxes_.Do([&](const tw::ModalBoxInfo& info) {
    yes = ButtonText(info.box, IDYES);
    PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
  });
  ShowMessageBox(u"Go?", MB_YESNO, 0, nullptr, 0, nullptr);
  EXPECT_NE(yes, u"Sure");

  // An owner that names no window is dropped, and used up all the same.
  properties_->SetValue(u"app.temp.messagebox-owner", u"0");
  ShowMessageBox(u"Go?", MB_OK, 0, nullptr, 0, nullptr);
  EXPECT_FALSE(Has(u"app.temp.messagebox-owner"));
}

TEST_F(MessageBoxTest, ABoxThatCannotShowLeavesNoHookToMoveTheNextWindow) {
  OwnNextBox();
  EXPECT_EQ(ShowMessageBox(u"Broken", 0x0F, 0, nullptr, 0, nullptr), 0);  // no such button set
  // The next window the thread activates is no box: it stays where it was made.
  HWND next = CreateWindowExW(0, u"STATIC", u"next", WS_POPUP, 10, 20, 50, 40, owner_, nullptr, nullptr, nullptr);
  ShowWindow(next, SW_SHOW);
  RECT placed{};
  GetWindowRect(next, &placed);
  EXPECT_EQ(placed.left, 10);
  EXPECT_EQ(placed.top, 20);
  DestroyWindow(next);
}

// The width the caption takes as the button draws it (its font, the mnemonic's "&" hidden),
// with its raised edge and the default button's frame on both sides.
int DrawnCaptionWidth(HWND button) {
  WCHAR text[257] = {};
  const int length = GetWindowTextW(button, text, 257);
  HDC dc = GetDC(button);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(button, WM_GETFONT, 0, 0));
  HGDIOBJ previous = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  RECT measured{};
  DrawTextW(dc, text, length, &measured, DT_SINGLELINE | DT_CALCRECT);
  SelectObject(dc, previous);
  ReleaseDC(button, dc);
  return measured.right - measured.left + 2 * 3;
}

// A sample text narrower than a caption, as a translation can make it (the restore box sizes
// its buttons by "Start blank" and labels one "Restore the tabs"), or an empty one, still
// leaves every caption whole, and the row in order inside the box.
TEST_F(MessageBoxTest, EveryRelabelledButtonShowsItsWholeCaptionWhateverTheSample) {
  const struct {
    const char16_t* sample;  // null: none asked for
    const char16_t* yes;
    const char16_t* no;
  } cases[] = {
      {u"Start blank", u"&Restore the tabs", u"Start &blank"},
      {u"", u"Yes, replace every file in the folder", u"Keep"},
      {nullptr, u"Yes, replace every file in the folder", u"Keep"},
      {u"\u7a7a\u767d\u3067\u8d77\u52d5\u3059\u308b(&B)", u"\u30bf\u30d6\u3092\u5fa9\u5143\u3059\u308b(&R)",
       u"\u7a7a\u767d\u3067\u8d77\u52d5\u3059\u308b(&B)"},
  };
  for (const auto& c : cases) {
    const std::string name = c.sample ? tw::Utf16ToUtf8(c.sample) : "no sample";
    properties_->SetValue(u"app.msgbox.change", u"true");
    if (c.sample) properties_->SetValue(u"app.msgbox.button.size.text", c.sample);
    properties_->SetValue(u"app.msgbox.yes", c.yes);
    properties_->SetValue(u"app.msgbox.no", c.no);
    OwnNextBox();
    RECT yesRect{}, noRect{}, boxRect{};
    int yesNeeds = 0, noNeeds = 0;
    boxes_.Do([&](const tw::ModalBoxInfo& info) {
      GetWindowRect(GetDlgItem(info.box, IDYES), &yesRect);
      GetWindowRect(GetDlgItem(info.box, IDNO), &noRect);
      GetWindowRect(info.box, &boxRect);
      yesNeeds = DrawnCaptionWidth(GetDlgItem(info.box, IDYES));
      noNeeds = DrawnCaptionWidth(GetDlgItem(info.box, IDNO));
      PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
    });
    EXPECT_EQ(ShowMessageBox(u"Restore?", MB_YESNO, 0, nullptr, 0, nullptr), IDNO) << name;
    EXPECT_GE(yesRect.right - yesRect.left, yesNeeds) << name;
    EXPECT_GE(noRect.right - noRect.left, noNeeds) << name;
    EXPECT_LE(yesRect.right, noRect.left) << name;
    EXPECT_GE(yesRect.left, boxRect.left) << name;
    EXPECT_LE(noRect.right, boxRect.right) << name;
    EXPECT_FALSE(Has(u"app.msgbox.button.size.text")) << name;
  }
}

}  // namespace
