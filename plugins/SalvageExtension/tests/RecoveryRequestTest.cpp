/*
 * Checks how an event's texts become dialog arguments, and how a request waits until it is taken.
 * Read stands in for the event with a map, in which a missing key reads as empty text.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "recovery/RecoveryRequest.h"

namespace {

TRecoveryDialogArguments Read(const std::map<std::u16string, std::u16string>& event, HWND main) {
  return ReadRecoveryArguments(
      [&](const char16_t* key) {
        auto found = event.find(key);
        return found == event.end() ? std::u16string() : found->second;
      },
      main);
}

TEST(RecoveryRequest, TheEventsTextsChooseThePagesTheViewAndTheOwner) {
  // The handles in this test are plain numbers that are compared and not used as windows.
  HWND main = reinterpret_cast<HWND>(UINT_PTR(0x1234));
  // Texts must match exactly: "True" does not choose the tab page, and "OmbrixFS" falls back to
  // the folder view where "ombrixfs" gives labels. The parent is read as a decimal number, so
  // "777" gives 777, while "0" or no text gives the main window.
  const struct {
    std::map<std::u16string, std::u16string> event;
    UINT_PTR parent;
    bool tab, bookmark;
    TBookmarkManagementMode mode;
  } cases[] = {
      {{{u"recover-tab", u"true"}, {u"recover-bookmark", u"false"}}, 0x1234, true, false, bmmFolder},
      {{{u"recover-tab", u"True"}, {u"recover-bookmark", u"true"}, {u"bookmark-management-mode", u"ombrixfs"}},
       0x1234, false, true, bmmLabel},
      {{{u"bookmark-management-mode", u"folder"}, {u"hwnd_parent", u"4660x"}}, 0x1234, false, false, bmmFolder},
      {{{u"bookmark-management-mode", u"OmbrixFS"}, {u"hwnd_parent", u"0"}}, 0x1234, false, false, bmmFolder},
      {{{u"hwnd_parent", u"777"}}, 777, false, false, bmmFolder},
  };
  for (const auto& c : cases) {
    const TRecoveryDialogArguments arguments = Read(c.event, main);
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(arguments.hParent), c.parent);
    EXPECT_EQ(arguments.bTab, c.tab);
    EXPECT_EQ(arguments.bBookMark, c.bookmark);
    EXPECT_EQ(arguments.BookmarkManagementMode, c.mode);
  }
}

TEST(RecoveryRequest, TwoEventsBeforeTheTickOpenOneDialogWithTheSecondsArgumentsAndNoneWhileOneIsOpen) {
  TRecoveryRequest request;
  request.Schedule({nullptr, true, false, bmmFolder});
  request.Schedule({nullptr, false, true, bmmLabel});
  const auto due = request.Take(false);
  ASSERT_TRUE(due);
  EXPECT_TRUE(due->bBookMark);
  EXPECT_FALSE(due->bTab);
  EXPECT_FALSE(request.Take(false)) << "one dialog";
  request.Schedule({nullptr, true, true, bmmFolder});
  // Taking a request while a dialog is open discards it instead of keeping it for later, so
  // nothing is pending afterwards.
  EXPECT_FALSE(request.Take(true)) << "a dialog is open";
  EXPECT_FALSE(request.Pending());
}

}  // namespace
