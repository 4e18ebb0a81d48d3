// The label text of the edit bookmark popup and its link with the label list, and the value
// helpers beside it.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "EditBookmarkDialog.h"
#include "LabelText.h"
#include "ValueHelpers.h"
#include "core_library/ValueObjects.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/utf16.h"

namespace {

using namespace bookmark_dialogs;
using Names = std::vector<std::u16string>;

constexpr char16_t kPlaceholder[] = u"ラベルを入力 (カンマ区切りで複数入力)";

TEST(LabelTextTest, TheTextGivesItsNonEmptyPiecesUntrimmed) {
  const struct {
    const char16_t* text;
    Names names;
  } cases[] = {
      {u"", {}},
      {kPlaceholder, {}},
      {u"a", {u"a"}},
      {u",,a,,b,", {u"a", u"b"}},
      {u"a, b", {u"a", u" b"}},
      {u"旅、食", {u"旅、食"}},  // only U+002C separates
  };
  for (const auto& c : cases) EXPECT_EQ(ParseLabelText(c.text, kPlaceholder), c.names) << tw::Utf16ToUtf8(c.text);
  EXPECT_EQ(JoinLabelNames({u"a", u" b"}), u"a, b");
}

TEST(LabelTextTest, TheListAndTheTextFollowEachOtherAndHeadersNeverBecomeLabels) {
  const std::vector<LabelRow> rows = {{true, u"グループなし", 0}, {false, u"旅", 5}, {false, u"食", 1},
                                      {true, u"仕事", 0},          {false, u"会議", 2}};
  // Selecting a label adds its name once; deselecting removes every occurrence; a header does
  // neither.
  Names names = {u"x", u"食"};
  ApplySelectionChange(rows, {2}, {0, 1, 2}, names);
  EXPECT_EQ(names, (Names{u"x", u"食", u"旅"}));
  names = {u"旅", u"x", u"旅"};
  ApplySelectionChange(rows, {1, 3}, {}, names);
  EXPECT_EQ(names, (Names{u"x"}));
  // A typed group name selects its header row; names are compared exactly.
  EXPECT_EQ(RowsNamed(rows, {u"仕事", u"会議", u" 旅"}), (std::vector<int>{3, 4}));
  // OK attaches each name once: the text's, then the selected labels', never a header's.
  EXPECT_EQ(LabelsToAttach({u"食", u"新", u"食"}, rows, {0, 2, 3, 4}), (Names{u"食", u"新", u"会議"}));
}

TEST(LabelTextTest, ImagesOutsideTheKnownColoursAreThePlainFolderOrNone) {
  EXPECT_EQ(FolderImageIndex(u"gray"), 5);
  EXPECT_EQ(FolderImageIndex(u"black"), 13);
  for (const char16_t* other : {u"", u"Gray", u"pink"}) EXPECT_EQ(FolderImageIndex(other), 0) << tw::Utf16ToUtf8(other);
  EXPECT_EQ(LabelImageIndex(0), 23);
  EXPECT_EQ(LabelImageIndex(19), 42);
  for (long long color : {-1LL, 20LL, 1LL << 40}) EXPECT_EQ(LabelImageIndex(color), -1) << color;
}

TEST(ValueHelpersTest, TextAndValueReadersDifferOnlyForTheEmptyText) {
  const struct {
    const char16_t* text;
    int radix;
    int fromText, fromValue;
  } cases[] = {
      {u"42", 10, 42, 42},        {u" -7", 10, -7, -7},  {u"12abc", 10, 12, 12}, {u"abc", 10, 0, 0},
      {u"", 10, 0, 99},           {u"99999999999", 10, 99, 99}, {u"ff", 16, 255, 255}, {u"0x1F", 16, 31, 31},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WStringToIntOrDefault(c.text, 99, c.radix), c.fromText) << tw::Utf16ToUtf8(c.text);
    EXPECT_EQ(ValueToIntOrDefault(MakeStringValueFromText(c.text), 99, c.radix), c.fromValue) << tw::Utf16ToUtf8(c.text);
  }
  EXPECT_EQ(ValueToIntOrDefault(nullptr, 5, 10), 5);
  RefHolder* none = MakeStringValueFromText(nullptr);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(GetStdStringFromHolder(none, u"<default>"), u"");
  EXPECT_EQ(Int64ToWString(-1), u"-1");
  EXPECT_EQ(Int64ToWString(INT64_MAX), u"9223372036854775807");
}

}  // namespace

namespace {

TEST(ValueHelpersTest, MomentsBecomeLocalOleDatesAndImpossibleOnesZero) {
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_DOUBLE_EQ(TextToOleDate(0), 25569.0);
  EXPECT_DOUBLE_EQ(TextToOleDate(86400 + 43200), 25570.5);
  EXPECT_DOUBLE_EQ(TextToOleDate(-1), 0.0);
  EXPECT_DOUBLE_EQ(TextToOleDate(INT64_MAX), 0.0);
  unsetenv("TZ");
  tzset();
}

TEST(ValueHelpersTest, TheWaitEndsWithItsCompletionAndAJobRunsWhileSentMessagesGetThrough) {
  tw::testing::VirtualClock clock;
  tw::testing::TestWindow window([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    return m == WM_APP ? 42 : DefWindowProcW(h, m, w, l);
  });
  CompletionWaiter waiter;
  // The completion comes in the first pass of the messages: one 50 ms sleep, then true.
  std::thread mover([&] {
    clock.WaitForSleepers(1);
    clock.Advance(50);
  });
  tw::testing::TestWindow completer([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_APP + 1) waiter.waiting = false;
    return DefWindowProcW(h, m, w, l);
  });
  PostMessageW(completer, WM_APP + 1, 0, 0);
  EXPECT_TRUE(waiter.PumpMessagesUntilDone(7));
  EXPECT_EQ(waiter.value, 7);
  mover.join();

  // No completion: false after a little more than 30 s, `waiting` cleared.
  std::atomic<bool> done{false};
  std::thread ticker([&] {
    while (!done) {
      if (clock.Sleepers() > 0) clock.Advance(50);
      else std::this_thread::yield();
    }
  });
  const ULONGLONG start = GetTickCount64();
  EXPECT_FALSE(waiter.PumpMessagesUntilDone(1));
  EXPECT_GT(GetTickCount64() - start, 30000u);
  EXPECT_LT(GetTickCount64() - start, 30200u);
  EXPECT_FALSE(waiter.waiting);

  // The job's message to this thread's window is handled while the thread waits in 10 ms steps.
  LRESULT answered = 0;
  RunJobAndWait([&] { answered = SendMessageW(window, WM_APP, 0, 0); });
  EXPECT_EQ(answered, 42);
  done = true;
  ticker.join();
}

}  // namespace
