#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/testing/TestWindow.h"
#include "platform/user.h"
#include "platform/user/edit_listbox.h"
#include "platform/user/imm.h"

namespace {

using tw::testing::TestWindow;

TEST(UserInputContext, EachWindowKeepsItsOwnOpenAndConversionStatus) {
  TestWindow first, second;
  EXPECT_TRUE(WINNLSEnableIME(first, FALSE));
  EXPECT_FALSE(WINNLSEnableIME(first, TRUE));
  EXPECT_TRUE(WINNLSEnableIME(first, TRUE));

  HIMC a = ImmGetContext(first);
  HIMC b = ImmGetContext(second);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  DWORD conversion = 99, sentence = 99;
  ASSERT_TRUE(ImmGetConversionStatus(a, &conversion, &sentence));
  EXPECT_EQ(conversion, IME_CMODE_ALPHANUMERIC);
  EXPECT_EQ(sentence, IME_SMODE_NONE);
  EXPECT_FALSE(ImmGetOpenStatus(a));

  ASSERT_TRUE(ImmSetOpenStatus(a, TRUE));
  ASSERT_TRUE(ImmSetConversionStatus(a, IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE, IME_SMODE_PHRASEPREDICT));
  EXPECT_TRUE(ImmReleaseContext(first, a));
  // The window's context comes back with what was set on it; the other window's is untouched.
  EXPECT_EQ(ImmGetContext(first), a);
  EXPECT_TRUE(ImmGetOpenStatus(a));
  ASSERT_TRUE(ImmGetConversionStatus(a, &conversion, &sentence));
  EXPECT_EQ(conversion, IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE);
  EXPECT_EQ(sentence, IME_SMODE_PHRASEPREDICT);
  EXPECT_FALSE(ImmGetOpenStatus(b));
  EXPECT_FALSE(ImmReleaseContext(first, b));
}

TEST(UserInputContext, ACompositionStringIsReadBackUntilItIsEmptied) {
  TestWindow window;
  HIMC context = ImmGetContext(window);
  ASSERT_TRUE(context);
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0), 0);
  char16_t text[] = u"かな";
  ASSERT_TRUE(ImmSetCompositionStringW(context, SCS_SETSTR, text, 4, nullptr, 0));
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0), 4);
  char16_t read[2] = {};
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, read, 2), -2);  // too small
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, read, 4), 4);
  EXPECT_EQ(std::u16string(read, 2), u"かな");
  ASSERT_TRUE(ImmSetCompositionStringW(context, SCS_SETSTR, nullptr, 0, nullptr, 0));
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0), 0);
  EXPECT_FALSE(ImmSetCompositionStringW(context, 1, text, 4, nullptr, 0));
}

TEST(UserInputContext, NoContextForAWindowThatIsGone) {
  HWND gone;
  {
    TestWindow window;
    gone = window;
    ASSERT_TRUE(ImmGetContext(gone));
  }
  EXPECT_EQ(ImmGetContext(gone), nullptr);
  EXPECT_FALSE(ImmSetOpenStatus(nullptr, TRUE));
}

std::u16string CompositionText(HIMC context, DWORD index) {
  const LONG bytes = ImmGetCompositionStringW(context, index, nullptr, 0);
  if (bytes <= 0) return {};
  std::u16string text(std::size_t(bytes) / 2, u'\0');
  ImmGetCompositionStringW(context, index, text.data(), DWORD(bytes));
  return text;
}

// The input method's messages in the order a window gets them, with what the window reads back
// while it handles each.
TEST(UserInputContext, AReportedCompositionReachesTheWindowAsStartUpdatesAndEnd) {
  struct Seen {
    UINT message;
    LPARAM flags;
    std::u16string composition, result;
    LONG cursor;
  };
  std::vector<Seen> seen;
  TestWindow window([&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message >= WM_IME_STARTCOMPOSITION && message <= WM_IME_COMPOSITION) {
      HIMC context = ImmGetContext(hwnd);
      seen.push_back({message, lParam, CompositionText(context, GCS_COMPSTR), CompositionText(context, GCS_RESULTSTR),
                      ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0)});
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  });
  ASSERT_TRUE(tw::ImeReportComposition(window, u"か", -1));
  ASSERT_TRUE(tw::ImeReportComposition(window, u"かな", 1));
  EXPECT_TRUE(tw::ImeComposing(window));
  // A result committed while the composition goes on, then the rest completed by the program.
  ASSERT_TRUE(tw::ImeReportResult(window, u"仮", u"な", 1));
  HIMC context = ImmGetContext(window);
  ASSERT_TRUE(ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
  EXPECT_FALSE(tw::ImeComposing(window));
  EXPECT_FALSE(ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0)) << "nothing composes any more";
  const std::vector<std::tuple<UINT, LPARAM, std::u16string, std::u16string, LONG>> expected{
      {WM_IME_STARTCOMPOSITION, 0, u"", u"", 0},
      {WM_IME_COMPOSITION, GCS_COMPSTR | GCS_CURSORPOS, u"か", u"", 1},
      {WM_IME_COMPOSITION, GCS_COMPSTR | GCS_CURSORPOS, u"かな", u"", 1},
      {WM_IME_COMPOSITION, GCS_RESULTSTR | GCS_COMPSTR | GCS_CURSORPOS, u"な", u"仮", 1},
      {WM_IME_COMPOSITION, GCS_RESULTSTR, u"", u"な", 0},
      {WM_IME_ENDCOMPOSITION, 0, u"", u"な", 0},
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const auto& [message, flags, composition, result, cursor] = expected[i];
    EXPECT_EQ(seen[i].message, message) << i;
    EXPECT_EQ(seen[i].flags, flags) << i;
    EXPECT_EQ(seen[i].composition, composition) << i;
    EXPECT_EQ(seen[i].result, result) << i;
    EXPECT_EQ(seen[i].cursor, cursor) << i;
  }
  // A cancel ends with no flags and leaves nothing composed.
  seen.clear();
  ASSERT_TRUE(tw::ImeReportComposition(window, u"x", -1));
  ASSERT_TRUE(ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[2].message, UINT(WM_IME_COMPOSITION));
  EXPECT_EQ(seen[2].flags, 0);
  EXPECT_EQ(seen[3].message, UINT(WM_IME_ENDCOMPOSITION));
  EXPECT_EQ(CompositionText(context, GCS_COMPSTR), u"");
}

// An edit takes a committed result once, where its caret is, and shows nothing of a composition
// in its own text; told to, it commits what is being composed when it loses the focus.
TEST(UserInputContext, AnEditTakesTheResultOnceAndCommitsAtTheLossOfTheFocusWhenTold) {
  TestWindow parent;
  HWND edit = CreateWindowExW(0, u"Edit", u"abcd", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent, nullptr, nullptr, nullptr);
  ASSERT_TRUE(edit);
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 2, 2);
  tw::ImeReportComposition(edit, u"か", -1);
  char16_t text[32] = {};
  GetWindowTextW(edit, text, 32);
  EXPECT_EQ(std::u16string(text), u"abcd");
  tw::ImeReportResult(edit, u"か");
  GetWindowTextW(edit, text, 32);
  EXPECT_EQ(std::u16string(text), u"abかcd");
  DWORD from = 0, to = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 3u);
  EXPECT_EQ(to, 3u);
  const LPARAM status = SendMessageW(edit, EM_GETIMESTATUS, EMSIS_COMPOSITIONSTRING, 0);
  SendMessageW(edit, EM_SETIMESTATUS, EMSIS_COMPOSITIONSTRING, status | EIMES_COMPLETECOMPSTRKILLFOCUS);
  tw::ImeReportComposition(edit, u"な", -1);
  SetFocus(parent);
  EXPECT_FALSE(tw::ImeComposing(edit));
  GetWindowTextW(edit, text, 32);
  EXPECT_EQ(std::u16string(text), u"abかなcd");
  DestroyWindow(edit);
}

// The X input method's pre-edit callbacks as the window's messages: each draw replaces characters
// of the pre-edit and places the caret (code points, so a character beyond the 16-bit range moves
// the cursor two units), caret moves stay within the text, a commit is the result, and done after
// it ends nothing more; an empty draw starts nothing, done drops an uncommitted pre-edit, and a
// commit with nothing composing comes as typed characters.
TEST(UserInputContext, TheDisplaysPreeditCallbacksBecomeTheWindowsCompositionMessages) {
  std::vector<std::tuple<UINT, LPARAM, std::u16string, std::u16string, LONG>> seen;
  std::u16string typed;
  TestWindow window([&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message >= WM_IME_STARTCOMPOSITION && message <= WM_IME_COMPOSITION) {
      HIMC context = ImmGetContext(hwnd);
      seen.emplace_back(message, lParam, CompositionText(context, GCS_COMPSTR), CompositionText(context, GCS_RESULTSTR),
                        ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0));
    }
    if (message == WM_CHAR) typed += char16_t(wParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
  });
  using Seen = std::vector<std::tuple<UINT, LPARAM, std::u16string, std::u16string, LONG>>;
  constexpr LPARAM kComposed = GCS_COMPSTR | GCS_CURSORPOS;
  tw::XimPreedit preedit;
  preedit.Draw(window, 0, 0, 0, U"");
  EXPECT_TRUE(seen.empty()) << "an empty pre-edit started a composition";
  preedit.Draw(window, 1, 0, 0, U"か");
  preedit.Draw(window, 3, 1, 0, U"な\U0002000B");  // か + な𠀋, the caret after all three
  preedit.Caret(window, 0, -1);                    // back over 𠀋
  preedit.Caret(window, 0, -100);                  // held at the start
  preedit.Draw(window, 9, 7, 4, U"!");             // past the end: appended, caret at the end
  preedit.Commit(window, u"仮名");
  preedit.Done(window);
  EXPECT_EQ(seen, (Seen{
                      {WM_IME_STARTCOMPOSITION, 0, u"", u"", 0},
                      {WM_IME_COMPOSITION, kComposed, u"か", u"", 1},
                      {WM_IME_COMPOSITION, kComposed, u"かな\U0002000B", u"", 4},
                      {WM_IME_COMPOSITION, kComposed, u"かな\U0002000B", u"", 2},
                      {WM_IME_COMPOSITION, kComposed, u"かな\U0002000B", u"", 0},
                      {WM_IME_COMPOSITION, kComposed, u"かな\U0002000B!", u"", 5},
                      {WM_IME_COMPOSITION, GCS_RESULTSTR, u"", u"仮名", 0},
                      {WM_IME_ENDCOMPOSITION, 0, u"", u"仮名", 0},
                  }));
  seen.clear();
  preedit.Draw(window, 1, 0, 0, U"x");
  preedit.Done(window);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(std::get<1>(seen[2]), 0) << "done committed what was drawn";
  EXPECT_EQ(std::get<0>(seen[3]), UINT(WM_IME_ENDCOMPOSITION));
  EXPECT_FALSE(tw::ImeComposing(window));
  seen.clear();
  preedit.Commit(window, u"ab");
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(typed, u"ab");
}

}  // namespace
