/*
 * Exercises the archive service, the directory service and the directory builder through a loaded
 * core, with real files in temporary folders. Each fixture obtains its service from the core and
 * lays out the starting files; the tests then call the COM interfaces and compare return codes
 * with what is on disk. The builder tests also rely on the directory service for folder keys and
 * on the translator service for the current language.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CoreTestSupport.h"
#include "ZipFixture.h"
#include "core_library/YzIArchiveService.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzITranslatorService.h"
#include "platform/testing/FileFaults.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

namespace fs = std::filesystem;

std::u16string Wide(const fs::path& path) { return tw::Utf8ToUtf16(path.string()); }

// Binary mode keeps "\r\n" as stored. A missing file reads as an empty string, so only a
// comparison with a non-empty text also proves that the file exists.
std::string Contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A null array gives an empty list, so a failed call shows up as a difference in the comparison.
// The item is declared inside the loop to give each string a fresh holder.
std::vector<std::u16string> Texts(YzIStringArray* array) {
  std::vector<std::u16string> out;
  UINT count = 0;
  if (array) array->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    StringPtr item;
    array->GetAt(i, item.Put());
    out.push_back(TextOf(item.Get()));
  }
  return out;
}

// Members are destroyed in reverse order, so the service reference is released before the core it
// came from.
class ArchiveServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests need not check the
    // core or the service again.
    ASSERT_TRUE(core_.Ready());
    archives_ = core_.Service<YzIArchiveService>("ArchiveService");
    ASSERT_TRUE(archives_);
    root_ = temp_.path();
    archive_ = root_ / "test.yz";
    ASSERT_TRUE(WriteZip(archive_.string(), {{"a/b.txt", "bee"}, {"a/c/d.txt", "dee"}, {"a/empty.txt", ""}}));
  }
  LoadedCore core_;
  ComPtr<YzIArchiveService> archives_;
  tw::testing::ScopedTempDir temp_;
  fs::path root_;
  fs::path archive_;
};

TEST_F(ArchiveServiceTest, ExtractsListsAndReadsEntriesByPrefix) {
  fs::path all = root_ / "all";
  fs::create_directory(all);
  ASSERT_EQ(archives_->ExtractAll(Wide(archive_).c_str(), Wide(all).c_str()), S_OK);
  EXPECT_EQ(Contents(all / "a" / "b.txt"), "bee");
  EXPECT_EQ(Contents(all / "a" / "c" / "d.txt"), "dee");

  ComPtr<YzIStringArray> names;
  ASSERT_EQ(archives_->ListEntries(Wide(archive_).c_str(), names.Put()), S_OK);
  // Entries are written with "/" but listed with "\\", and the prefixes given to the service use
  // the same form.
  EXPECT_EQ(Texts(names.Get()), (std::vector<std::u16string>{u"a\\b.txt", u"a\\c\\d.txt", u"a\\empty.txt"}));

  fs::path some = root_ / "some";
  // The prefix "a\\c" covers a\c\d.txt but not a\b.txt. Unlike the first destination, this one is
  // not created beforehand, so extraction has to make it.
  ASSERT_EQ(archives_->ExtractMatching(Wide(archive_).c_str(), u"a\\c", Wide(some).c_str()), S_OK);
  EXPECT_TRUE(fs::exists(some / "a" / "c" / "d.txt"));
  EXPECT_FALSE(fs::exists(some / "a" / "b.txt"));

  ComPtr<YzIMemory> bytes;
  // All three entries match this prefix; the answer is the content of the first one that has any,
  // a\b.txt.
  ASSERT_EQ(archives_->ReadEntry(Wide(archive_).c_str(), u"a\\", bytes.Put()), S_OK);
  ULONG size = 0;
  LPVOID data = nullptr;
  bytes->GetSize(&size);
  bytes->GetData(&data);
  EXPECT_EQ(std::string(static_cast<const char*>(data), size), "bee");
  // An empty entry is passed over; a prefix in other capitals matches nothing.
  ASSERT_EQ(archives_->ReadEntry(Wide(archive_).c_str(), u"a\\e", bytes.Put()), E_FAIL);
  EXPECT_EQ(archives_->ReadEntry(Wide(archive_).c_str(), u"A\\", bytes.Put()), E_FAIL);
}

// Covers a name that climbs at once, one that goes down one level and up two, an absolute path, a
// drive path and a name with an empty part. One ordinary entry at the end proves that skipping
// does not stop the walk.
TEST_F(ArchiveServiceTest, EntriesThatWouldLeaveTheDestinationAreSkipped) {
  fs::path archive = root_ / "evil.yz";
  ASSERT_TRUE(WriteZip(archive.string(), {{"../outside.txt", "x"},
                                          {"ok/../../up.txt", "x"},
                                          {"/absolute.txt", "x"},
                                          {"C:/drive.txt", "x"},
                                          {"a//empty.txt", "x"},
                                          {"good/kept.txt", "kept"}}));
  // The target lies two levels down on purpose: "../outside.txt" would land in root_/deep, which
  // is still under the folder searched below, so the file count would reveal it.
  fs::path target = root_ / "deep" / "target";
  fs::create_directories(target);
  ASSERT_EQ(archives_->ExtractAll(Wide(archive).c_str(), Wide(target).c_str()), S_OK);
  EXPECT_EQ(Contents(target / "good" / "kept.txt"), "kept");
  std::vector<fs::path> written;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    if (entry.is_regular_file()) written.push_back(entry.path());
  }
  EXPECT_EQ(written.size(), 3u);  // the two archives and the one good entry
}

// An archive whose entries are stored as they are, with the data of the entry "a/bad.txt"
// changed after its checksum was taken.
bool WriteDamagedZip(const fs::path& path) {
  zipFile zip = zipOpen64(path.string().c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  // The last argument that is zero in the open call selects plain storage, so the content appears
  // in the file byte for byte and can be found by a search.
  for (const auto& [name, content] : ZipEntries{{"a/bad.txt", "DAMAGED-ENTRY"}, {"a/after.txt", "after"}}) {
    zip_fileinfo info{};
    ok = ok && zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, content.data(), unsigned(content.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  // The close stands on the left of the && so that it runs even after an earlier step has failed.
  ok = zipClose(zip, nullptr) == ZIP_OK && ok;
  std::string bytes = Contents(path);
  const std::size_t at = bytes.find("DAMAGED-ENTRY");
  if (!ok || at == std::string::npos) return false;
  // One byte is exchanged for another, so sizes and offsets in the archive still hold and only the
  // checksum disagrees.
  bytes[at] = 'X';
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return true;
}

TEST_F(ArchiveServiceTest, ADamagedEntryOrAFailedWriteKeepsTheFileAlreadyThere) {
  fs::path archive = root_ / "damaged.yz";
  ASSERT_TRUE(WriteDamagedZip(archive));
  fs::path target = root_ / "target";
  fs::create_directories(target / "a");
  // This earlier content is how the test tells an untouched file from one that was replaced or
  // emptied.
  std::ofstream(target / "a" / "bad.txt") << "stored";

  // The walk ends at the damaged entry: nothing of it lands, and what follows is not extracted.
  ASSERT_EQ(archives_->ExtractAll(Wide(archive).c_str(), Wide(target).c_str()), S_OK);
  EXPECT_EQ(Contents(target / "a" / "bad.txt"), "stored");
  EXPECT_FALSE(fs::exists(target / "a" / "after.txt"));
  ComPtr<YzIMemory> bytes;
  EXPECT_EQ(archives_->ReadEntry(Wide(archive).c_str(), u"a\bad", bytes.Put()), E_FAIL);
  EXPECT_FALSE(bytes);

  std::ofstream(target / "a" / "b.txt") << "stored";
  {
    // The simulated full disk lasts only for this block. It hits the first entry, a\b.txt, and the
    // call still reports S_OK, so the files themselves have to be checked.
    tw::testing::ScopedFileFault fault(tw::FileFaultKind::Write, 1, ERROR_DISK_FULL);
    ASSERT_EQ(archives_->ExtractAll(Wide(archive_).c_str(), Wide(target).c_str()), S_OK);
  }
  EXPECT_EQ(Contents(target / "a" / "b.txt"), "stored");
  // The entry after the failed one is missing too, which shows that a write failure ends the walk
  // just as a damaged entry does.
  EXPECT_FALSE(fs::exists(target / "a" / "c" / "d.txt"));
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(target)) files += entry.is_regular_file();
  // The two are bad.txt and b.txt, both placed there by the test itself.
  EXPECT_EQ(files, 2u);  // no partial file is left behind

  // The same call without the fault replaces the old file, which shows that the fault and not the
  // existing file held it back.
  ASSERT_EQ(archives_->ExtractAll(Wide(archive_).c_str(), Wide(target).c_str()), S_OK);
  EXPECT_EQ(Contents(target / "a" / "b.txt"), "bee");
  EXPECT_EQ(Contents(target / "a" / "c" / "d.txt"), "dee");
}

// Three kinds of refusal are kept apart: a file that is no archive gives E_FAIL, a null input
// E_INVALIDARG and a null output E_POINTER.
TEST_F(ArchiveServiceTest, ArgumentsAndNonArchivesAreRefused) {
  fs::path text = root_ / "plain.txt";
  std::ofstream(text) << "no zip";
  ComPtr<YzIStringArray> names;
  ComPtr<YzIMemory> bytes;
  EXPECT_EQ(archives_->ExtractAll(Wide(text).c_str(), Wide(root_).c_str()), E_FAIL);
  EXPECT_EQ(archives_->ListEntries(Wide(text).c_str(), names.Put()), E_FAIL);
  EXPECT_EQ(archives_->ExtractMatching(Wide(text).c_str(), u"a", Wide(root_).c_str()), E_FAIL);
  EXPECT_EQ(archives_->ReadEntry(Wide(text).c_str(), u"a", bytes.Put()), E_FAIL);
  EXPECT_EQ(archives_->ExtractAll(nullptr, u"/x"), E_INVALIDARG);
  EXPECT_EQ(archives_->ExtractMatching(Wide(archive_).c_str(), nullptr, u"/x"), E_INVALIDARG);
  EXPECT_EQ(archives_->ListEntries(Wide(archive_).c_str(), nullptr), E_POINTER);
  EXPECT_EQ(archives_->ReadEntry(Wide(archive_).c_str(), u"a", nullptr), E_POINTER);
}

TEST(DirectoryService, SeedsTheProgramFolderAndKeepsKeysExactly) {
  LoadedCore core;
  ASSERT_TRUE(core.Ready());
  auto directories = core.Service<YzIDirectoryService>("DirectoryService");
  ASSERT_TRUE(directories);
  StringPtr path;
  ASSERT_EQ(directories->GetPath(u"core.exec", path.Put()), S_OK);
  WCHAR program[2048] = {};
  GetModuleFileNameW(nullptr, program, 2048);
  std::u16string folder(program);
  // The seeded folder keeps its final separator: "/opt/app/core" is cut to "/opt/app/".
  folder.resize(folder.find_last_of(u'/') + 1);
  EXPECT_EQ(TextOf(path.Get()), folder);

  // With both arguments null the key is judged first, so the answer is E_INVALIDARG and not
  // E_POINTER.
  EXPECT_EQ(directories->GetPath(nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(directories->GetPath(u"core.exec", nullptr), E_POINTER);
  ASSERT_EQ(directories->SetPath(u"user.temp", u"/tmp/x/"), S_OK);
  // Keys are compared with their capitals, so this spelling finds nothing although "user.temp" was
  // just set.
  EXPECT_EQ(directories->GetPath(u"User.Temp", path.Put()), E_INVALIDARG);
  EXPECT_EQ(directories->SetPath(u"user.temp", nullptr), E_INVALIDARG);
  EXPECT_EQ(directories->RemovePath(u"core.exec"), S_OK);
  EXPECT_EQ(directories->GetPath(u"core.exec", path.Put()), E_INVALIDARG);
  // Removing a key that is already gone is no error, but S_FALSE tells it apart from a real
  // removal.
  EXPECT_EQ(directories->RemovePath(u"core.exec"), S_FALSE);
}

// An installation's archives and an empty profile in a temporary folder, named by the keys the
// host would enter.
class DirectoryBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core_.Ready());
    root_ = temp_.path();
    modules_ = root_ / "install" / "modules";
    settings_ = root_ / "profile" / "setting";
    // The temp folder is only named here, not created; tests that need content in it make it
    // themselves.
    usertemp_ = root_ / "profile" / "temp";
    fs::create_directories(modules_);
    fs::create_directories(settings_);
    directories_ = core_.Service<YzIDirectoryService>("DirectoryService");
    ASSERT_TRUE(directories_);
    // Folder values are entered with a trailing "/", the same form in which the service seeds its
    // own program folder.
    directories_->SetPath(u"client.modules", (Wide(modules_) + u"/").c_str());
    directories_->SetPath(u"user.setting", (Wide(settings_) + u"/").c_str());
    directories_->SetPath(u"user.temp", (Wide(usertemp_) + u"/").c_str());
    auto plugins = core_.Service<YzIPluginService>("PluginService");
    UnknownPtr plugin;
    ASSERT_EQ(plugins->GetPlugin(MakeContract("DirectoryBuilder").c_str(), core_.core.Get(), plugin.Put()), S_OK);
    // The plug-in arrives as a plain IUnknown, so the builder interface has to be queried from it.
    builder_ = plugin.As<YzIDirectoryBuilder>();
    ASSERT_TRUE(builder_);
  }
  LoadedCore core_;
  tw::testing::ScopedTempDir temp_;
  fs::path root_, modules_, settings_, usertemp_;
  ComPtr<YzIDirectoryService> directories_;
  ComPtr<YzIDirectoryBuilder> builder_;
};

TEST_F(DirectoryBuilderTest, ANewProfileIsExpandedFromTheBaseArchiveAndItsLanguage) {
  ASSERT_TRUE(WriteZip((modules_ / "base.yz").string(), {{"default/user.ini", "[A]\r\nb=1\r\n"},
                                                          {"default/skins/basic/skin.json", "{}"},
                                                          {"widget/main.xml", "<w/>"}}));
  // The language archives carry the decimal language id in their names and hold the same entry
  // with different content, so lang.txt tells which of them was used.
  ASSERT_TRUE(WriteZip((modules_ / "base_1041.yz").string(), {{"default/lang.txt", "ja"}}));
  ASSERT_TRUE(WriteZip((modules_ / "base_1033.yz").string(), {{"default/lang.txt", "en"}}));
  // A read-only file of an earlier profile is replaced.
  std::ofstream(settings_ / "user.ini") << "old";
  fs::permissions(settings_ / "user.ini", fs::perms(0444));
  // A leftover in the temp folder must disappear, because building a profile starts that folder
  // afresh.
  fs::create_directories(usertemp_ / "stale");

  ASSERT_EQ(builder_->BuildProfile(u"base"), S_OK);
  EXPECT_FALSE(fs::exists(usertemp_ / "stale"));
  EXPECT_TRUE(fs::exists(usertemp_ / "widget" / "main.xml"));
  // What lies under "default/" in the archive lands in the settings folder without that prefix,
  // while the widget files checked above go to the temp folder.
  EXPECT_EQ(Contents(settings_ / "user.ini"), "[A]\r\nb=1\r\n");
  EXPECT_EQ(Contents(settings_ / "skins" / "basic" / "skin.json"), "{}");
  // The current language starts as Japanese.
  EXPECT_EQ(Contents(settings_ / "lang.txt"), "ja");

  // The keys the profile's users ask name the files that were laid out.
  directories_->SetPath(u"file.user.ini", Wide(settings_ / "user.ini").c_str());
  StringPtr path;
  ASSERT_EQ(directories_->GetPath(u"file.user.ini", path.Put()), S_OK);
  EXPECT_TRUE(fs::is_regular_file(tw::Utf16ToUtf8(TextOf(path.Get()))));

  auto translator = core_.Service<YzITranslatorService>("TranslatorService");
  translator->LoadLanguage(u"1033");
  translator->SetCurrentLanguage(u"1033");
  // The second build runs over the finished profile. The change from "ja" to "en" shows that the
  // language is asked at each build and that existing files are overwritten.
  ASSERT_EQ(builder_->BuildProfile(u"base"), S_OK);
  EXPECT_EQ(Contents(settings_ / "lang.txt"), "en");
}

TEST_F(DirectoryBuilderTest, WithoutTheBaseArchiveNothingChanges) {
  // This folder would be lost if the builder emptied the temp folder before finding out that the
  // archive is missing.
  fs::create_directories(usertemp_ / "kept");
  EXPECT_EQ(builder_->BuildProfile(u"base"), E_FAIL);
  EXPECT_EQ(builder_->ExpandModule(u"widget"), E_FAIL);
  EXPECT_TRUE(fs::exists(usertemp_ / "kept"));
  EXPECT_EQ(builder_->ExpandModule(nullptr), E_INVALIDARG);
  // Without its folders the builder does nothing at all.
  ASSERT_TRUE(WriteZip((modules_ / "base.yz").string(), {{"default/a.txt", "a"}}));
  // The base archive exists by now, so the missing settings key is the one reason left for the
  // failure.
  directories_->RemovePath(u"user.setting");
  EXPECT_EQ(builder_->BuildProfile(u"base"), E_FAIL);
  EXPECT_TRUE(fs::exists(usertemp_ / "kept"));
}

TEST_F(DirectoryBuilderTest, ModulesAndFoldersAreCopiedAndOnlyTheExactExtensionUnpacks) {
  ASSERT_TRUE(WriteZip((modules_ / "base.yz").string(), {{"widget/main.xml", "<w/>"}, {"other/x.txt", "x"}}));
  // The leftover sits inside the module's own folder, which shows that the old copy is removed and
  // not merely written over.
  fs::create_directories(usertemp_ / "widget" / "stale");
  ASSERT_EQ(builder_->ExpandModule(u"widget"), S_OK);
  EXPECT_TRUE(fs::exists(usertemp_ / "widget" / "main.xml"));
  EXPECT_FALSE(fs::exists(usertemp_ / "widget" / "stale"));
  // The archive also holds "other/x.txt"; expanding one module must not bring in its neighbours.
  EXPECT_FALSE(fs::exists(usertemp_ / "other"));
  // A module name that climbs out of "user.temp" removes nothing.
  for (const char16_t* climbing : {u"..", u"widget/../..", u"/abs"}) {
    EXPECT_EQ(builder_->ExpandModule(climbing), E_INVALIDARG);
  }
  EXPECT_TRUE(fs::exists(usertemp_ / "widget" / "main.xml"));
  EXPECT_TRUE(fs::exists(settings_));

  fs::path target = root_ / "target";
  fs::create_directories(target);
  // Given the path of an archive in place of a folder, the call unpacks it into the target.
  EXPECT_EQ(builder_->CopyFolder(Wide(modules_ / "base.yz").c_str(), Wide(target).c_str()), S_OK);
  EXPECT_TRUE(fs::exists(target / "other" / "x.txt"));
  fs::copy_file(modules_ / "base.yz", root_ / "BASE.YZ");
  // The bytes are the same as before and only the capitals of the name differ, so the refusal can
  // come from nothing but the extension.
  EXPECT_EQ(builder_->CopyFolder(Wide(root_ / "BASE.YZ").c_str(), Wide(target).c_str()), E_FAIL);

  // A folder is copied whole; archives inside it are copied, not unpacked.
  fs::path copy = root_ / "copy";
  fs::create_directories(copy);
  // The content of the source folder is copied, not the folder itself: install/modules/base.yz
  // becomes copy/modules/base.yz.
  ASSERT_EQ(builder_->CopyFolder(Wide(root_ / "install").c_str(), Wide(copy).c_str()), S_OK);
  EXPECT_TRUE(fs::is_regular_file(copy / "modules" / "base.yz"));
  // The destination has to exist beforehand, which is why the earlier targets were created first.
  EXPECT_EQ(builder_->CopyFolder(Wide(root_ / "install").c_str(), Wide(root_ / "missing").c_str()), E_FAIL);
}

}  // namespace
