/*
 * Tests three built-in modules through their COM faces: the event manager, the INI profile and the
 * client setting reader. Each object comes from its factory function and is then asked for the
 * interface under test. Services are replaced by the base fixture's maps: a test writes values,
 * defaults or paths there, calls the module, and checks the result or the map afterwards. The
 * profile tests also work on a real file in a temporary folder, where the order of creating,
 * opening, changing and closing it decides the outcome. The last one needs a second thread to move
 * a virtual clock while Open waits.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "LegacyTestSupport.h"
#include "base/LegacyHelpers.h"
#include "host/LegacyModuleFactories.h"
#include "modules/event_manager/EventManagerModule.h"
#include "modules/ini_profile/IniProfileModule.h"
#include "ombrixlib/YIClientSettingReader.h"
#include "platform/testing/ScopedSystemSettings.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/VirtualClock.h"
#include "platform/utf16.h"

namespace {

using legacy_testing::LegacyServicesTest;
using legacy_testing::TakeText;
namespace fs = std::filesystem;

// The factory's reference is adopted, not added to, so when the local goes the returned pointer
// holds the remaining one. Callers check the result with ASSERT_TRUE, as the cast gives null when
// the object lacks the interface.
template <class T>
ComPtr<T> Make(IUnknown* (*factory)()) {
  UnknownPtr made = UnknownPtr::Adopt(factory());
  return made.As<T>();
}

// The id answered by QueryInterface and the text given by GetPluginGuid are separate values: they
// differ for the first two modules and agree for the third, so neither can be derived from the
// other.
struct ModuleRow {
  IUnknown* (*make)();
  IID ownId;
  const char16_t* guid;
};

TEST(LegacyModuleSkeletonTest, ModulesAnswerTheirIdsVersionAndGuidAndDoNothingThroughDispatch) {
  const ModuleRow rows[] = {
      {&CreateEventManagerModule, tw::GuidFromText("70DC123B-CF93-4E3E-A8E4-883C1EEE1239"),
       u"{4C83E447-86DB-41c4-B1FA-5CC3F3F31E9D}"},
      {&CreateIniProfileModule, tw::GuidFromText("BAF645ED-55AD-4658-B0CC-AD4E86334293"),
       u"{BBD77922-215B-48db-98CA-B9C14F68615C}"},
      {&CreateReadClientSettingModule, tw::GuidFromText("EDA235CD-B35A-4883-B893-9D56DA7C399B"),
       u"{EDA235CD-B35A-4883-B893-9D56DA7C399B}"},
  };
  for (const ModuleRow& row : rows) {
    UnknownPtr made = UnknownPtr::Adopt(row.make());
    ASSERT_TRUE(made);
    auto plugin = made.As<YIPlugin>();
    ASSERT_TRUE(plugin);
    EXPECT_EQ(100, plugin->GetPluginVersion());
    WCHAR* guid = nullptr;
    plugin->GetPluginGuid(&guid);
    EXPECT_EQ(row.guid, TakeText(guid));
    UnknownPtr own;
    EXPECT_EQ(S_OK, made->QueryInterface(row.ownId, own.PutVoid()));
    // The module's own id must lead to the same object address as YIPlugin does, not to a separate
    // helper object.
    EXPECT_EQ(static_cast<IUnknown*>(plugin.Get()), own.Get());
    // Starts as a non-null value, so the check below proves that a refused QueryInterface clears
    // the out pointer.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, made->QueryInterface(__uuidof(YIClient6), &other));
    EXPECT_EQ(nullptr, other);
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, plugin->Invoke(0, IID_IUnknown, 0, 0, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(DISP_E_UNKNOWNNAME, plugin->GetIDsOfNames(IID_IUnknown, nullptr, 0, 0, nullptr));
  }
}

// A sink that serves the events it was given.
class FakeSink final : public tw::OwnedComObject<YIEventSink> {
 public:
  explicit FakeSink(GUID served) : served_(served) {}
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  // The one answer the event manager needs from a sink: it matches sinks to an event by asking
  // this, so the other dispatch methods can stay unimplemented.
  bool STDMETHODCALLTYPE IsEventEnabled(REFGUID id) override { return id == served_; }

 private:
  GUID served_;
};

// A count kept from an earlier question must not survive AddSink: the event counts 1 with the
// first sink and has to count 2 once the second is in, where a stale value would still say 1.
TEST(EventManagerModuleTest, CountsAreCachedUntilASinkIsAdded) {
  const GUID event = tw::GuidFromText("11111111-2222-3333-4444-555555555555");
  const GUID nobodys = tw::GuidFromText("99999999-2222-3333-4444-555555555555");
  FakeSink first(event), second(event), unrelated(nobodys);
  auto events = Make<YIEventManager>(&CreateEventManagerModule);
  ASSERT_TRUE(events);
  EXPECT_TRUE(events->AddSink(&first));
  EXPECT_EQ(1, events->GetSinkCount(event));
  EXPECT_EQ(0, events->GetSinkCount(nobodys));
  EXPECT_TRUE(events->AddSink(&second));
  EXPECT_EQ(2, events->GetSinkCount(event));
  // The index starts at 0 and follows the order of adding, so 1 is the second sink and 2 is past
  // the end. GetSink hands out a reference, which has to be released here for the final count to
  // come out right.
  YIEventSink* sink = events->GetSink(event, 1);
  EXPECT_EQ(&second, sink);
  sink->Release();
  EXPECT_EQ(nullptr, events->GetSink(event, 2));
  // Without a cached count the sinks are walked afresh.
  EXPECT_TRUE(events->AddSink(&unrelated));
  // The index runs over the sinks that serve the event, not over all of them: this sink was added
  // third but is number 0 for its own event.
  sink = events->GetSink(nobodys, 0);
  EXPECT_EQ(&unrelated, sink);
  sink->Release();
  EXPECT_EQ(nullptr, events->GetSink(nobodys, 1));
  EXPECT_EQ(0, events->GetSinkCount(tw::GuidFromText("00000000-0000-0000-0000-000000000001")));

  // An object that is no sink is refused and changes nothing.
  auto other = Make<IUnknown>(&CreateReadClientSettingModule);
  EXPECT_FALSE(events->AddPlugin(other.Get()));
  EXPECT_EQ(2, events->GetSinkCount(event));

  EXPECT_TRUE(events->FinalizePlugin());
  EXPECT_EQ(0, events->GetSinkCount(event));
  // The sinks live on the stack and start with one reference of their own. A count of 1 shows that
  // finalizing gave back what AddSink took; a module still holding one would later release a dead
  // object.
  EXPECT_EQ(1u, first.RefCount());
}

class ReadClientSettingModuleTest : public LegacyServicesTest {};

TEST_F(ReadClientSettingModuleTest, SettingsAreExactlyTrueAndTextsNeverNull) {
  auto reader = Make<YIClientSettingReader>(&CreateReadClientSettingModule);
  ASSERT_TRUE(reader);
  // The comparison is case sensitive: "True" counts as false, and so does a setting that has no
  // value in either layer, as 9 and 12 show below.
  properties_.values[u"client.ClientSetting-ShowIconsInMenu"] = u"True";
  EXPECT_FALSE(reader->GetSetting(5));
  properties_.values[u"client.ClientSetting-ShowIconsInMenu"] = u"true";
  EXPECT_TRUE(reader->GetSetting(5));
  // With no user value the default layer decides, so this setting is on although nothing was
  // stored for it.
  properties_.defaults[u"client.ClientSetting-ActivateNewWindow"] = u"true";
  EXPECT_TRUE(reader->GetSetting(8));
  EXPECT_FALSE(reader->GetSetting(9));
  EXPECT_FALSE(reader->GetSetting(12));
  EXPECT_EQ(0, reader->GetLanguageId(12));

  WCHAR* text = nullptr;
  // With no value stored the caller still receives an allocated empty text, so old code can use
  // the pointer without a null check.
  reader->GetString(1, &text);
  EXPECT_EQ(u"", TakeText(text));
  properties_.values[u"app.product.appusermodelid"] = u"Maker.Tarnwick";
  // Texts and switches are numbered separately: 9 names the application id here, while
  // GetSetting(9) above is a different setting.
  reader->GetString(9, &text);
  EXPECT_EQ(u"Maker.Tarnwick", TakeText(text));
}

class IniProfileModuleTest : public LegacyServicesTest {
 protected:
  // Only the folder is created, not user.ini, so every test decides for itself whether a settings
  // file exists before Open.
  void SetUp() override {
    folder_ = fs::path(root_.path()) / "profile";
    fs::create_directories(folder_);
    settingsFile_ = folder_ / "user.ini";
    directories_.paths[u"file.user.ini"] = tw::Utf8ToUtf16(settingsFile_.string());
    profile_ = Make<YIProfileSetting>(&CreateIniProfileModule);
    ASSERT_TRUE(profile_);
  }
  fs::path folder_;
  fs::path settingsFile_;
  ComPtr<YIProfileSetting> profile_;
};

TEST_F(IniProfileModuleTest, ReadsGoThroughTheSectionsKeysWithTheCallersDefault) {
  ASSERT_TRUE(profile_->Open());
  // The section becomes part of the property key: "client.", the section, "-" and the name, as in
  // "client.JumpListExtension-EnableJumpList".
  profile_->SetSection(u"JumpListExtension");
  EXPECT_TRUE(profile_->ReadBool(u"EnableJumpList", true));
  properties_.values[u"client.JumpListExtension-EnableJumpList"] = u"false";
  EXPECT_FALSE(profile_->ReadBool(u"EnableJumpList", true));
  // A text that is neither "true" nor "false" counts as no value, so the caller's default comes
  // back.
  properties_.values[u"client.JumpListExtension-EnableJumpList"] = u"maybe";
  EXPECT_TRUE(profile_->ReadBool(u"EnableJumpList", true));

  // Numbers are parsed first and cut to a byte afterwards: 300 gives 300 - 256 = 44. A number too
  // large for 32 bits gives the default 7, "abc" gives 0 and not the default, and "12abc" keeps
  // its leading digits.
  struct {
    const char16_t* text;
    BYTE expected;
  } const bytes[] = {{u"300", 44}, {u"99999999999", 7}, {u"abc", 0}, {u"12abc", 12}};
  for (const auto& row : bytes) {
    properties_.values[u"client.JumpListExtension-Count"] = row.text;
    EXPECT_EQ(row.expected, profile_->ReadByte(u"Count", 7)) << tw::Utf16ToUtf8(row.text);
  }
  WCHAR* section = nullptr;
  profile_->GetSection(&section);
  EXPECT_EQ(u"JumpListExtension", TakeText(section));
}

TEST_F(IniProfileModuleTest, WritesAreStoredOnlyWhereTheyDifferFromTheDefaultLayer) {
  ASSERT_TRUE(profile_->Open());
  profile_->SetSection(u"Bar");
  properties_.defaults[u"client.Bar-Visible"] = u"true";
  EXPECT_TRUE(profile_->WriteBool(u"Visible", true));
  // Asked with count, because operator[] would insert the key and spoil the check. The write
  // reports success although it stored nothing.
  EXPECT_EQ(0u, properties_.values.count(u"client.Bar-Visible"));
  EXPECT_TRUE(profile_->WriteBool(u"Visible", false));
  EXPECT_EQ(u"false", properties_.values[u"client.Bar-Visible"]);
  // Writing the default again leaves the user's earlier value in place.
  EXPECT_TRUE(profile_->WriteBool(u"Visible", true));
  EXPECT_EQ(u"false", properties_.values[u"client.Bar-Visible"]);
  // There is no default for Width, so the value differs from the default layer and is stored, as
  // decimal text.
  EXPECT_TRUE(profile_->WriteDWord(u"Width", 300));
  EXPECT_EQ(u"300", properties_.values[u"client.Bar-Width"]);
}

TEST_F(IniProfileModuleTest, MissingSettingsFileIsRepairedFromItsBackup) {
  { std::ofstream(settingsFile_.string() + ".old") << "[ClientSetting]\nHomePage=about:blank\n"; }
  EXPECT_TRUE(profile_->Open());
  EXPECT_TRUE(fs::exists(settingsFile_));
  // The backup is used up by the repair, so a later loss of the settings file cannot be mended
  // from it again.
  EXPECT_FALSE(fs::exists(settingsFile_.string() + ".old"));
  EXPECT_TRUE(profile_->Close());
}

// The client rewrites the settings file while the module is open: closing keeps what it wrote,
// and only a file that has gone since is put back from what Open read.
TEST_F(IniProfileModuleTest, CloseKeepsAFileRewrittenSinceOpenAndPutsBackOneThatWent) {
  const std::string rewritten = "[ClientSetting]\r\nHomePage=\"about:home\"\r\n";
  // Both rounds use the same module object, so Close must also leave it ready for another Open.
  for (const bool removed : {false, true}) {
    { std::ofstream(settingsFile_) << "[ClientSetting]\r\nHomePage=\"about:blank\"\r\n"; }
    ASSERT_TRUE(profile_->Open());
    if (removed) {
      fs::remove(settingsFile_);
    } else {
      // The temporary stream closes at the end of this statement, so the new text is on disk
      // before Close looks at the file.
      std::ofstream(settingsFile_) << rewritten;
    }
    EXPECT_TRUE(profile_->Close());
    std::ifstream file(settingsFile_, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    if (removed) {
      // Looks for the address alone, so the exact bytes of the restored file are left open; the
      // kept file below must match in full.
      EXPECT_NE(text.str().find("about:blank"), std::string::npos) << text.str();
    } else {
      EXPECT_EQ(text.str(), rewritten);
    }
  }
}

TEST_F(IniProfileModuleTest, WithoutPropertyServiceOpenFailsAndReadsGiveTheDefault) {
  core_.Remove("PropertyService");
  EXPECT_FALSE(profile_->Open());
  profile_->SetSection(u"Bar");
  EXPECT_EQ(5u, profile_->ReadDWord(u"Width", 5));
  // Open reports the missing service, but a write afterwards still returns true and stores
  // nothing. Success from a write is therefore no proof that the value was kept.
  EXPECT_TRUE(profile_->WriteDWord(u"Width", 9));
  EXPECT_TRUE(properties_.values.empty());
}

// A settings file that cannot be opened for writing is tried five times a second apart; then
// the user is told, in the product's words and the user's language.
TEST_F(IniProfileModuleTest, UnwritableSettingsFileWarnsAfterFiveAttempts) {
  fs::create_directories(settingsFile_);  // a folder where the file should be: every open fails
  { std::ofstream((settingsFile_ / "x").string()) << "x"; }
  struct {
    LANGID language;
    const char16_t* text;
  } const rows[] = {
      {0x0409,
       u"There is a possibility that the setting file is locked.\nTarnwick 6 could not run correctly.\nWait for a "
       u"few minitues, and Restart Tarnwick 6 ,please. \nIf the problem occur again, Restart your OS and then, run "
       u"Tarnwick 6 ,please."},
      {0x0411,
       u"設定ファイルがロックされている可能性があるため、\nTarnwick 6 を正常に起動することができません。\n数分待ってから、"
       u"Tarnwick 6 を再起動して下さい。\nそれでも解決しない場合は OS を再起動後 Tarnwick 6 を起動して下さい。"},
  };
  for (const auto& row : rows) {
    tw::testing::ScopedSystemSettings settings;
    settings->userUiLanguage = row.language;
    settings.Apply();
    tw::testing::ScriptedBoxes boxes;
    tw::testing::VirtualClock clock;
    // Written by the waiter thread and read here after join, which makes a lock unnecessary.
    bool waited = true;
    // Open blocks this thread in its waits, so another thread has to move the clock. Five attempts
    // have four pauses between them, hence four rounds of 1000 ms. Each round first waits until
    // Open is asleep; advancing earlier would be lost on a sleep that has not begun.
    std::thread waiter([&] {
      for (int wait = 0; wait < 4; ++wait) {
        waited = waited && clock.WaitForSleepers(1);
        clock.Advance(1000);
      }
    });
    EXPECT_FALSE(profile_->Open());
    waiter.join();
    EXPECT_TRUE(waited);
    // OmbrixLib's own look for the core may show a box of its own first.
    const auto shown = boxes.shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(row.text, shown.back().text);
  }
}

}  // namespace
