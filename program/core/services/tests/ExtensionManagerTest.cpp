/*
 * Runs the extension manager against a real loaded core, with a temporary folder standing in for
 * the user's extensions and plugins. Tests write description files and zip archives there, ask the
 * manager for a list, then check the names, values and icon files that result. The folder paths
 * reach the manager through DirectoryService settings, so they are in place before any manager is
 * requested. A manager keeps its lists once made, so tests that need a second reading create a new
 * object through the library's YzGetPlugin entry point.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CoreTestSupport.h"
#include "ZipFixture.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIExtensionManager.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzITranslatorService.h"
#include "platform/testing/FileFaults.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string Contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The description must not be null. A failed lookup shows in hr; an object without the module info
// interface reports E_NOINTERFACE there.
std::u16string ValueOf(IUnknown* description, const char16_t* name, HRESULT* hr = nullptr) {
  ComPtr<YzIExtensionModuleInfo> info;
  description->QueryInterface(__uuidof(YzIExtensionModuleInfo), info.PutVoid());
  StringPtr value;
  HRESULT r = info ? info->GetValue(name, value.Put()) : E_NOINTERFACE;
  if (hr) *hr = r;
  return TextOf(value.Get());
}

// A null list yields no names, just like an empty one, so callers check the result of
// GetExtensions first.
std::vector<std::u16string> Names(YzIArray* list) {
  std::vector<std::u16string> names;
  UINT count = 0;
  if (list) list->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    UnknownPtr item;
    list->GetAt(i, item.Put());
    names.push_back(ValueOf(item.Get(), u"name"));
  }
  return names;
}

class ExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core_.Ready());
    root_ = temp_.path();
    extensions_ = root_ / "extensions";
    plugins_ = root_ / "plugins";
    fs::create_directories(extensions_);
    fs::create_directories(plugins_);
    // Both paths end in a slash and point into the temporary folder. The second is also where
    // unpacked icons go, under v3 and then the extension id.
    directories_ = core_.Service<YzIDirectoryService>("DirectoryService");
    directories_->SetPath(u"user.setting.extensions", tw::Utf8ToUtf16(extensions_.string() + "/").c_str());
    directories_->SetPath(u"client.plugins", tw::Utf8ToUtf16(plugins_.string() + "/").c_str());
  }
  // The id becomes the file name and body the content of the root element. The stream is a
  // temporary, so the file is flushed and closed when the statement ends, before a manager can
  // read it.
  void Description(const std::string& id, const std::string& body) {
    std::ofstream(extensions_ / (id + ".fm"), std::ios::binary) << "\xEF\xBB\xBF<extension>" << body << "</extension>";
  }
  ComPtr<YzIExtensionManager> Manager() {
    auto plugins = core_.Service<YzIPluginService>("PluginService");
    UnknownPtr plugin;
    plugins->GetPlugin(MakeContract("ExtensionManager").c_str(), core_.core.Get(), plugin.Put());
    return plugin.As<YzIExtensionManager>();
  }
  // Members are destroyed in reverse order, so the directory service pointer is released before
  // the core that supplied it goes away.
  LoadedCore core_;
  tw::testing::ScopedTempDir temp_;
  fs::path root_, extensions_, plugins_;
  ComPtr<YzIDirectoryService> directories_;
};

TEST_F(ExtensionTest, ExtensionsAreListedByKindWithTheirIconsUnpackedOnce) {
  Description("Alpha", "<type>plugin</type><name>Alpha</name><icon>icon.png</icon><icon-large>img/big.png</icon-large>");
  ASSERT_TRUE(WriteZip((extensions_ / "Alpha.yz").string(), {{"Alpha/icon.png", "small"}, {"Alpha/img/big.png", "big"}}));
  Description("Skin", "<type>skin</type><name>Skin</name>");
  ASSERT_TRUE(WriteZip((extensions_ / "Skin.yz").string(), {{"Skin/x", "x"}}));
  // Orphan has no archive beside its description, which is enough to keep it out of the plugin
  // list.
  Description("Orphan", "<type>plugin</type><name>Orphan</name>");
  // Core does have an archive, but the type client belongs to neither the plugin list nor the skin
  // list.
  Description("Core", "<type>client</type><name>Core</name>");
  ASSERT_TRUE(WriteZip((extensions_ / "Core.yz").string(), {{"Core/x", "x"}}));
  // An icon already in the cache is not taken out again.
  fs::create_directories(plugins_ / "v3" / "Alpha" / "img");
  // The text differs from the "big" stored in the archive, so the later check can tell a kept file
  // from one unpacked again.
  std::ofstream(plugins_ / "v3" / "Alpha" / "img" / "big.png") << "cached";

  auto manager = Manager();
  ASSERT_TRUE(manager);
  ComPtr<YzIArray> list;
  ASSERT_EQ(manager->GetExtensions(kYzExtensionPlugins, list.Put()), S_OK);
  EXPECT_EQ(Names(list.Get()), (std::vector<std::u16string>{u"Alpha"}));
  UnknownPtr alpha;
  list->GetAt(0, alpha.Put());
  const fs::path icons = plugins_ / "v3" / "Alpha";
  EXPECT_EQ(ValueOf(alpha.Get(), u"icon-path"), tw::Utf8ToUtf16((icons / "icon.png").string()));
  EXPECT_EQ(Contents(icons / "icon.png"), "small");
  EXPECT_EQ(Contents(icons / "img" / "big.png"), "cached");

  ASSERT_EQ(manager->GetExtensions(kYzExtensionSkins, list.Put()), S_OK);
  EXPECT_EQ(Names(list.Get()), (std::vector<std::u16string>{u"Skin"}));
  EXPECT_EQ(manager->GetExtensions(2, list.Put()), E_UNEXPECTED);
  EXPECT_EQ(manager->GetExtensions(0, nullptr), E_POINTER);

  // The lists are made once per object.
  Description("Late", "<type>plugin</type><name>Late</name>");
  // Late has the right type and an archive, so only the reuse of the first list can explain why it
  // is missing below.
  ASSERT_TRUE(WriteZip((extensions_ / "Late.yz").string(), {{"Late/x", "x"}}));
  ASSERT_EQ(manager->GetExtensions(kYzExtensionPlugins, list.Put()), S_OK);
  EXPECT_EQ(Names(list.Get()), (std::vector<std::u16string>{u"Alpha"}));
}

TEST_F(ExtensionTest, AnIconNameThatLeavesTheCacheFolderIsNotWritten) {
  Description("Evil", "<type>plugin</type><name>Evil</name><icon>../../escape.png</icon>"
                      "<icon-large>/abs.png</icon-large>");
  // The entries carry exactly the names the description asks for, so a missing entry cannot be why
  // no icon is written.
  ASSERT_TRUE(WriteZip((extensions_ / "Evil.yz").string(), {{"Evil/../../escape.png", "x"}, {"Evil//abs.png", "x"}}));
  ComPtr<YzIArray> list;
  ASSERT_EQ(Manager()->GetExtensions(kYzExtensionPlugins, list.Put()), S_OK);
  ASSERT_EQ(Names(list.Get()), (std::vector<std::u16string>{u"Evil"}));
  UnknownPtr evil;
  list->GetAt(0, evil.Put());
  HRESULT hr = S_OK;
  // The extension itself stays listed; only its icon is dropped, and icon-path then fails as a
  // value that is not there.
  ValueOf(evil.Get(), u"icon-path", &hr);
  EXPECT_EQ(hr, E_INVALIDARG);
  // From plugins/v3/Evil, two steps up lead to plugins, so ../../escape.png would land here. The
  // next check covers one level higher.
  EXPECT_FALSE(fs::exists(plugins_ / "escape.png"));
  EXPECT_FALSE(fs::exists(root_ / "escape.png"));
}

TEST_F(ExtensionTest, AnIdThatNamesNoFolderOfItsOwnGetsNoIconFolder) {
  // The files "...fm" and "...yz" give the id "..".
  std::ofstream(extensions_ / "...fm", std::ios::binary) << "<extension><type>plugin</type><name>Dots</name>"
                                                            "<icon>dots.png</icon></extension>";
  ASSERT_TRUE(WriteZip((extensions_ / "...yz").string(), {{"../dots.png", "x"}}));
  ComPtr<YzIArray> list;
  ASSERT_EQ(Manager()->GetExtensions(kYzExtensionPlugins, list.Put()), S_OK);
  EXPECT_EQ(Names(list.Get()), (std::vector<std::u16string>{u"Dots"}));
  // With the id "..", the icon folder v3/.. is plugins itself, so dots.png would appear here.
  EXPECT_FALSE(fs::exists(plugins_ / "dots.png"));
  EXPECT_FALSE(fs::exists(plugins_ / "v3" / "dots.png"));
}

TEST_F(ExtensionTest, AnIconThatCouldNotBeWrittenIsUnpackedByTheNextListing) {
  Description("Alpha", "<type>plugin</type><name>Alpha</name><icon>icon.png</icon>");
  ASSERT_TRUE(WriteZip((extensions_ / "Alpha.yz").string(), {{"Alpha/icon.png", "small"}}));
  using YzGetPluginFunction = HRESULT (*)(LPCSTR, YzIServiceCore*, IUnknown**);
  auto getPlugin = reinterpret_cast<YzGetPluginFunction>(core_.getFunction("YzGetPlugin"));
  // Calls the factory directly to get a new manager each time, since one that already holds its
  // lists would not try the icon again.
  auto list = [&] {
    UnknownPtr plugin;
    getPlugin(MakeContract("ExtensionManager").c_str(), core_.core.Get(), plugin.Put());
    ComPtr<YzIArray> extensions;
    return plugin && SUCCEEDED(plugin.As<YzIExtensionManager>()->GetExtensions(0, extensions.Put()));
  };
  const fs::path icon = plugins_ / "v3" / "Alpha" / "icon.png";
  {
    tw::testing::ScopedFileFault fault(tw::FileFaultKind::Write, 1, ERROR_DISK_FULL);
    // A failed icon write does not fail the listing.
    ASSERT_TRUE(list());
  }
  // Not even a partial file may remain: an icon that exists counts as cached, so the next listing
  // would keep the broken one.
  EXPECT_FALSE(fs::exists(icon));
  ASSERT_TRUE(list());
  EXPECT_EQ(Contents(icon), "small");
}

TEST_F(ExtensionTest, ADescriptionNestedTooDeeplyIsReadAsEmpty) {
  const int levels = 200000;
  std::string deep, quoted;
  for (int i = 0; i < levels; ++i) deep += "<a>";
  // A quote inside an element name opens no attribute value, so it hides nothing that follows.
  for (int i = 0; i < levels; ++i) quoted += "<a'>";
  // The elements stay open, so the depth reaches 200000 before the closing extension tag. Read as
  // empty, the description has no type and drops out of the list.
  Description("Deep", "<type>plugin</type><name>Deep</name><x>" + deep);
  Description("Quoted", "<type>plugin</type><name>Quoted</name><x>" + quoted + "<b c='>");
  // The tags inside the XML comment are never closed, yet they must not affect the reading. This
  // entry also shows that its two neighbours do not spoil the whole listing.
  Description("Fine", "<!-- <a><a> --><type>plugin</type><name>Fine</name>");
  for (const char* id : {"Deep", "Quoted", "Fine"}) {
    // Each one gets an archive, because without it Deep and Quoted would be absent for the same
    // reason as Orphan above.
    ASSERT_TRUE(WriteZip((extensions_ / (std::string(id) + ".yz")).string(), {{std::string(id) + "/x", "x"}}));
  }
  ComPtr<YzIArray> list;
  ASSERT_EQ(Manager()->GetExtensions(kYzExtensionPlugins, list.Put()), S_OK);
  EXPECT_EQ(Names(list.Get()), (std::vector<std::u16string>{u"Fine"}));
}

TEST_F(ExtensionTest, TheOnOffChoiceIsAUserSettingThatOnlyTrueEnables) {
  auto manager = Manager();
  auto properties = core_.Service<YzIPropertyService>("PropertyService");
  ASSERT_EQ(manager->SetExtensionEnabled(u"Alpha", true), S_OK);
  StringPtr stored;
  ASSERT_EQ(properties->GetValue1(u"client.Plugins-Alpha", stored.Put()), S_OK);
  EXPECT_EQ(TextOf(stored.Get()), u"true");
  bool enabled = false;
  ASSERT_EQ(manager->IsExtensionEnabled(u"Alpha", &enabled), S_OK);
  EXPECT_TRUE(enabled);
  // Written past the manager, straight into the setting it reads: "1" is a stored value but not
  // the text "true", so it counts as off.
  properties->SetValue(u"client.Plugins-Alpha", u"1");
  ASSERT_EQ(manager->IsExtensionEnabled(u"Alpha", &enabled), S_OK);
  EXPECT_FALSE(enabled);
  ASSERT_EQ(manager->SetExtensionEnabled(u"Alpha", false), S_OK);
  // Set to true beforehand so that the failing call below can be seen to leave the output
  // untouched.
  enabled = true;
  EXPECT_EQ(manager->IsExtensionEnabled(u"Never", &enabled), E_INVALIDARG);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(manager->IsExtensionEnabled(nullptr, &enabled), E_INVALIDARG);
  EXPECT_EQ(manager->IsExtensionEnabled(u"Alpha", nullptr), E_POINTER);
  EXPECT_EQ(manager->SetExtensionEnabled(nullptr, true), E_INVALIDARG);
  // The null check comes before the E_NOTIMPL answer.
  EXPECT_EQ(manager->Unsupported(nullptr), E_INVALIDARG);
  EXPECT_EQ(manager->Unsupported(&enabled), E_NOTIMPL);
  StringPtr guid;
  manager.As<YzIPlugin>()->GetGUID(guid.Put());
  EXPECT_EQ(TextOf(guid.Get()), u"{4bca2bd0-d820-11df-97b2-001ec20a914a}");
}

TEST_F(ExtensionTest, DescriptionTextsFollowTheLanguageAndModulesComeAsJson) {
  std::string body = "<name lgid=\"1041\">名前</name><name>Name</name><note lgid=\"1041\"></note><only lgid=\"1031\">de</only>";
  // Eleven modules are enough for a key "10", where text order and number order part ways.
  for (int i = 0; i < 11; ++i) body += "<module><file>m" + std::to_string(i) + ".yx</file></module>";
  body += "<type>plugin</type>";
  Description("Texts", body);
  ASSERT_TRUE(WriteZip((extensions_ / "Texts.yz").string(), {{"Texts/x", "x"}}));

  // Each fresh manager reads the descriptions anew, under the language current then.
  using YzGetPluginFunction = HRESULT (*)(LPCSTR, YzIServiceCore*, IUnknown**);
  auto getPlugin = reinterpret_cast<YzGetPluginFunction>(core_.getFunction("YzGetPlugin"));
  // The bracketed texts stand for a failed listing or an empty list, so a comparison shows which
  // step failed; hr is not written in those cases. Index 0 is enough because Texts is the only
  // extension in the folder.
  auto read = [&](const char16_t* name, HRESULT* hr = nullptr) -> std::u16string {
    UnknownPtr plugin;
    getPlugin(MakeContract("ExtensionManager").c_str(), core_.core.Get(), plugin.Put());
    ComPtr<YzIArray> list;
    if (!plugin || FAILED(plugin.As<YzIExtensionManager>()->GetExtensions(0, list.Put()))) return u"<no list>";
    UnknownPtr description;
    if (FAILED(list->GetAt(0, description.Put()))) return u"<not listed>";
    return ValueOf(description.Get(), name, hr);
  };
  EXPECT_EQ(read(u"name"), u"名前");
  // This text exists only for 1031, yet it is returned while the 1041 texts are in use, so a value
  // in another language is preferred to none.
  EXPECT_EQ(read(u"only"), u"de");
  HRESULT hr = S_OK;
  // The element matches the language but is empty, and that is reported as a missing value.
  read(u"note", &hr);
  EXPECT_EQ(hr, E_INVALIDARG);
  // Value names are case-sensitive: Module finds nothing, while module below gives the JSON.
  read(u"Module", &hr);
  EXPECT_EQ(hr, E_INVALIDARG);
  const std::u16string json = read(u"module");
  // Keys are sorted as text, so "10" stands between "1" and "2".
  EXPECT_LT(json.find(u"\"1\""), json.find(u"\"10\""));
  EXPECT_LT(json.find(u"\"10\""), json.find(u"\"2\""));
  EXPECT_NE(json.find(u"m10.yx"), std::u16string::npos);

  auto translator = core_.Service<YzITranslatorService>("TranslatorService");
  translator->LoadLanguage(u"2052");
  ASSERT_EQ(translator->SetCurrentLanguage(u"2052"), S_OK);
  // No name carries 2052, so the one without a language id is taken.
  EXPECT_EQ(read(u"name"), u"Name");
}

}  // namespace
