// The control's file download: which answers it saves instead of showing, the name it offers,
// and its "File Download" dialog driven as a user drives it, against the loopback server.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "LoopbackHttpServer.h"
#include "WebControlForTests.h"
#include "platform/com.h"
#include "platform/commdlg.h"
#include "platform/kernel/file.h"
#include "platform/net/download.h"
#include "platform/shell.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"
#include "platform/web.h"

namespace {

using tw::standins::LoopbackHttpServer;

constexpr char kZipText[] = "PK\x03\x04zipped\0bytes";  // a NUL inside, as archives have
// The length is given because a string built from the pointer alone would stop at the inner NUL,
// after 10 bytes. sizeof is 17 with the closing NUL, so 16 bytes are kept.
const std::string kZipBytes(kZipText, sizeof kZipText - 1);

// The type is compared without its parameters and without regard to case. An attachment
// disposition makes a download even of a type the page can show, while "inline" does not. The X-
// row checks that the header's whole name is matched, not just its ending.
TEST(WebFileDownloadRules, AttachmentsAndTypesThePageCannotShowAreDownloads) {
  const struct {
    const char* type;
    const char* headers;
    bool download;
  } rows[] = {
      {"application/zip", "", true},
      {"application/octet-stream", "", true},
      {"application/pdf", "", true},
      {"text/html; charset=utf-8", "", false},
      {"TEXT/PLAIN", "", false},
      {"image/png", "", false},
      {"application/xhtml+xml", "", false},
      {"", "", false},  // a local file without a type is shown
      {"text/html", "HTTP/1.1 200 OK\r\ncontent-disposition: Attachment; filename=a.html\r\n", true},
      {"text/html", "HTTP/1.1 200 OK\r\nContent-Disposition: inline\r\n", false},
      {"text/html", "HTTP/1.1 200 OK\r\nX-Content-Disposition: attachment\r\n", false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(tw::net::IsDownloadResponse(row.type, row.headers), row.download) << row.type << " | " << row.headers;
}

// Escapes are decoded before the path is cut: "..%2F..%2Fsecret.txt" becomes "../../secret.txt",
// and only its last part stays. The quoted Windows path loses its doubled backslashes and its
// folders, and the colon left in "a:b.txt" becomes "_". A header name of ".." is unusable, so the
// address supplies x.bin, and an address with no name in it gives "download".
TEST(WebFileDownloadRules, TheOfferedNameNeverLeadsOutOfTheChosenFolder) {
  const struct {
    const char* url;
    const char* headers;
    const char16_t* name;
  } rows[] = {
      {"http://h/files/archive.zip", "", u"archive.zip"},
      {"http://h/files/report%20final.zip?week=1#top", "", u"report final.zip"},
      {"http://h/", "", u"download"},
      {"http://h", "", u"download"},
      {"http://h/a/..%2F..%2Fsecret.txt", "", u"secret.txt"},
      {"http://h/x.bin", "Content-Disposition: attachment; filename=\"my data.csv\"\r\n", u"my data.csv"},
      {"http://h/x.bin", "Content-Disposition: attachment; filename=../../.bashrc\r\n", u".bashrc"},
      {"http://h/x.bin", "Content-Disposition: attachment; filename=\"C:\\\\temp\\\\a:b.txt\"\r\n", u"a_b.txt"},
      {"http://h/x.bin", "Content-Disposition: attachment; filename=..\r\n", u"x.bin"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(tw::net::DownloadFileName(row.url, row.headers), row.name) << row.url << " | " << row.headers;
}

std::u16string WindowText(HWND window) {
  // Zeroed, so that a window without a title gives an empty string. Titles beyond 255 characters
  // are cut.
  WCHAR text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

std::u16string DownloadFolder() {
  PWSTR folder = nullptr;
  std::u16string path;
  // The path is copied before the shell's buffer is freed. On failure the result is empty, and
  // CoTaskMemFree accepts the null pointer.
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_CREATE, nullptr, &folder)) && folder) path = folder;
  CoTaskMemFree(folder);
  return path;
}

// Answers FileDownload, cancelling it when asked to, and counts it.
class DownloadSink final : public tw::ComObject<DownloadSink, IDispatch> {
 public:
  bool cancel = false;
  int downloads = 0;
  int completes = 0;
  int navigations = 0;

  STDMETHOD(GetTypeInfoCount)(UINT* count) override { *count = 0; return S_OK; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    if (id == DISPID_FILEDOWNLOAD) {
      ++downloads;
      // Event arguments arrive in reverse order, so rgvarg[0] is the last parameter, the Cancel
      // flag passed by reference. Its type is checked before anything is written through the
      // pointer.
      if (params->cArgs == 2 && params->rgvarg[0].vt == (VT_BOOL | VT_BYREF) && cancel)
        *params->rgvarg[0].pboolVal = VARIANT_TRUE;
    }
    // Raised for ordinary pages as well as for saved files, so the page loaded in SetUp already
    // counts as one.
    if (id == DISPID_DOWNLOADCOMPLETE) ++completes;
    if (id == DISPID_NAVIGATECOMPLETE2) ++navigations;
    return S_OK;
  }
};

// Each test starts with /page.html on show and the counts at one navigation and one completion.
// The tests then go to the archive and drive the dialog by sending it the commands its buttons
// would send.
class WebFileDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    server_.AddPage("/page.html", "<html><head><title>Files</title></head><body>files</body></html>");
    server_.AddPage("/archive.zip", kZipBytes, "application/zip");
    ASSERT_TRUE(server_.Start());
    ASSERT_TRUE(control_.emplace().Open(sink_.Get(), window_));
    Go("/page.html");
    // Waits for both events, so that no late one from this page is mistaken for the archive's.
    ASSERT_TRUE(tw::testing::PumpUntil([&] { return sink_->navigations == 1 && sink_->completes == 1; }));
  }

  void TearDown() override {
    // The scripts capture locals of the test body by reference, and those are gone by now, so the
    // script must not outlive the test.
    tw::SetFileDialogScript(nullptr);
    // A test that stopped halfway leaves its dialog open, and the next test's Dialog() would find
    // that one first.
    if (HWND dialog = Dialog()) DestroyWindow(dialog);
    control_.reset();
    CoUninitialize();
  }

  // ASSERT_TRUE returns from the function it stands in, so this must be void, and a failure ends
  // Go but not the test that called it.
  void Go(const std::string& path) { ASSERT_TRUE(control_->Navigate(server_.Url(path))); }

  // Walks the top-level windows of the standard dialog class, passing the last one found as the
  // place to go on from. Both titles are accepted because the dialog changes its title once the
  // file is saved. Null when neither is found.
  static HWND Dialog() {
    for (HWND window = FindWindowExW(nullptr, nullptr, u"#32770", nullptr); window;
         window = FindWindowExW(nullptr, window, u"#32770", nullptr)) {
      const std::u16string title = WindowText(window);
      if (title == u"ファイルのダウンロード" || title == u"ダウンロードが完了しました") return window;
    }
    return nullptr;
  }

  std::u16string Location() {
    BSTR url = nullptr;
    control_->browser()->get_LocationURL(&url);
    // The string belongs to the caller and is freed here after the copy; a null one gives an empty
    // text.
    std::u16string text = url ? std::u16string(url) : std::u16string();
    SysFreeString(url);
    return text;
  }

  LoopbackHttpServer server_;
  tw::testing::TestWindow window_{tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 420, 340}};
  std::optional<web_testing::AdvisedWebControl> control_;
  tw::ComRef<DownloadSink> sink_ = DownloadSink::Make();
};

TEST_F(WebFileDownload, AZipIsOfferedInTheDialogAndSavedWhereTheUserChose) {
  // Stays empty unless the save dialog was really asked for, which is checked before its fields
  // are read.
  std::optional<tw::FileDialogRequest> asked;
  tw::SetFileDialogScript([&](const tw::FileDialogRequest& request) -> std::optional<tw::FileDialogChoice> {
    asked = request;
    return tw::FileDialogChoice{request.initialName, 0};  // the name offered, in the folder offered
  });
  Go("/archive.zip");
  HWND dialog = nullptr;
  // The predicate also keeps the window it found, so no second search is needed after the wait.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return (dialog = Dialog()) != nullptr; })) << "no download dialog";
  EXPECT_EQ(sink_->downloads, 1);
  // The one navigation is SetUp's page; a second would mean that the archive had taken its place.
  EXPECT_EQ(sink_->navigations, 1) << "the download replaced the page";
  EXPECT_EQ(Location(), tw::Utf8ToUtf16(server_.Url("/page.html")));
  EXPECT_EQ(WindowText(dialog), u"ファイルのダウンロード");
  // Owned by the window the download came from, so that raising that window keeps it in view.
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), window_.hwnd());
  WCHAR name[256] = {};
  GetDlgItemTextW(dialog, tw::net::kFileDownloadNameId, name, 256);
  EXPECT_NE(std::u16string(name).find(u"archive.zip"), std::u16string::npos);

  // SendMessageW returns only when the dialog has handled the command, and the script runs within
  // it, so the request and the saved file can be checked at once without pumping.
  SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(asked);
  EXPECT_TRUE(asked->save);
  EXPECT_EQ(asked->initialName, u"archive.zip");
  EXPECT_EQ(asked->initialDirectory, DownloadFolder());
  std::string saved;
  // The script answered with the bare name, so finding the file here shows that the name was
  // joined to the folder offered.
  ASSERT_TRUE(tw::ReadWholeFile((DownloadFolder() + u"/archive.zip").c_str(), saved));
  // Compares the full length, so bytes lost after the inner NUL would show.
  EXPECT_EQ(saved, kZipBytes);
  EXPECT_EQ(WindowText(dialog), u"ダウンロードが完了しました");

  // Its button now closes it.
  SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(WebFileDownload, ASaveThatFailsSaysSoAndLetsTheUserChooseAgain) {
  // The parent folders do not exist, so writing to this path fails without touching any
  // permissions.
  const std::u16string missing = DownloadFolder() + u"/no/such/folder/archive.zip";
  const std::u16string good = DownloadFolder() + u"/archive.zip";
  int asked = 0;
  tw::SetFileDialogScript([&](const tw::FileDialogRequest&) -> std::optional<tw::FileDialogChoice> {
    // Counts before comparing: the first request gets the missing path, and every later one the
    // good path.
    return tw::FileDialogChoice{++asked == 1 ? missing : good, 0};
  });
  Go("/archive.zip");
  HWND dialog = nullptr;
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return (dialog = Dialog()) != nullptr; }));
  SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  // The title is still the one from before a save, so the dialog is ready for another try.
  EXPECT_EQ(WindowText(dialog), u"ファイルのダウンロード");
  WCHAR message[256] = {};
  GetDlgItemTextW(dialog, tw::net::kFileDownloadMessageId, message, 256);
  EXPECT_EQ(std::u16string(message), u"ファイルを保存できませんでした。");
  EXPECT_EQ(GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);

  // Presses the button again in the same dialog with no new navigation, so the bytes received must
  // have outlived the failed save.
  SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(WindowText(dialog), u"ダウンロードが完了しました");
  EXPECT_NE(GetFileAttributesW(good.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Covers both ways out: the user backing out of the save dialog and then of the download dialog,
// and the host setting the event's Cancel flag.
TEST_F(WebFileDownload, ACancelInTheDialogOrByTheHostSavesNothing) {
  int asked = 0;
  tw::SetFileDialogScript([&](const tw::FileDialogRequest&) -> std::optional<tw::FileDialogChoice> {
    ++asked;
    // No choice is how the script reports a cancelled save dialog.
    return std::nullopt;
  });
  Go("/archive.zip");
  HWND dialog = nullptr;
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return (dialog = Dialog()) != nullptr; }));
  // The save dialog cancelled: the download dialog stays, as it was.
  SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(IsWindow(dialog));
  EXPECT_EQ(WindowText(dialog), u"ファイルのダウンロード");
  SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(IsWindow(dialog));

  // The host's cancel opens no dialog at all.
  sink_->cancel = true;
  Go("/archive.zip");
  // The second download is the cancelled one, and the three completions are those of SetUp's page
  // and the two visits to the archive. At least three is asked for, so an extra completion does no
  // harm.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return sink_->downloads == 2 && sink_->completes >= 3; }));
  // Handles the messages still queued, so that a dialog opened late would be seen by the check
  // below.
  tw::testing::PumpMessages();
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(GetFileAttributesW((DownloadFolder() + u"/archive.zip").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
