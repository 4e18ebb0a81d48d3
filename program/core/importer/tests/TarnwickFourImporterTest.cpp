// The source "Tarnwick 3/4": where the old profile is found, its bookmark file merged into the
// store whole without losing this profile's own bookmarks, its history and its account.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "BookmarkDocumentMerge.h"
#include "SourceFiles.h"
#include "TarnwickFourImporter.h"
#include "core_library/ValueObjects.h"
#include "core_library/WideJsonValue.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/NullPlugins.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace importer {
namespace {

namespace fs = std::filesystem;

fs::path Roaming() { return fs::path(tw::Utf16ToUtf8(tw::SpecialFolderPath(CSIDL_APPDATA))); }

void SetOpenCommand(const std::u16string& command) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"Tarnwick3.AssocFile.HTM\\shell\\open\\command", 0, nullptr, 0, KEY_WRITE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()), DWORD((command.size() + 1) * 2));
  RegCloseKey(key);
}

TEST(TarnwickFourImporter, FindsTheOldProfileUnderTheApplicationDataElseBesideItsProgram) {
  EXPECT_EQ(FindTarnwickFourBookmarks(), u"");
  const fs::path installation = fs::path(std::getenv("HOME")) / "Old Tarnwick";
  Write(installation / "bin" / "Tarnwick.exe", "");
  WCHAR user[257] = {};
  DWORD size = 257;
  ASSERT_TRUE(GetUserNameW(user, &size));
  const fs::path besideProgram = installation / "users" / tw::Utf16ToUtf8(user) / "setting" / "client" / "favorite3.json";
  Write(besideProgram, "{}");
  const std::u16string program = tw::Utf8ToUtf16((installation / "bin" / "Tarnwick.exe").string());
  for (const std::u16string& command : {u"\"" + program + u"\" \"%1\"", program + u" %1"}) {
    SetOpenCommand(command);
    EXPECT_EQ(FindTarnwickFourBookmarks(), tw::Utf8ToUtf16(besideProgram.string())) << tw::Utf16ToUtf8(command);
  }
  SetOpenCommand(program);  // no blank: the program's folder is taken for its file name
  EXPECT_EQ(FindTarnwickFourBookmarks(), u"");
  const fs::path roaming = Roaming() / "Ombrix" / "Tarnwick" / "setting" / "client" / "favorite3.json";
  Write(roaming, "{}");
  TarnwickFourImporter source;
  EXPECT_TRUE(source.IsAvailable());
  EXPECT_EQ(source.GetSourcePath(), tw::Utf8ToUtf16(roaming.string())) << "the application data's profile wins";
}

// A store that hands out and takes back its whole document.
class DocumentStore final : public core_library::testing::NullBookmarkManager {
 public:
  std::u16string document;
  STDMETHODIMP ExportJson(YzIString** json) override {
    *json = YziString::FromStdString(document);
    return S_OK;
  }
  STDMETHODIMP ImportJson(LPCWSTR json) override {
    document = json;
    return S_OK;
  }
};

std::u16string Document(const char* items, const char* bar) {
  return tw::Utf8ToUtf16(std::string(R"({"Items":{)") + items + R"(},"TreeStructures":{"bar":[)" + bar + "]}}");
}

TEST(TarnwickFourImporter, MergesTheOldBookmarkFileKeepingThisProfilesBookmarks) {
  const fs::path client = Roaming() / "Ombrix" / "Tarnwick" / "setting" / "client";
  Write(client / "favorite3.json",
        tw::Utf16ToUtf8(Document(R"("old":{"name":"Old","lastupdatetime":10,"type":"item","uri":"https://old.example/"})",
                                 R"("old")")));
  TarnwickFourImporter source;
  std::u16string imported;
  ASSERT_EQ(source.ReadBookmarkDocument(source.GetSourcePath(), imported), S_OK);
  DocumentStore store;
  store.document = Document(R"("own":{"name":"Own","lastupdatetime":20,"type":"item","uri":"https://own.example/"})", R"("own")");
  ASSERT_EQ(MergeBookmarkDocument(&store, imported), S_OK);
  WideJsonValue merged;
  ParseWideJson(merged, store.document.data(), store.document.data() + store.document.size(), nullptr);
  const WideJsonObject* items = merged.GetPayload<WideJsonObject>()->at(u"Items").GetPayload<WideJsonObject>();
  ASSERT_NE(items, nullptr);
  EXPECT_TRUE(items->count(u"own")) << tw::Utf16ToUtf8(store.document);
  EXPECT_TRUE(items->count(u"old")) << tw::Utf16ToUtf8(store.document);

  // A file that is no bookmark document fails before the store is touched.
  for (const char* text : {"", "not json", "[]", R"({"Items":[]})", R"({"TreeStructures":{}})"}) {
    Write(client / "favorite3.json", text);
    EXPECT_EQ(source.ReadBookmarkDocument(source.GetSourcePath(), imported), E_FAIL) << text;
    EXPECT_TRUE(imported.empty());
  }
}

TEST(TarnwickFourImporter, ReadsTheHistoryBesideAndTakesTheAccountOnlyAtAFirstStart) {
  const fs::path client = Roaming() / "Ombrix" / "Tarnwick" / "setting" / "client";
  Write(client / "favorite3.json", R"({"Items":{}})");
  TarnwickFourImporter source;
  const std::u16string path = source.GetSourcePath();
  std::vector<HistoryRow> rows;
  EXPECT_EQ(source.ReadHistory(path, rows), E_FAIL) << "no lastvisited.json";
  Write(client / "lastvisited.json", R"([{"uri":"https://a.example/","name":"A","lastvisit":1700000000,"count":4}])");
  ASSERT_EQ(source.ReadHistory(path, rows), S_OK);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].visitCount, 4);

  core_library::testing::FakePropertyService properties;
  TestServiceCore core;
  core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
  Write(client / "user.ini", "[BookmarkV3]\r\nPass3UserName=someone\r\nPass3Pass=AQAAANCMnd8BFdERjHoAwE\r\n");
  source.FinishImport(false, path);
  EXPECT_TRUE(properties.values.empty()) << "not at a later import";
  source.FinishImport(true, path);
  EXPECT_EQ(properties.values[u"client.BookmarkV3-Pass3UserName"], u"someone");
  EXPECT_EQ(properties.values[u"client.BookmarkV3-Pass3Pass"], u"AQAAANCMnd8BFdERjHoAwE");
  properties.values.clear();
  Write(client / "user.ini", "[BookmarkV3]\r\nPass3UserName=someone\r\n");
  source.FinishImport(true, path);
  EXPECT_TRUE(properties.values.empty()) << "half an account is none";
}

}  // namespace
}  // namespace importer
