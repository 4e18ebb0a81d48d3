// The control's download dialog as the close confirmation sees it.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "TridentDialogHooks.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

HWND Dialog(const char16_t* title) {
  return CreateWindowExW(0, u"#32770", title, WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
}

TEST(TridentDialogHooksTest, ADownloadDialogOfThisProcessIsToldByItsTitle) {
  tw::testing::ScopedPlatformRoot root;
  struct Case {
    const char16_t* title;
    bool download;
  };
  const Case cases[] = {
      {u"File Download", true},
      {u"ファイルのダウンロード", true},
      {u"文件下载", true},
      {u"Download complete", true},
      {u"38% of setup.zip Completed", true},  // "complete" after other text, in any case
      {u"ダウンロードが完了しました", true},
      {u"File Download - Security Warning", false},
      {u"Web Browser", false},
  };
  EXPECT_FALSE(IsIeDownloadDialogOpen());
  for (const Case& c : cases) {
    SCOPED_TRACE(tw::Utf16ToUtf8(c.title));
    HWND dialog = Dialog(c.title);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(IsIeDownloadDialogOpen(), c.download);
    DestroyWindow(dialog);
  }
  // A window of another class with the same title is no dialog.
  HWND popup = CreateWindowExW(0, u"STATIC", u"File Download", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
  EXPECT_FALSE(IsIeDownloadDialogOpen());
  DestroyWindow(popup);
}

TEST(TridentDialogHooksTest, ADownloadDialogOfAnotherProcessDoesNotCount) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::ChildOptions options;
  options.readOutput = true;
  options.writeInput = true;
  auto child = tw::testing::ChildProcess::InMode("download_dialog_owner", {}, options);
  ASSERT_TRUE(child.started());
  ASSERT_EQ(child.ReadLine(), std::optional<std::string>("open"));
  EXPECT_TRUE(FindWindowW(u"#32770", u"File Download"));  // seen from here, yet not ours
  EXPECT_FALSE(IsIeDownloadDialogOpen());
  child.CloseInput();
  EXPECT_EQ(child.Finish(), std::optional<int>(0));
}

}  // namespace

// Keeps a "File Download" dialog open until its input ends.
TW_CHILD_MODE(download_dialog_owner) {
  HWND dialog = Dialog(u"File Download");
  if (!dialog) return 1;
  std::cout << "open" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  DestroyWindow(dialog);
  return 0;
}
