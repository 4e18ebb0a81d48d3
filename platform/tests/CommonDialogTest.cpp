/*
 * Runs the open and save dialogs against scripted answers, then checks small process and timer
 * calls. A test queues answers in ScriptedFileDialogs, passes a SaveRequest to the dialog
 * function, and reads the result from the request's own buffer and structure. What the dialog was
 * asked to show is read back from the script object. The scripted answers must be queued before
 * the call that uses them, and a scoped platform root surrounds the dialog and priority tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/commdlg.h"
#include "platform/kernel/process.h"
#include "platform/kernel/time.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedFileDialogs.h"
#include "platform/user.h"

namespace {

using tw::testing::ScopedPlatformRoot;
using tw::testing::ScriptedFileDialogs;

// A save request as a caller fills it: two filters, a default extension, an initial name.
struct SaveRequest {
  // The buffer starts as all zeros, so the copied name needs no terminator of its own as long as
  // size is above its 4 characters.
  explicit SaveRequest(DWORD size = MAX_PATH) : buffer(size, u'\0') {
    const std::u16string initial = u"page";
    initial.copy(buffer.data(), initial.size());
    ofn.lStructSize = sizeof ofn;
    // A made-up handle that is compared later and never used here as a window.
    ofn.hwndOwner = reinterpret_cast<HWND>(0x1234);
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    // Points into this object's own buffer. A copied request would still point at the buffer of
    // the first, so requests are built in place and passed by address.
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = size;
    ofn.lpstrInitialDir = u"/data/saved";
    ofn.lpstrDefExt = u"html";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_EXPLORER;
  }
  // Stops at the first terminator, so the unused rest of the buffer is left out.
  std::u16string file() const { return std::u16string(buffer.c_str()); }

  // Pairs of label and pattern, each ended by a null. The written null after the last pattern and
  // the literal's own terminator together make the double null that ends the list.
  static constexpr char16_t kFilter[] = u"Web page\0*.html;*.htm\0Text\0*.txt\0";
  std::u16string buffer;
  OPENFILENAMEW ofn{};
};

TEST(FileDialog, ShowsTheRequestAndFillsTheChosenPath) {
  ScopedPlatformRoot root;
  ScriptedFileDialogs dialogs;
  // The scripted user types a bare name and switches to the second filter.
  dialogs.Choose(u"report", 2);
  SaveRequest request;
  ASSERT_TRUE(GetSaveFileNameW(&request.ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);

  // Fatal, because the next line reads element 0.
  ASSERT_EQ(dialogs.shown().size(), 1u);
  const tw::FileDialogRequest shown = dialogs.shown()[0];
  EXPECT_TRUE(shown.save);
  EXPECT_EQ(shown.owner, reinterpret_cast<HWND>(0x1234));
  ASSERT_EQ(shown.filter.size(), 2u);
  EXPECT_EQ(shown.filter[0].first, u"Web page");
  EXPECT_EQ(shown.filter[1].second, u"*.txt");
  EXPECT_EQ(shown.filterIndex, 1u);
  EXPECT_EQ(shown.defaultExtension, u"html");
  EXPECT_EQ(shown.flags, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_EXPLORER);
  EXPECT_EQ(shown.initialName, u"page");

  // The relative name lands in the initial folder and takes the default extension.
  EXPECT_EQ(request.file(), u"/data/saved/report.html");
  // Offsets count characters from 0: "/data/saved/" is 12 long, so the name starts at 12. "report"
  // fills 12 to 17, the dot is 18 and the extension starts at 19.
  EXPECT_EQ(request.ofn.nFileOffset, 12u);
  EXPECT_EQ(request.ofn.nFileExtension, 19u);
  // The caller's 1 is overwritten with the filter the user picked. The extension added above is
  // still the request's default, not that of the picked filter.
  EXPECT_EQ(request.ofn.nFilterIndex, 2u);
}

TEST(FileDialog, DefaultExtensionAndOffsetsFollowTheTypedName) {
  struct Case {
    const char16_t* typed;
    const char16_t* path;
    WORD offset;
    WORD extension;
  };
  const Case cases[] = {
      {u"/tmp/a.txt", u"/tmp/a.txt", 5, 7},         // an extension typed: kept
      {u"/tmp/a", u"/tmp/a.html", 5, 7},            // none: the default is added
      {u"/tmp.d/a", u"/tmp.d/a.html", 7, 9},        // a dot in the folder is no extension
  };
  ScopedPlatformRoot root;
  for (const Case& c : cases) {
    // A new script for each case, so shown()[0] below is the request of this case.
    ScriptedFileDialogs dialogs;
    dialogs.Choose(c.typed);
    SaveRequest request;
    ASSERT_TRUE(GetOpenFileNameW(&request.ofn)) << std::string(c.typed, c.typed + 3);
    EXPECT_EQ(request.file(), c.path);
    EXPECT_EQ(request.ofn.nFileOffset, c.offset);
    EXPECT_EQ(request.ofn.nFileExtension, c.extension);
    EXPECT_FALSE(dialogs.shown()[0].save);
  }
  // Without a default extension, a name without one points its extension at the terminator.
  ScriptedFileDialogs dialogs;
  dialogs.Choose(u"/tmp/README");
  SaveRequest request;
  request.ofn.lpstrDefExt = nullptr;
  ASSERT_TRUE(GetOpenFileNameW(&request.ofn));
  // The folder part takes 5 characters and "README" 6, so index 11 is the terminator.
  EXPECT_EQ(request.ofn.nFileExtension, 11u);
}

TEST(FileDialog, CancelAndFailuresAnswerFalse) {
  ScopedPlatformRoot root;
  {
    // Headless and unscripted: nobody can answer, so the dialog is cancelled.
    SaveRequest request;
    EXPECT_FALSE(GetSaveFileNameW(&request.ofn));
    // An error of 0 beside a false answer is how a caller tells a cancelled dialog from a failed
    // one.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(request.file(), u"page");
  }
  ScriptedFileDialogs dialogs;
  // Answers are used up in order: the cancel goes to the next request, the long path to the one
  // after it.
  dialogs.Cancel();
  dialogs.Choose(u"/a/long/name.txt");
  {
    SaveRequest request;
    EXPECT_FALSE(GetSaveFileNameW(&request.ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
  }
  {
    // Eight characters hold the initial name but not the chosen path, which has 16 characters and
    // needs 17 with its terminator.
    SaveRequest request(8);
    EXPECT_FALSE(GetSaveFileNameW(&request.ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    EXPECT_EQ(request.buffer[0], char16_t(17));  // the size to retry with
  }
  {
    SaveRequest request;
    // Any size other than the expected one marks a structure the function cannot read.
    request.ofn.lStructSize = 12;
    EXPECT_FALSE(GetSaveFileNameW(&request.ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
  }
  // The cancelled and the too small request both count: the space needed is known only once a path
  // is chosen, while the structure size is checked before the dialog.
  EXPECT_EQ(dialogs.shown().size(), 2u);  // the bad structure shows nothing
}

TEST(ProcessPriority, IsKeptPerProcessAndRejectsUnknownClasses) {
  ScopedPlatformRoot root;
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), NORMAL_PRIORITY_CLASS);
  EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS));
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), HIGH_PRIORITY_CLASS);
  // A refused class must leave the earlier one in force, which the second read of
  // HIGH_PRIORITY_CLASS confirms.
  EXPECT_FALSE(SetPriorityClass(GetCurrentProcess(), 0x12345));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), HIGH_PRIORITY_CLASS);
  EXPECT_FALSE(SetPriorityClass(nullptr, NORMAL_PRIORITY_CLASS));
  // 0 is no priority class, so it can serve as the failure answer.
  EXPECT_EQ(GetPriorityClass(nullptr), 0u);
}

TEST(MultimediaTimer, PeriodRequestsAreAcceptedInRange) {
  EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
  // A period of 0 milliseconds is out of range.
  EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
  // A value of 0 reports no pen or touch digitizer.
  EXPECT_EQ(GetSystemMetrics(SM_DIGITIZER), 0);
}

}  // namespace
