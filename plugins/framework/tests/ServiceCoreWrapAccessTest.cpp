// The wrapper's typed access to settings, directories, tabs and browsers: the texts the core
// keeps read as flags and numbers with their defaults, and tabs and browsers read through the
// tab model with the fall-backs between a tab and its browser.
#include <gtest/gtest.h>

#include <map>

#include "FrameworkTestCore.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzITranslatorService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/NullTabModel.h"
#include "framework/ServiceCoreWrap.h"
#include "framework/Utilities.h"
#include "platform/com/stream.h"
#include "platform/testing/ScopedSystemSettings.h"

namespace {

using core_library::testing::FakeDirectoryService;
using core_library::testing::FakePropertyService;

// A browser whose properties are texts the test sets.
class TextBrowser final : public tw::UncountedComObject<YzIBrowser> {
 public:
  STDMETHODIMP GetBrowserId(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetProperty(LPCWSTR name, IUnknown** value) override {
    *value = nullptr;
    // An unknown name fails with a null value, while a known name with empty text succeeds. The
    // fall-back tests depend on that difference.
    auto found = properties.find(name);
    if (found == properties.end()) return E_INVALIDARG;
    *value = static_cast<YzIString*>(YziString::FromStdString(found->second));
    return S_OK;
  }
  STDMETHODIMP SetProperty(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP ExecuteCommand(LPCWSTR, YzIStringDictionary*, IUnknown**) override { return E_NOTIMPL; }

  std::map<std::u16string, std::u16string> properties;
};

// A tab with text properties and an optional browser.
class TextTab final : public tw::UncountedComObject<core_library::testing::NullTab> {
 public:
  // A missing browser is reported twice, by a null pointer and by a failing result. A present one
  // is handed out with a reference added, as COM expects of an out pointer.
  STDMETHODIMP GetBrowser(YzIBrowser** out) override {
    *out = browser;
    if (!browser) return E_NOINTERFACE;
    browser->AddRef();
    return S_OK;
  }
  // A tab hands its properties out as variants, whereas the browser above and the group below hand
  // out strings.
  STDMETHODIMP GetProperty(LPCWSTR name, YzIVariant** value) override {
    *value = nullptr;
    auto found = properties.find(name);
    if (found == properties.end()) return E_INVALIDARG;
    *value = YziVariant::Create(found->second).Detach();
    return S_OK;
  }

  // Borrowed from the test, which swaps it between calls to compare a tab with and without a
  // browser.
  YzIBrowser* browser = nullptr;
  std::map<std::u16string, std::u16string> properties;
};

class TextGroup final : public tw::UncountedComObject<core_library::testing::NullTabGroup> {
 public:
  STDMETHODIMP GetProperty(LPCWSTR name, YzIString** value) override {
    *value = nullptr;
    auto found = properties.find(name);
    if (found == properties.end()) return E_INVALIDARG;
    *value = YziString::FromStdString(found->second);
    return S_OK;
  }
  std::map<std::u16string, std::u16string> properties;
};

// Each call hands out the same table, so a value the wrapper takes out is also gone for the next
// caller.
class StorageService final : public tw::UncountedComObject<YzIGlobalStorageService, core_library::testing::FakeServicePart> {
 public:
  STDMETHODIMP GetStorage(YzIDictionary** storage) override {
    *storage = table.Get();
    table->AddRef();
    return S_OK;
  }
  // The service keeps its own reference, so the table outlives callers that release theirs.
  ComPtr<YziDictionary> table = YziDictionary::Create();
};

class ServiceCoreWrapAccessTest : public ::testing::Test {
 protected:
  // The services are in the core before the wrapper is made from it. Each cast picks the one
  // interface under which the fake is registered.
  ServiceCoreWrapAccessTest() {
    core_.core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties_));
    core_.core.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories_));
    core_.core.Add("TranslatorService", static_cast<YzITranslatorService*>(&translator_));
    core_.core.Add("GlobalStorageService", static_cast<YzIGlobalStorageService*>(&storage_));
    core_.factory.makesVariantBuilders = true;
    wrap_ = CreateServiceCoreWrap(&core_.core, false);
  }

  // The fakes outlive the core, which holds them until it goes.
  FakePropertyService properties_;
  FakeDirectoryService directories_;
  core_library::testing::FakeTranslatorService translator_;
  StorageService storage_;
  FrameworkTestCore core_;
  // Declared last and so destroyed first, while the core and the services it reads still exist.
  ComPtr<IServiceCoreWrap> wrap_;
};

TEST_F(ServiceCoreWrapAccessTest, SettingsReadAsFlagsAndNumbersWithTheirDefaults) {
  // Padding and capitals must not matter: this reads as true although the default passed below is
  // false.
  properties_.values[u"flag.caps"] = u"  TRUE ";
  properties_.values[u"flag.yes"] = u"yes";
  properties_.values[u"flag.false"] = u"False";
  properties_.values[u"empty"] = u"";
  properties_.values[u"number"] = u"-42";
  properties_.values[u"number.tail"] = u"12abc";

  EXPECT_TRUE(wrap_->GetPropertyBool(u"flag.caps", false));
  // The text yes is neither true nor false, so the result follows the default: true here, false in
  // the next check.
  EXPECT_TRUE(wrap_->GetPropertyBool(u"flag.yes", true));
  EXPECT_FALSE(wrap_->GetPropertyBool(u"flag.yes", false));
  // With a default of true, a false result shows that the text itself was recognised.
  EXPECT_FALSE(wrap_->GetPropertyBool(u"flag.false", true));
  EXPECT_TRUE(wrap_->GetPropertyBool(u"missing", true));
  // A known key with an empty value is empty, not the default; only an unknown key defaults.
  EXPECT_EQ(wrap_->GetProperty(u"empty", u"fallback"), u"");
  EXPECT_EQ(wrap_->GetProperty(u"missing", u"fallback"), u"fallback");
  EXPECT_EQ(wrap_->GetPropertyInt(u"number", 7), -42);
  // The whole text has to be a number. 12abc gives the default 7, not the leading 12.
  EXPECT_EQ(wrap_->GetPropertyInt(u"number.tail", 7), 7);

  // A missing counter counts as 0, so the first call stores 1 and the second reads that text back
  // and stores 2.
  wrap_->IncrementPropertyInt(u"counter");
  EXPECT_EQ(properties_.values[u"counter"], u"1");
  wrap_->IncrementPropertyInt(u"counter");
  EXPECT_EQ(properties_.values[u"counter"], u"2");
  wrap_->SetPropertyBool(u"stored", true);
  // The flag is stored as lower-case text, a form that GetPropertyBool accepts.
  EXPECT_EQ(properties_.values[u"stored"], u"true");
}

TEST_F(ServiceCoreWrapAccessTest, DirectoriesLanguageAndPageNames) {
  directories_.paths[u"rc.langs"] = u"/opt/tarnwick/langs";
  directories_.paths[u"client.plugins"] = u"/opt/tarnwick/plugins/";
  directories_.paths[u"file.tab.json"] = u"/home/u/tab.json";
  // A directory gets a closing slash when it lacks one, and no second one when it has it, as the
  // plug-ins path shows. A file path gets none, and an unknown directory stays empty instead of
  // becoming a lone slash.
  EXPECT_EQ(wrap_->GetLangsDir(), u"/opt/tarnwick/langs/");
  EXPECT_EQ(wrap_->GetPluginsDir(), u"/opt/tarnwick/plugins/");
  EXPECT_EQ(wrap_->GetTabFilePath(), u"/home/u/tab.json");
  EXPECT_EQ(wrap_->GetSoundsDir(), u"");

  tw::testing::ScopedSystemSettings settings;
  // 0x0407 is 4 * 256 + 7 = 1031, the number expected below whenever the translator's language is
  // no number.
  settings->systemLangId = 0x0407;
  settings.Apply();
  struct Case {
    const char16_t* current;
    // Decimal text is taken as the id itself. A name such as ja-JP and an empty text both fall
    // back to the system language.
    INT id;
  } languages[] = {{u"1041", 1041}, {u"ja-JP", 1031}, {u"", 1031}};
  for (const Case& c : languages) {
    translator_.current = c.current;
    EXPECT_EQ(wrap_->GetLanguageId(), c.id) << tw::Utf16ToUtf8(c.current);
  }
  // The loop left the language empty, which would put 1031 into the address.
  translator_.current = u"1041";
  // The id is padded with zeros to six digits: 42 becomes 000042.
  EXPECT_EQ(wrap_->GetRelocateUrl(42), u"https://www." TARNWICK_CONTRACT_DOMAIN "/relocate.php?id=000042&lang=1041");

  // The file name after the last slash or backslash is compared without regard to case. It must be
  // the whole name, so the one ending in .bak does not match.
  EXPECT_TRUE(wrap_->IsSiteUpdatesPage(u"file:///C:/profile/SITEUPDATES.HTML"));
  EXPECT_TRUE(wrap_->IsSiteUpdatesPage(u"C:\\pages\\siteupdates.html"));
  EXPECT_FALSE(wrap_->IsSiteUpdatesPage(u"https://example.com/siteupdates.html.bak"));
}

TEST_F(ServiceCoreWrapAccessTest, TabsAndBrowsersFallBackBetweenEachOther) {
  TextBrowser chromium, trident;
  // Title and address are present but empty, which is not the same as missing: the tab checks
  // below treat the two differently.
  chromium.properties = {{u"engine-id", u"{5cf1b41a-5c79-4b9b-aa10-f28040264cff}"}, {u"title", u""}, {u"uri", u""},
                         {u"zoom-ratio", u"150"}, {u"window-handle", u"4660"}};
  trident.properties = {{u"engine-id", u"{TRIDENT}"}, {u"zoom-ratio", u"abc"}};
  EXPECT_EQ(wrap_->GetBrowserEngineKind(&chromium), 1);
  EXPECT_EQ(wrap_->GetBrowserEngineKind(&trident), 2);
  EXPECT_EQ(wrap_->GetBrowserEngineKind(nullptr), 0);
  EXPECT_EQ(wrap_->GetZoomRatio(&chromium), 150);
  // A ratio that is not a number counts as 100, and so does a missing one, as the bare browser
  // shows.
  EXPECT_EQ(wrap_->GetZoomRatio(&trident), 100);
  TextBrowser bare;
  EXPECT_EQ(wrap_->GetZoomRatio(&bare), 100);
  // The handle is kept as decimal text; without the property the result is 0.
  EXPECT_EQ(wrap_->GetBrowserWindowHandle(&chromium), 4660);
  EXPECT_EQ(wrap_->GetBrowserWindowHandle(&trident), 0);

  TextTab tab;
  tab.properties = {{u"title", u"Stored title"}, {u"uri", u"https://stored.example/"}};
  tab.browser = &chromium;
  // An empty browser title gives way to the tab's own, but an empty browser address does not. The
  // tab's stored address is used once there is no browser at all.
  EXPECT_EQ(wrap_->GetTabTitle(&tab), u"Stored title");  // the browser's title is empty
  EXPECT_EQ(wrap_->GetTabUri(&tab), u"");                 // the browser's, even empty
  EXPECT_EQ(wrap_->GetTabEngineKind(&tab), 1);
  tab.browser = nullptr;
  EXPECT_EQ(wrap_->GetTabUri(&tab), u"https://stored.example/");
  EXPECT_EQ(wrap_->GetTabEngineKind(&tab), 0);
  ComPtr<YzIVariant> value;
  // An empty property name yields no value, so the pointer stays null.
  wrap_->GetTabPropertyValue(&tab, u"", value.Put());
  EXPECT_FALSE(value);

  TextGroup group;
  group.properties[u"private"] = u"TRUE";
  // This flag is compared exactly, unlike GetPropertyBool: capitals do not make a group private.
  EXPECT_FALSE(wrap_->IsPrivateGroup(&group));
  group.properties[u"private"] = u"true";
  EXPECT_TRUE(wrap_->IsPrivateGroup(&group));
  EXPECT_FALSE(wrap_->IsPrivateGroup(nullptr));
}


TEST_F(ServiceCoreWrapAccessTest, AnObjectHandedOverThroughGlobalStorageIsReadOnce) {
  StorageService& storage = storage_;
  const char bytes[] = "PNG!";
  // Four bytes, leaving out the terminating zero that the array also holds.
  ComPtr<YziMemory> memory = YziMemory::Create(4, bytes);
  storage.table->SetValue(u"VaultLinkImage", static_cast<YzIMemory*>(memory.Get()));

  ComPtr<IStream> first;
  wrap_->GetVaultLinkImage(first.Put());
  ASSERT_TRUE(first);
  char read[8] = {};
  ULONG count = 0;
  // Asks for up to 8 bytes and gets the 4 there are, still with S_OK, so the text is built from
  // count and not from the buffer size.
  ASSERT_EQ(first->Read(read, sizeof read, &count), S_OK);
  EXPECT_EQ(std::string(read, count), "PNG!");
  ComPtr<IStream> second;
  // The first call took the image out of the storage table, so the second finds nothing and leaves
  // the pointer null.
  wrap_->GetVaultLinkImage(second.Put());
  EXPECT_FALSE(second);
}

}  // namespace

namespace {

// A password the user chose not to save lives only in the process value, and plug-ins that sign
// in to the account read it there.
TEST_F(ServiceCoreWrapAccessTest, TheAccountPasswordIsTheSavedOneElseTheOneKeptForThisRun) {
  // With neither key set the password is empty, not an error.
  EXPECT_EQ(wrap_->GetAccountPassword(), u"");
  properties_.values[u"app.BookmarkV3-Pass3Pass"] = u"kept-for-this-run";
  EXPECT_EQ(wrap_->GetAccountPassword(), u"kept-for-this-run");
  // An empty saved password counts as none, so the value kept for this run is still used. A plain
  // GetProperty would have returned the empty text, because the key is known.
  properties_.values[u"client.BookmarkV3-Pass3Pass"] = u"";
  EXPECT_EQ(wrap_->GetAccountPassword(), u"kept-for-this-run") << "a password cleared by a log-out";
  // Once the saved value has text it wins, although the other key is still set.
  properties_.values[u"client.BookmarkV3-Pass3Pass"] = u"saved";
  EXPECT_EQ(wrap_->GetAccountPassword(), u"saved");
}

}  // namespace
