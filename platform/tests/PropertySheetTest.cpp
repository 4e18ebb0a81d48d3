// The property sheet and its tab control: pages made only when first shown, the PSN_ notices in
// their order (leaving, applying, cancelling), pages holding the sheet on themselves, and the
// tab control's items, choice and display area.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/atl/dialog.h"
#include "platform/commctrl/propsheet.h"
#include "platform/commctrl/tab.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"
#include "platform/user.h"

namespace {

// What the pages heard: (page, notice), with WM_INITDIALOG as code 0.
std::vector<std::pair<int, UINT>> g_heard;
// The answers pages give to notices; 0 when not listed.
std::map<std::pair<int, UINT>, LRESULT> g_answers;
// The lParam of each PSN_APPLY in order of arrival: the tests expect TRUE when OK was pressed and
// FALSE for the Apply button.
std::vector<LPARAM> g_applyFlags;

// One procedure serves the three pages. A page learns its index from its own record at
// WM_INITDIALOG and keeps it in DWLP_USER, where later notices find it again.
INT_PTR PageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    SetWindowLongPtrW(page, DWLP_USER, record->lParam);
    g_heard.emplace_back(int(record->lParam), 0u);
    return TRUE;
  }
  if (message != WM_NOTIFY) return FALSE;
  const int index = int(GetWindowLongPtrW(page, DWLP_USER));
  const auto* notice = reinterpret_cast<const PSHNOTIFY*>(lParam);
  g_heard.emplace_back(index, notice->hdr.code);
  if (notice->hdr.code == PSN_APPLY) g_applyFlags.push_back(notice->lParam);
  const auto it = g_answers.find({index, notice->hdr.code});
  // A dialog procedure's return value just says that the message was handled; the answer itself
  // goes through DWLP_MSGRESULT. Zero is stored as well, so that the answer to an earlier notice
  // does not linger.
  SetWindowLongPtrW(page, DWLP_MSGRESULT, it == g_answers.end() ? 0 : it->second);
  return TRUE;
}

// Holds a sheet of three pages built from in-memory templates. PropertySheetW is modal and returns
// when the sheet closes, so a test first hands boxes_ a script that works the open sheet and
// closes it, then calls PropertySheetW. Scripts record what they see in locals, which are checked
// after the call.
class PropertySheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The page procedure is a plain function and reports through globals, which outlive a test and
    // must start empty.
    g_heard.clear();
    g_answers.clear();
    g_applyFlags.clear();
    for (int i = 0; i < 3; ++i) {
      // The widths differ, 200, 210 and 220, so the pages are not of one size.
      templates_[i].Create(false, u"", 0, 0, short(200 + 10 * i), 100, WS_CHILD | DS_SETFONT, 0,
                           u"MS Shell Dlg", 8);
      templates_[i].AddStdControl(WTL::CMemDlgTemplate::CTRL_EDIT, 100, 5, 5, 80, 12,
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, u"");
    }
    for (int i = 0; i < 3; ++i) {
      PROPSHEETPAGEW& page = pages_[i];
      page = {};
      page.dwSize = sizeof page;
      page.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
      // Taken once the edit control has been added, so the pointer covers the finished template.
      // The memory belongs to templates_, which must outlive the sheet.
      page.pResource = templates_[i].GetTemplatePtr();
      page.pszTitle = titles_[i];
      page.pfnDlgProc = &PageProc;
      page.lParam = i;
    }
    header_.dwSize = sizeof header_;
    // This flag says that ppsp points to an array of page records and not of page handles.
    header_.dwFlags = PSH_PROPSHEETPAGE;
    header_.hwndParent = owner_.hwnd();
    header_.pszCaption = u"Sheet";
    header_.nPages = 3;
    header_.ppsp = pages_;
  }

  static HWND Sheet(const tw::ModalBoxInfo& info) { return info.box; }
  // Answers null for a page that has not been made yet, which the tests use to see which pages
  // exist.
  static HWND PageOf(HWND sheet, int index) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, WPARAM(index), 0));
  }
  // A click on the tab, where a user clicks.
  static void ClickTab(HWND sheet, int index) {
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    RECT r{};
    SendMessageW(tab, TCM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
    // SendMessageW returns after the click has been handled, so a script can check its effect on
    // the next line. The middle of the tab keeps the point clear of its borders.
    SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
  static void Press(HWND sheet, int id) { SendMessageW(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

  // Members are destroyed in reverse order, so declaring the root first keeps it in place until
  // the scripted boxes and the owner window are gone.
  tw::testing::ScopedPlatformRoot root_;
  tw::testing::ScriptedBoxes boxes_;
  tw::testing::TestWindow owner_{tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 800, 600}};
  WTL::CMemDlgTemplate templates_[3];
  const char16_t* titles_[3] = {u"First", u"Second", u"Third"};
  PROPSHEETPAGEW pages_[3]{};
  PROPSHEETHEADERW header_{};
};

using Heard = std::vector<std::pair<int, UINT>>;
constexpr UINT kInit = 0;

TEST_F(PropertySheetTest, PagesAreMadeWhenFirstShownAndOkAppliesOnlyThose) {
  header_.nStartPage = 1;
  header_.dwFlags |= PSH_USECALLBACK;
  // A lambda that captures nothing converts to the plain function pointer pfnCallback needs, and
  // such a lambda can still reach a static. It is reset by hand because a static keeps its value
  // if the test is run again.
  static HWND initialised = nullptr;
  initialised = nullptr;
  header_.pfnCallback = [](HWND sheet, UINT message, LPARAM) {
    if (message == PSCB_INITIALIZED) initialised = sheet;
    return 0;
  };
  bool onlyStartMade = false, placedInTabs = false, secondHidden = false;
  std::u16string caption, secondTitle;
  boxes_.Do([&](const tw::ModalBoxInfo& info) {
    HWND sheet = Sheet(info);
    caption = info.caption;
    // Starting on page 1 must make that page alone; its neighbours still have no window.
    onlyStartMade = !PageOf(sheet, 0) && PageOf(sheet, 1) && !PageOf(sheet, 2) &&
                    reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) == PageOf(sheet, 1);
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    WCHAR text[32]{};
    TCITEMW item{TCIF_TEXT, 0, 0, text, 32, 0, 0};
    SendMessageW(tab, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
    secondTitle = text;
    // The page lies inside the tab control, under the row of tabs.
    RECT page{}, tabs{};
    GetWindowRect(PageOf(sheet, 1), &page);
    GetWindowRect(tab, &tabs);
    // The 10 pixels stand for a least height of the row of tabs, so a page laid over that row
    // fails here.
    placedInTabs = page.left > tabs.left && page.top > tabs.top + 10 && page.right < tabs.right;
    ClickTab(sheet, 2);
    secondHidden = !IsWindowVisible(PageOf(sheet, 1)) && IsWindowVisible(PageOf(sheet, 2));
    Press(sheet, IDOK);
  });
  EXPECT_EQ(PropertySheetW(&header_), 1);
  EXPECT_EQ(caption, u"Sheet");
  EXPECT_EQ(secondTitle, u"Second");
  EXPECT_NE(initialised, nullptr);
  EXPECT_TRUE(onlyStartMade);
  EXPECT_TRUE(placedInTabs);
  EXPECT_TRUE(secondHidden);
  // Page 1 agrees to be left before page 2 is made. OK then asks the current page, 2, whether it
  // can be left, and applies the made pages in page order, not in the order of visits. Page 0 was
  // never shown and hears nothing.
  EXPECT_EQ(g_heard, (Heard{{1, kInit},
                            {1, PSN_SETACTIVE},
                            {1, PSN_KILLACTIVE},
                            {2, kInit},
                            {2, PSN_SETACTIVE},
                            {2, PSN_KILLACTIVE},
                            {1, PSN_APPLY},
                            {2, PSN_APPLY}}));
  EXPECT_EQ(g_applyFlags, (std::vector<LPARAM>{TRUE, TRUE}));
}

TEST_F(PropertySheetTest, CancelResetsTheMadePagesAndSavesNothingUnlessAPageHoldsIt) {
  // TRUE as the answer to PSN_QUERYCANCEL refuses the cancel.
  g_answers[{0, PSN_QUERYCANCEL}] = TRUE;
  bool stayedOpen = false;
  boxes_.Do([&](const tw::ModalBoxInfo& info) {
    HWND sheet = Sheet(info);
    Press(sheet, IDCANCEL);  // the page keeps the sheet
    stayedOpen = IsWindowVisible(sheet) && g_heard.back() == std::make_pair(0, UINT(PSN_QUERYCANCEL));
    // With no answer listed, PageProc gives 0, so the second Cancel goes through and the modal
    // call can return.
    g_answers.clear();
    Press(sheet, IDCANCEL);
  });
  EXPECT_EQ(PropertySheetW(&header_), 0);
  EXPECT_TRUE(stayedOpen);
  // The refused attempt leaves no PSN_RESET behind; that notice comes once, after the cancel has
  // been allowed.
  EXPECT_EQ(g_heard, (Heard{{0, kInit}, {0, PSN_SETACTIVE}, {0, PSN_QUERYCANCEL}, {0, PSN_QUERYCANCEL}, {0, PSN_RESET}}));
}

TEST_F(PropertySheetTest, APageThatIsNotValidHoldsTheSheetOnItself) {
  g_answers[{0, PSN_KILLACTIVE}] = TRUE;
  g_answers[{1, PSN_APPLY}] = PSNRET_INVALID;
  // The starting values differ from the expected ones, so a script that never ran fails the
  // checks.
  int heldOnFirst = -1, backOnSecond = -1, stillOpen = 0;
  boxes_.Do([&](const tw::ModalBoxInfo& info) {
    HWND sheet = Sheet(info);
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    ClickTab(sheet, 1);  // the first page will not be left
    // The refusal comes before anything else happens: the choice stays on the first tab and page 1
    // is not even made.
    heldOnFirst = int(SendMessageW(tab, TCM_GETCURSEL, 0, 0)) == 0 && !PageOf(sheet, 1);
    g_answers.erase({0, PSN_KILLACTIVE});
    ClickTab(sheet, 1);
    // Going back to the first page means that the refusing page is not the current one when OK is
    // pressed, so the sheet has to change pages to show it.
    ClickTab(sheet, 0);
    Press(sheet, IDOK);  // the second page refuses its values: the sheet goes back to it
    backOnSecond = int(SendMessageW(tab, TCM_GETCURSEL, 0, 0)) == 1 &&
                   reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) == PageOf(sheet, 1);
    stillOpen = IsWindowVisible(sheet);
    // Dropping the refusal lets the next OK close the sheet; otherwise it would stay open.
    g_answers.clear();
    Press(sheet, IDOK);
  });
  EXPECT_EQ(PropertySheetW(&header_), 1);
  EXPECT_EQ(heldOnFirst, 1);
  EXPECT_EQ(backOnSecond, 1);
  EXPECT_EQ(stillOpen, 1);
}

TEST_F(PropertySheetTest, ApplyButtonFollowsChangesAndASavedSheetStaysSavedAfterCancel) {
  bool disabledAtFirst = false, enabledByChange = false, disabledAfterApply = false;
  boxes_.Do([&](const tw::ModalBoxInfo& info) {
    HWND sheet = Sheet(info);
    HWND apply = GetDlgItem(sheet, IDC_APPLY_BUTTON);
    disabledAtFirst = IsWindowVisible(apply) && !IsWindowEnabled(apply);
    // A page reports an edit with this message, naming its own window; that is what enables Apply.
    SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(PageOf(sheet, 0)), 0);
    enabledByChange = IsWindowEnabled(apply);
    Press(sheet, IDC_APPLY_BUTTON);
    disabledAfterApply = !IsWindowEnabled(apply) && IsWindowVisible(sheet);
    Press(sheet, IDCANCEL);
  });
  // Cancel closed the sheet, yet the result is 1, because Apply had already saved something.
  EXPECT_EQ(PropertySheetW(&header_), 1);
  EXPECT_TRUE(disabledAtFirst);
  EXPECT_TRUE(enabledByChange);
  EXPECT_TRUE(disabledAfterApply);
  // One entry, from the Apply button: the Cancel that followed applied nothing.
  EXPECT_EQ(g_applyFlags, (std::vector<LPARAM>{FALSE}));

  // Without Apply the button is hidden and OK and Cancel take its place.
  header_.dwFlags |= PSH_NOAPPLYNOW;
  bool hidden = false, cancelAtRight = false;
  boxes_.Do([&](const tw::ModalBoxInfo& info) {
    HWND sheet = Sheet(info);
    RECT apply{}, cancel{};
    GetWindowRect(GetDlgItem(sheet, IDC_APPLY_BUTTON), &apply);
    GetWindowRect(GetDlgItem(sheet, IDCANCEL), &cancel);
    hidden = !IsWindowVisible(GetDlgItem(sheet, IDC_APPLY_BUTTON));
    // A hidden window still has a rectangle, so the place Apply would have taken can be compared
    // with where Cancel now stands.
    cancelAtRight = cancel.left == apply.left;
    Press(sheet, IDCANCEL);
  });
  EXPECT_EQ(PropertySheetW(&header_), 0);
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(cancelAtRight);
}

TEST_F(PropertySheetTest, AHeaderItCannotUseMakesNoSheet) {
  // A copy, so that header_ keeps its valid flags for the last case.
  PROPSHEETHEADERW bad = header_;
  bad.dwFlags = 0;  // pages given as handles
  EXPECT_EQ(PropertySheetW(&bad), -1);
  EXPECT_EQ(PropertySheetW(nullptr), -1);
  // Without PSP_DLGINDIRECT, pResource is taken as a resource name. The header points at pages_,
  // so it sees the change, and one unusable page out of three is enough to refuse the sheet.
  pages_[1].dwFlags = PSP_USETITLE;  // a template by resource name
  EXPECT_EQ(PropertySheetW(&header_), -1);
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST(TabControl, KeepsItsTabsAndAsksBeforeTheUserChangesTheChoice) {
  tw::testing::ScopedPlatformRoot root;
  // The parent may refuse a user's choice.
  std::vector<UINT> notices;
  // The parent's procedure captures this by reference, so the test can change the parent's mind
  // between clicks.
  LRESULT refuse = TRUE;
  tw::testing::TestWindow parent{[&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                   if (m != WM_NOTIFY) return DefWindowProcW(h, m, w, l);
                                   const UINT code = reinterpret_cast<const NMHDR*>(l)->code;
                                   notices.push_back(code);
                                   // A nonzero answer to TCN_SELCHANGING forbids the change; the
                                   // answer to other notices is 0.
                                   return code == TCN_SELCHANGING ? refuse : 0;
                                 },
                                 tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 400, 300}};
  HWND tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE, 10, 10, 300, 200, parent.hwnd(), nullptr,
                             nullptr, nullptr);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), -1);
  for (const char16_t* text : {u"b", u"c", u"a"}) {
    TCITEMW item{TCIF_TEXT | TCIF_PARAM, 0, 0, const_cast<LPWSTR>(text), 0, 0, LPARAM(text[0])};
    // "b" and "c" are appended and "a" goes in front, giving a, b, c. The chosen "b" moves from
    // index 0 to 1.
    const WPARAM at = text[0] == u'a' ? 0 : 9;  // past the end appends
    SendMessageW(tab, TCM_INSERTITEMW, at, reinterpret_cast<LPARAM>(&item));
  }
  EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 3);
  // The first tab inserted was chosen; inserting before it moved it.
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
  WCHAR text[8]{};
  TCITEMW item{TCIF_TEXT | TCIF_PARAM, 0, 0, text, 8, 0, 0};
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(std::u16string(text), u"a");
  EXPECT_EQ(item.lParam, LPARAM(u'a'));
  EXPECT_FALSE(SendMessageW(tab, TCM_GETITEMW, 3, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 2, 0), 1);
  // An index past the last tab is answered with -1 and leaves the choice at 2, as the refused
  // click below confirms.
  EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 5, 0), -1);

  // The display area lies under the tabs; the larger form gives the window rectangle back.
  RECT area{0, 0, 300, 200};
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  EXPECT_GT(area.top, 10);
  EXPECT_GT(area.left, 0);
  // Growing the result of the first call must undo it exactly, so the top returns to 0 and the
  // right edge to 300.
  SendMessageW(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
  EXPECT_EQ(area.top, 0);
  EXPECT_EQ(area.right, 300);

  RECT first{};
  SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  const LPARAM atFirst = MAKELPARAM((first.left + first.right) / 2, (first.top + first.bottom) / 2);
  SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, atFirst);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
  refuse = FALSE;
  SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, atFirst);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  // The arrow key counts as the user's choice too and asks the parent first, moving from tab 0 to
  // 1.
  SendMessageW(tab, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
  // The refused click gives one notice, the accepted click and the key two each. Inserting tabs
  // and TCM_SETCURSEL notify nobody.
  EXPECT_EQ(notices, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGING, TCN_SELCHANGE, TCN_SELCHANGING, TCN_SELCHANGE}));
  DestroyWindow(tab);
}

}  // namespace
