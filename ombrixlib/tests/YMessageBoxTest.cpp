#include "ombrixlib/YMessageBox.h"

#include <gtest/gtest.h>

#include "FakeClient.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/testing/FakeWindow.h"
#include "platform/gdi.h"
#include "platform/testing/ScriptedBoxes.h"
#include "ombrixlib/YyxInit.h"
#include "platform/utf16.h"

namespace {

const char16_t* const kRequestKeys[] = {
    u"app.msgbox.change", u"app.msgbox.button.size.text", u"app.msgbox.ok",    u"app.msgbox.cancel",
    u"app.msgbox.abort",  u"app.msgbox.retry",            u"app.msgbox.ignore", u"app.msgbox.yes",
    u"app.msgbox.no",     u"app.msgbox.close",            u"app.msgbox.help",   u"app.msgbox.tryagain",
    u"app.msgbox.continue"};

// The build's Core behind the contract lookup, and a visible owner for the boxes.
class YMessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    properties_ = ServiceByName<YzIPropertyService>("PropertyService");
    ASSERT_TRUE(properties_);
    properties_->SetValue(u"app.product.name", u"Tarnwick");
    owner_ = CreateWindowExW(0, u"STATIC", u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 600, 400, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
    // The library keeps its own copy of the lookup, whose first use says once that Core is not
    // beside the program: let that notice take its default answer before a scripted box.
    YMessageBox(u"warm-up", MB_OK, nullptr, nullptr, 0, nullptr);
  }
  void TearDown() override {
    for (const char16_t* key : kRequestKeys) properties_->RemoveValue(key);
    DestroyWindow(owner_);
  }
  void OwnNextBox() {
    properties_->SetValue(u"app.temp.messagebox-owner", tw::WideFormat(u"%lu", ULONG(ULONG_PTR(owner_))).c_str());
  }
  bool Has(const char16_t* key) {
    StringPtr value;
    return SUCCEEDED(properties_->GetValue(key, value.Put()));
  }
  void ExpectNoRequestLeft() {
    for (const char16_t* key : kRequestKeys) EXPECT_FALSE(Has(key)) << tw::Utf16ToUtf8(key);
  }

  tw::testing::ScriptedBoxes boxes_;  // first, so that Core's one-time notice is answered too
  PropertyServicePtr properties_;
  HWND owner_ = nullptr;
};

// What a user sees of the open box's two buttons.
struct OpenBox {
  std::u16string yes, no;
  RECT yesRect{}, noRect{}, boxRect{};
  int sampleWidth = 0;
};

std::u16string ButtonText(HWND box, int id) {
  WCHAR text[128] = {};
  GetWindowTextW(GetDlgItem(box, id), text, 128);
  return text;
}

void ReadAndPress(OpenBox& seen, const tw::ModalBoxInfo& info, int press, const char16_t* sample = nullptr) {
  seen.yes = ButtonText(info.box, IDYES);
  seen.no = ButtonText(info.box, IDNO);
  GetWindowRect(GetDlgItem(info.box, IDYES), &seen.yesRect);
  GetWindowRect(GetDlgItem(info.box, IDNO), &seen.noRect);
  GetWindowRect(info.box, &seen.boxRect);
  if (sample) {
    HDC dc = GetDC(info.box);
    SIZE size{};
    GetTextExtentPoint32W(dc, sample, static_cast<int>(tw::WideLength(sample)), &size);
    ReleaseDC(info.box, dc);
    seen.sampleWidth = size.cx;
  }
  PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), 0);
}

int Width(const RECT& r) { return r.right - r.left; }

TEST_F(YMessageBoxTest, RequestedCaptionsRelabelAndWidenTheButtonsAndAreUsedUp) {
  properties_->SetValue(u"app.msgbox.change", u"true");
  properties_->SetValue(u"app.msgbox.yes", u"Yes, replace every file in the folder");
  properties_->SetValue(u"app.msgbox.no", u"Keep");
  properties_->SetValue(u"app.msgbox.ok", u"not on this box");
  OwnNextBox();
  OpenBox seen;
  boxes_.Do([&](const tw::ModalBoxInfo& info) { ReadAndPress(seen, info, IDNO); });
  EXPECT_EQ(YMessageBox(u"Replace?", MB_YESNO, nullptr, nullptr, 0, nullptr), IDNO);
  EXPECT_EQ(seen.yes, u"Yes, replace every file in the folder");
  EXPECT_EQ(seen.no, u"Keep");
  // The long caption's button grew to the left, clear of its neighbour and inside the box.
  EXPECT_LE(seen.yesRect.right, seen.noRect.left);
  EXPECT_GT(Width(seen.yesRect), Width(seen.noRect));
  EXPECT_GE(seen.yesRect.left, seen.boxRect.left);
  ExpectNoRequestLeft();
  EXPECT_FALSE(Has(u"app.temp.messagebox-owner"));
  RECT ownerRect{};
  GetWindowRect(owner_, &ownerRect);
  EXPECT_NEAR((seen.boxRect.top + seen.boxRect.bottom) / 2, (ownerRect.top + ownerRect.bottom) / 2, 1);
}

TEST_F(YMessageBoxTest, ASampleTextGivesEveryRelabelledButtonItsWidthAndTheRowEqualMargins) {
  const char16_t* sample = u"A rather long sample caption width";
  properties_->SetValue(u"app.msgbox.change", u"true");
  properties_->SetValue(u"app.msgbox.button.size.text", sample);
  properties_->SetValue(u"app.msgbox.yes", u"Go");
  properties_->SetValue(u"app.msgbox.no", u"Stop");
  OwnNextBox();
  OpenBox seen;
  boxes_.Do([&](const tw::ModalBoxInfo& info) { ReadAndPress(seen, info, IDYES, sample); });
  EXPECT_EQ(YMessageBox(u"Go on?", MB_YESNO, nullptr, nullptr, 0, nullptr), IDYES);
  EXPECT_EQ(seen.yes, u"Go");
  EXPECT_EQ(Width(seen.yesRect), seen.sampleWidth);
  EXPECT_EQ(Width(seen.noRect), seen.sampleWidth);
  EXPECT_LE(seen.yesRect.right, seen.noRect.left);
  // The box grew so that both margins are the same, to the pixel that an odd growth leaves.
  const int left = seen.yesRect.left - seen.boxRect.left;
  const int right = seen.boxRect.right - seen.noRect.right;
  EXPECT_GE(left, 0);
  EXPECT_NEAR(left, right, 1);
  ExpectNoRequestLeft();
}

TEST_F(YMessageBoxTest, TheProductNameCaptionsTheBoxAndTheTypesIconBecomesAUserIcon) {
  const std::size_t before = boxes_.shown().size();
  EXPECT_EQ(YMessageBox(u"Close?", MB_YESNO | MB_ICONQUESTION, nullptr, nullptr, 0, nullptr), IDYES);
  EXPECT_EQ(YMessageBox(u"Note", MB_OK | MB_ICONHAND, IDI_ASTERISK, u"Own caption", 0, nullptr), IDOK);
  EXPECT_EQ(YMessageBox(u"Plain", MB_OK, nullptr, u"", 0, nullptr), IDOK);
  auto shown = boxes_.shown();
  ASSERT_EQ(shown.size(), before + 3);
  EXPECT_EQ(shown[before].caption, u"Tarnwick");
  EXPECT_EQ(shown[before].style & (MB_USERICON | MB_ICONMASK | 0xF), UINT(MB_YESNO | MB_USERICON));
  EXPECT_EQ(shown[before].icon, 32514u);
  EXPECT_EQ(shown[before + 1].caption, u"Own caption");
  EXPECT_EQ(shown[before + 1].icon, 32516u);
  EXPECT_EQ(shown[before + 2].caption, u"Tarnwick");
  EXPECT_EQ(shown[before + 2].icon, 0u);
  EXPECT_EQ(shown[before + 2].style & MB_USERICON, 0u);
}

TEST_F(YMessageBoxTest, AnUnusedRequestIsGoneOnceTheBoxReturnsAndRelabelsNoLaterBox) {
  struct Case {
    const char16_t* change;
    bool minimiseOwner;
  } cases[] = {{u"TRUE", false}, {nullptr, false}, {u"true", true}};
  for (const Case& c : cases) {
    ShowWindow(owner_, c.minimiseOwner ? SW_MINIMIZE : SW_RESTORE);
    if (c.change) properties_->SetValue(u"app.msgbox.change", c.change);
    properties_->SetValue(u"app.msgbox.yes", u"Sure");
    properties_->SetValue(u"app.msgbox.button.size.text", u"wide");
    OwnNextBox();
    OpenBox first;
    boxes_.Do([&](const tw::ModalBoxInfo& info) { ReadAndPress(first, info, IDYES); });
    EXPECT_EQ(YMessageBox(u"Go?", MB_YESNO, nullptr, nullptr, 0, nullptr), IDYES);
    EXPECT_NE(first.yes, u"Sure");
    ExpectNoRequestLeft();

    // The next box, made by someone else, keeps its own captions.
    ShowWindow(owner_, SW_RESTORE);
    properties_->SetValue(u"app.msgbox.change", u"true");
    OwnNextBox();
    OpenBox next;
    boxes_.Do([&](const tw::ModalBoxInfo& info) { ReadAndPress(next, info, IDNO); });
    YMessageBox(u"Again?", MB_YESNO, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(next.yes, first.yes);
    ExpectNoRequestLeft();
  }
}

TEST_F(YMessageBoxTest, TheMainWindowWidgetOwnsTheBoxUnlessAOneShotOwnerIsNamed) {
  HWND main = CreateWindowExW(0, u"STATIC", u"main", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  ASSERT_TRUE(widgets);
  core_library::testing::FakeWindow widget(main, kYzHandleWindow);
  ASSERT_EQ(widgets->Register(u"MainWindow", &widget), S_OK);
  // The host's own idea of its main window does not count: the widget does.
  ombrixlib_test::FakeClient host;
  host.mainWindow = owner_;
  YyxInit(&host, nullptr);
  HWND firstOwner = nullptr, secondOwner = nullptr;
  boxes_.Do([&](const tw::ModalBoxInfo& info) {
    firstOwner = GetWindow(info.box, GW_OWNER);
    PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  YMessageBox(u"Main?", MB_OK, nullptr, nullptr, 0, nullptr);
  OwnNextBox();
  boxes_.Do([&](const tw::ModalBoxInfo& info) {
    secondOwner = GetWindow(info.box, GW_OWNER);
    PostMessageW(info.box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  YMessageBox(u"Named?", MB_OK, nullptr, nullptr, 0, nullptr);
  YyxTerminate();
  widgets->Unregister(u"MainWindow");
  DestroyWindow(main);
  EXPECT_EQ(firstOwner, main);
  EXPECT_EQ(secondOwner, owner_);
}

TEST_F(YMessageBoxTest, ABoxThatCannotShowLeavesNoHookToMoveTheNextWindow) {
  OwnNextBox();
  EXPECT_EQ(YMessageBox(u"Broken", 0x0F, nullptr, nullptr, 0, nullptr), 0);  // no such button set
  // The next window the thread activates is no box: it stays where it was made.
  HWND next = CreateWindowExW(0, u"STATIC", u"next", WS_POPUP, 10, 20, 50, 40, owner_, nullptr, nullptr, nullptr);
  ShowWindow(next, SW_SHOW);
  RECT placed{};
  GetWindowRect(next, &placed);
  EXPECT_EQ(placed.left, 10);
  EXPECT_EQ(placed.top, 20);
  DestroyWindow(next);
}

TEST(YMessageBeepTest, PlaysTheTypesSound) {
  tw::ClearMessageBeeps();
  EXPECT_TRUE(YMessageBeep(MB_ICONQUESTION));
  EXPECT_EQ(tw::MessageBeepsPlayed(), std::vector<UINT>{MB_ICONQUESTION});
}

TEST_F(YMessageBoxTest, AnOwnerThatNamesNoWindowIsDroppedAndUsedUp) {
  for (const char16_t* named : {u"0", u"not a number", u"4000000000"}) {
    properties_->SetValue(u"app.temp.messagebox-owner", named);
    EXPECT_EQ(YMessageBox(u"Go?", MB_OK, nullptr, nullptr, 0, nullptr), IDOK);
    EXPECT_FALSE(Has(u"app.temp.messagebox-owner")) << tw::Utf16ToUtf8(named);
  }
}

}  // namespace
