#include "TridentDialogHooks.h"

#include <string>

#include "platform/kernel/object.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

// Titles of the download dialog, and parts of the title of one whose download has ended, in the
// languages the control speaks; compared lower-cased.
constexpr const char16_t* kDownloadTitles[] = {u"ファイルのダウンロード", u"file download", u"文件的下载",
                                               u"文件下载"};
constexpr const char16_t* kFinishedParts[] = {u"完了しました", u"complete", u"结束了",
                                              u"已完成",       u"下载完毕", u"copied"};

bool IsDownloadTitle(const std::u16string& title) {
  for (const char16_t* t : kDownloadTitles)
    if (title == t) return true;
  for (const char16_t* part : kFinishedParts)
    if (title.find(part) != std::u16string::npos) return true;
  return false;
}

}  // namespace

bool IsIeDownloadDialogOpen() {
  const DWORD self = GetCurrentProcessId();
  for (HWND window = FindWindowExW(nullptr, nullptr, u"#32770", nullptr); window;
       window = FindWindowExW(nullptr, window, u"#32770", nullptr)) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != self) continue;
    WCHAR text[512] = {};
    GetWindowTextW(window, text, 512);
    if (IsDownloadTitle(tw::WideLower(text))) return true;
  }
  return false;
}
