/*
 * Tests the IniProfile plugin, which loads INI files into PropertyService and writes the
 * properties back to a file. The fixture brings up a loaded core, gets the plugin from
 * PluginService and works on files in a temporary folder. A test typically writes a file, loads it
 * under a name, changes properties through PropertyService and compares the saved bytes. Load
 * comes before Save with a null path, because Save then writes to the path the name was loaded
 * from.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CoreTestSupport.h"
#include "core_library/YzIIniProfile.h"
#include "core_library/YzIPlugin.h"
#include "platform/testing/FileFaults.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

namespace fs = std::filesystem;

class IniProfileTest : public ::testing::Test {
 protected:
  // The profile and its options are two interfaces of the same plugin object, so an option set
  // through one acts on the other.
  void SetUp() override {
    ASSERT_TRUE(core_.Ready());
    auto plugins = core_.Service<YzIPluginService>("PluginService");
    UnknownPtr plugin;
    ASSERT_EQ(plugins->GetPlugin(MakeContract("IniProfile").c_str(), core_.core.Get(), plugin.Put()), S_OK);
    profile_ = plugin.As<YzIIniProfile>();
    options_ = plugin.As<YzIIniProfileOptions>();
    properties_ = core_.Service<YzIPropertyService>("PropertyService");
    ASSERT_TRUE(profile_ && options_ && properties_);
    folder_ = temp_.path();
  }
  std::u16string Path(const char* name) { return tw::Utf8ToUtf16((folder_ / name).string()); }
  // Binary mode, here and in Read, keeps the line ends exactly as they are, so the tests can
  // compare \r\n byte for byte.
  void Write(const char* name, const std::string& text) { std::ofstream(folder_ / name, std::ios::binary) << text; }
  std::string Read(const char* name) {
    std::ifstream file(folder_ / name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // Returns the text alone; pass `hr` to tell a missing property from one that has a value.
  std::u16string Value(const char16_t* key, HRESULT* hr = nullptr) {
    StringPtr value;
    HRESULT r = properties_->GetValue(key, value.Put());
    if (hr) *hr = r;
    return TextOf(value.Get());
  }

  LoadedCore core_;
  tw::testing::ScopedTempDir temp_;
  fs::path folder_;
  ComPtr<YzIIniProfile> profile_;
  ComPtr<YzIIniProfileOptions> options_;
  ComPtr<YzIPropertyService> properties_;
};

TEST_F(IniProfileTest, AFileLoadsUnderItsNameAndASecondLoadDropsWhatLeftTheFile) {
  Write("urls.ini", "[StringTable]\r\nHome = \"  spaced  \"  \r\nHalf=\"open\r\nGone=soon\r\n");
  EXPECT_EQ(profile_->IsLoaded(u"urls.ini"), S_FALSE);
  ASSERT_EQ(profile_->Load(u"urls.ini", Path("urls.ini").c_str()), S_OK);
  EXPECT_EQ(profile_->IsLoaded(u"urls.ini"), S_OK);
  // A property is named "<name>.<section>-<key>". The quotes protect the inner spaces, while the
  // spaces outside them are dropped.
  EXPECT_EQ(Value(u"urls.ini.StringTable-Home"), u"  spaced  ");
  // An opening quote without its partner is removed as well.
  EXPECT_EQ(Value(u"urls.ini.StringTable-Half"), u"open");
  EXPECT_EQ(Value(u"urls.ini.StringTable-Gone"), u"soon");

  Write("urls.ini", "[StringTable]\r\nHome=new\r\n");
  ASSERT_EQ(profile_->Load(u"urls.ini", Path("urls.ini").c_str()), S_OK);
  HRESULT hr = S_OK;
  Value(u"urls.ini.StringTable-Gone", &hr);
  EXPECT_EQ(hr, E_INVALIDARG);
  EXPECT_EQ(Value(u"urls.ini.StringTable-Home"), u"new");

  // A missing file is no error: the old settings go and the path is remembered.
  EXPECT_EQ(profile_->Load(u"central.ini", Path("missing.ini").c_str()), S_FALSE);
  // The name counts as loaded although Load answered S_FALSE and there was no file to read.
  EXPECT_EQ(profile_->IsLoaded(u"central.ini"), S_OK);
  EXPECT_EQ(profile_->Load(nullptr, Path("urls.ini").c_str()), E_INVALIDARG);
}

TEST_F(IniProfileTest, SavingWritesQuotedValuesAndLeavesOutThoseEqualToTheirDefaults) {
  Write("defaults.ini", "[General]\r\nhome=about:blank\r\nsize=10\r\n");
  // Defaults are kept under the same name as the user's file, which is what lets Save compare the
  // two.
  ASSERT_EQ(profile_->LoadDefaults(u"user.ini", Path("defaults.ini").c_str()), S_OK);
  Write("user.ini", "[General]\r\nhome=http://example.com/\r\nsize=12\r\n");
  ASSERT_EQ(profile_->Load(u"user.ini", Path("user.ini").c_str()), S_OK);
  EXPECT_EQ(Value(u"user.ini.General-home"), u"http://example.com/");

  properties_->SetValue(u"user.ini.General-size", u"10");  // changed back to its default
  properties_->SetValue(u"user.ini.General-title", u" two\r\nlines ");
  properties_->SetValue(u"other.ini.General-x", u"not ours");
  ASSERT_EQ(profile_->Save(u"user.ini", nullptr), S_OK);
  // size is back at its default of 10 and is left out, home differs and is written, and title
  // loses its line break but keeps its outer spaces. The property under other.ini belongs to
  // another name and stays out.
  EXPECT_EQ(Read("user.ini"), "[General]\r\nhome=\"http://example.com/\"\r\ntitle=\" twolines \"\r\n");

  // Loading it again gives the same settings back, spaces and all.
  ASSERT_EQ(profile_->Load(u"user.ini", Path("user.ini").c_str()), S_OK);
  EXPECT_EQ(Value(u"user.ini.General-title"), u" twolines ");
  // The saved file has no size any more, so the 10 comes from the defaults.
  EXPECT_EQ(Value(u"user.ini.General-size"), u"10");

  // Without a path Save needs one remembered from a load, and this name has none. An empty path is
  // refused and not treated like null.
  EXPECT_EQ(profile_->Save(u"never.ini", nullptr), E_INVALIDARG);
  EXPECT_EQ(profile_->Save(u"user.ini", u""), E_INVALIDARG);
  EXPECT_EQ(profile_->Save(nullptr, Path("x.ini").c_str()), E_INVALIDARG);
  ASSERT_EQ(profile_->Save(u"user.ini", Path("copy.ini").c_str()), S_OK);
  EXPECT_EQ(Read("copy.ini"), Read("user.ini"));
}

TEST_F(IniProfileTest, ASaveThatCannotBeWrittenFailsAndKeepsTheStoredFile) {
  const std::string stored = "[General]\r\nhome=\"http://example.com/\"\r\n";
  Write("user.ini", stored);
  ASSERT_EQ(profile_->Load(u"user.ini", Path("user.ini").c_str()), S_OK);
  properties_->SetValue(u"user.ini.General-home", u"http://changed.example/");
  // Fails the save at two stages, while the new content is written and when it is renamed over the
  // old file. In both cases the stored file must keep its old bytes.
  for (tw::FileFaultKind kind : {tw::FileFaultKind::Write, tw::FileFaultKind::Rename}) {
    tw::testing::ScopedFileFault fault(kind, 1, ERROR_DISK_FULL);
    EXPECT_TRUE(FAILED(profile_->Save(u"user.ini", nullptr)));
    EXPECT_EQ(Read("user.ini"), stored);
  }
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder_)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);  // no temporary file is left behind
  // The fault ended with its scope, and the changed value is still in PropertyService, so a
  // repeated save succeeds.
  ASSERT_EQ(profile_->Save(u"user.ini", nullptr), S_OK);
  EXPECT_EQ(Read("user.ini"), "[General]\r\nhome=\"http://changed.example/\"\r\n");
}

TEST_F(IniProfileTest, TheStripOptionIsUnsetUntilChosen) {
  // The option has three states: a failure code while unset, S_OK for true and S_FALSE for false.
  // SUCCEEDED() cannot tell true from false here.
  EXPECT_TRUE(FAILED(options_->GetStripNewLine()));
  ASSERT_EQ(options_->SetStripNewLine(true), S_OK);
  EXPECT_EQ(options_->GetStripNewLine(), S_OK);
  ASSERT_EQ(options_->SetStripNewLine(false), S_OK);
  EXPECT_EQ(options_->GetStripNewLine(), S_FALSE);
  ComPtr<YzIStringDictionary> options;
  ASSERT_EQ(profile_->GetOptions(options.Put()), S_OK);
  StringPtr value;
  ASSERT_EQ(options->GetValue(u"StripNewLine", value.Put()), S_OK);
  EXPECT_EQ(TextOf(value.Get()), u"false");
  EXPECT_EQ(profile_->GetOptions(nullptr), E_POINTER);

  auto identity = options_.As<YzIPlugin>();
  ASSERT_TRUE(identity);
  StringPtr guid;
  identity->GetGUID(guid.Put());
  EXPECT_EQ(TextOf(guid.Get()), u"{54779184-4BCB-4A32-B9F0-5F29839EA082}");
}

}  // namespace
