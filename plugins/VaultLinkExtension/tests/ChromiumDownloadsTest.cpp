// The attachments the Chromium engine downloads for pending requests: interrupted when older
// than 180000 ms at the next send (on the virtual clock) or at the client's end; the engine's
// "VaultLink.WebkitDownload" filling its request; and the file it names deleted only when it
// is a plain file directly inside the attachment folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ValueObjectFactory.h"
#include "account/OmbrixPassPlugin.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeServices.h"
#include "framework/tests/FrameworkTestCore.h"
#include "page/VaultLinkCapture.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

IVaultLinkApiData Download(const std::u16string& id, const std::u16string& title = u"Page") {
  IVaultLinkApiData data = NewApiData(stSave, sdstPageSave);
  data->Change([&](TVaultLinkApiFields& f) {
    f.ChromiumDownloadId = id;
    f.Title = title;
  });
  return data;
}

std::string Make(const std::string& path) {
  std::ofstream(path) << "attachment";
  return path;
}

class ChromiumDownloads : public ::testing::Test {
 protected:
  std::string Folder() const { return tw::Utf16ToUtf8(capture_.WebkitDownloadTempDir()); }
  tw::testing::ScopedPlatformRoot root_;
  tw::testing::VirtualClock clock_;
  TVaultLinkCapture capture_{nullptr};
};

TEST_F(ChromiumDownloads, ThoseOlderThanTheLimitAreMarkedInterruptedAndTheRestAtTheEnd) {
  const IVaultLinkApiData old = Download(u"old");
  capture_.RecordChromiumDownload(old);
  clock_.Advance(100000);
  const IVaultLinkApiData young = Download(u"young");
  capture_.RecordChromiumDownload(young);
  clock_.Advance(80000);  // old is 180000 ms old: not yet more than the limit
  capture_.InterruptChromiumDownloads(kChromiumDownloadTimeoutMillis);
  EXPECT_FALSE(old->Copy().ChromiumDownloadFinished);
  clock_.Advance(1);
  capture_.InterruptChromiumDownloads(kChromiumDownloadTimeoutMillis);
  EXPECT_TRUE(old->Copy().ChromiumDownloadFinished);
  EXPECT_EQ(old->Copy().ChromiumDownloadStatus, u"interrupted");
  EXPECT_FALSE(young->Copy().ChromiumDownloadFinished);
  EXPECT_EQ(capture_.ChromiumDownloads().size(), 1u);
  capture_.Finish();
  EXPECT_EQ(young->Copy().ChromiumDownloadStatus, u"interrupted");
  EXPECT_TRUE(capture_.ChromiumDownloads().empty());
}

TEST_F(ChromiumDownloads, TheEnginesEndFillsTheRequestOnceAndDeletesTheFileInTheFolder) {
  const IVaultLinkApiData data = Download(u"d1");
  capture_.RecordChromiumDownload(data);
  const std::string file = Make(Folder() + "report.pdf");
  capture_.ChromiumDownloadFinished({u"d1", u"", u"sub/report.pdf", u"http://site/report.pdf", tw::Utf8ToUtf16(file)});
  const TVaultLinkApiFields filled = data->Copy();
  EXPECT_TRUE(filled.ChromiumDownloadFinished);
  EXPECT_EQ(filled.ChromiumDownloadStatus, u"");  // the host's word for a file kept
  EXPECT_EQ(filled.SaveFileName, u"report.pdf");
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(capture_.ChromiumDownloads().empty());

  // A download that ends after it was given up on fills nothing, and still loses its file.
  const IVaultLinkApiData late = Download(u"d2");
  capture_.RecordChromiumDownload(late);
  capture_.InterruptChromiumDownloads(0);
  const std::string lateFile = Make(Folder() + "late.bin");
  capture_.ChromiumDownloadFinished({u"d2", u"", u"late.bin", u"http://site/late.bin", tw::Utf8ToUtf16(lateFile)});
  EXPECT_EQ(late->Copy().ChromiumDownloadStatus, u"interrupted");
  EXPECT_FALSE(std::filesystem::exists(lateFile));
}

TEST_F(ChromiumDownloads, OnlyAPlainFileDirectlyInsideTheFolderIsDeleted) {
  const std::string outside = Make(root_.path() + "/keep.txt");
  std::filesystem::create_directories(Folder() + "inner");
  const std::string nested = Make(Folder() + "inner/keep.txt");
  const std::string link = Folder() + "link.txt";
  ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
  const std::string climbing = Folder() + "../keep-too.txt";
  Make(climbing);
  for (const std::string& path : {outside, nested, link, climbing, Folder() + "inner", Folder() + "*"}) {
    capture_.ChromiumDownloadFinished({u"unknown", u"", u"x", u"http://site/x", tw::Utf8ToUtf16(path)});
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path)) || path.back() == '*') << path;
  }
  EXPECT_TRUE(std::filesystem::exists(outside));
  EXPECT_TRUE(std::filesystem::exists(climbing));
}

// The plug-in hears the engine's event and hands it to its capture side.
TEST(ChromiumDownloadsInThePlugin, TheEventFromTheEngineHostReachesTheDownloadRecords) {
  tw::testing::ScopedPlatformRoot root;
  ValueObjectFactory factory;
  core_library::testing::FakePropertyService properties;
  FrameworkTestCore core;
  core.core.Add("FactoryService", static_cast<YzIFactoryService*>(&factory));
  core.core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
  auto plugin = ComPtr<TOmbrixPassPluginImpl>::Adopt(new TOmbrixPassPluginImpl(&core.core));
  plugin->Initialize();
  auto fire = [&](const char16_t* event, std::initializer_list<std::pair<const char16_t*, std::u16string>> values) {
    auto parameters = YziStringDictionary::Create();
    for (const auto& [name, value] : values) parameters->SetValue(name, value.c_str());
    core.events.FireEventNow(event, parameters.Get(), nullptr);
  };
  fire(u"Client.Loaded", {});
  const IVaultLinkApiData data = Download(u"engine-1");
  plugin->Capture().RecordChromiumDownload(data);
  const std::string file = Make(tw::Utf16ToUtf8(plugin->Capture().WebkitDownloadTempDir()) + "page.html");
  fire(kWebkitDownloadEventId, {{u"id", u"engine-1"}, {u"result", u""}, {u"name", u"page.html"},
                               {u"uri", u"http://site/page.html"}, {u"path", tw::Utf8ToUtf16(file)}});
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return data->Copy().ChromiumDownloadFinished; }));
  EXPECT_EQ(data->Copy().SaveFileName, u"page.html");
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return !std::filesystem::exists(file); }));
  fire(u"Client.Finalize", {});
  plugin.Reset();
}

}  // namespace
